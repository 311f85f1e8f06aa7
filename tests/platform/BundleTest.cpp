#include "platform/CoreFoundation/CoreFoundation.h"
#include "platform/Foundation/NSPathUtilities.h"
#include "tests/platform/LiveObjects.h"
#include "tests/framework/AllocationCounter.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <expat.h>
#include <tinyxml.h>

namespace {

namespace fs = std::filesystem;

const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.gain</string>
  <key>CFBundleExecutable</key><string>Gain</string>
  <key>CFBundleVersion</key><string>1.2.0</string>
  <key>AudioComponents</key>
  <array>
    <dict>
      <key>type</key><string>aufx</string>
      <key>version</key><integer>65792</integer>
      <key>sandboxSafe</key><true/>
      <key>gain</key><real>-6.5</real>
    </dict>
  </array>
</dict>
</plist>)";

class BundleTest : public LiveObjects
{
protected:
  void SetUp() override
  {
    mRoot = fs::temp_directory_path() / ("platform-bundle-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "Gain.component" / "Contents" / "Resources" / "fonts");
    Write("Gain.component/Contents/Info.plist", kInfo);
    Write("Gain.component/Contents/Resources/fonts/Roboto.ttf", "font");
  }
  void TearDown() override
  {
    fs::remove_all(mRoot);
    LiveObjects::TearDown();
  }
  void Write(const std::string& relative, const std::string& text) { std::ofstream(mRoot / relative) << text; }
  CFURLRef Url(const std::string& relative)
  {
    const std::string path = (mRoot / relative).string();
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                   static_cast<CFIndex>(path.size()), true);
  }
  std::string PathOf(CFURLRef url)
  {
    UInt8 buffer[4096];
    const bool ok = CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
    CFRelease(url);
    return ok ? std::string(reinterpret_cast<char*>(buffer)) : std::string("(none)");
  }

  fs::path mRoot;
};

TEST_F(BundleTest, ReadsInfoPlistAndIsFoundByIdentifierWhileAlive)
{
  CFURLRef url = Url("Gain.component");
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.gain")), bundle);
  EXPECT_TRUE(CFEqual(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleVersionKey), CFSTR("1.2.0")));
  auto components = static_cast<CFArrayRef>(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents")));
  ASSERT_EQ(CFArrayGetCount(components), 1);
  auto component = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(components, 0));
  int version = 0;
  double gain = 0;
  EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(component, CFSTR("version"))),
                               kCFNumberIntType, &version));
  EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(component, CFSTR("gain"))),
                               kCFNumberDoubleType, &gain));
  EXPECT_EQ(version, 65792);
  EXPECT_EQ(gain, -6.5);
  EXPECT_EQ(CFDictionaryGetValue(component, CFSTR("sandboxSafe")), kCFBooleanTrue);

  const std::string folder = (mRoot / "Gain.component").string();
  EXPECT_EQ(PathOf(CFBundleCopyBundleURL(bundle)), folder);
  EXPECT_EQ(PathOf(CFBundleCopyExecutableURL(bundle)), folder + "/Contents/MacOS/Gain");
  EXPECT_EQ(PathOf(CFBundleCopyResourcesDirectoryURL(bundle)), folder + "/Contents/Resources");
  EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, CFSTR("Roboto"), CFSTR("ttf"), CFSTR("fonts"))),
            folder + "/Contents/Resources/fonts/Roboto.ttf");
  EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, CFSTR("fonts/Roboto"), CFSTR("ttf"), nullptr)),
            folder + "/Contents/Resources/fonts/Roboto.ttf");
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Roboto"), CFSTR("ttf"), nullptr), nullptr);

  CFRelease(bundle);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.gain")), nullptr);
}

TEST_F(BundleTest, RefusesMissingOrMalformedInfo)
{
  const char* malformed[] = {
    "",
    "<plist><dict><key>a</key>",                                         // not well-formed
    "<dict><key>a</key><string>b</string></dict>",                       // no plist root
    "<plist><array/></plist>",                                           // root is not a dictionary
    "<plist><dict><key>a</key></dict></plist>",                          // key without value
    "<plist><dict><string>a</string><string>b</string></dict></plist>",  // value where a key belongs
    "<plist><dict><key>a</key><date>2020</date></dict></plist>",         // unknown element
    "<plist><dict><key>a</key><integer>12x</integer></dict></plist>",
    "<plist><dict><key>a</key><real></real></dict></plist>",
    "<plist><dict/><dict/></plist>",
  };
  for (const char* text : malformed)
  {
    Write("Gain.component/Contents/Info.plist", text);
    CFURLRef url = Url("Gain.component");
    EXPECT_EQ(CFBundleCreate(nullptr, url), nullptr) << text;
    CFRelease(url);
  }
  std::string deep = "<plist>";
  for (int i = 0; i < 200; ++i)
    deep += "<array>";
  for (int i = 0; i < 200; ++i)
    deep += "</array>";
  EXPECT_EQ(platform::CreatePropertyListFromXML((deep + "</plist>").c_str()), nullptr);
  // Deep enough to exhaust the stack of a parser that recursed into it, as any bundle may ship.
  std::string deeper = "<plist><dict><key>a</key>";
  for (int i = 0; i < 40000; ++i)
    deeper += "<array>";
  Write("Gain.component/Contents/Info.plist", deeper);
  CFURLRef deepUrl = Url("Gain.component");
  EXPECT_EQ(CFBundleCreate(nullptr, deepUrl), nullptr);
  CFRelease(deepUrl);

  CFURLRef missing = Url("Missing.component");
  EXPECT_EQ(CFBundleCreate(nullptr, missing), nullptr);
  CFRelease(missing);
}

TEST_F(BundleTest, HostSetsTheMainBundle)
{
  CFBundleRef fallback = CFBundleGetMainBundle();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(CFBundleGetIdentifier(fallback), nullptr);

  const void* keys[] = {kCFBundleIdentifierKey, CFSTR("CFBundleShortVersionString")};
  const void* values[] = {CFSTR("com.example.host"), CFSTR("12.5")};
  CFDictionaryRef info = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFURLRef url = Url("");
  CFBundleRef host = platform::CreateBundle(url, info);
  platform::SetMainBundle(host);
  CFRelease(host);
  CFRelease(info);
  CFRelease(url);
  EXPECT_EQ(CFBundleGetMainBundle(), host);
  EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(CFBundleGetMainBundle()), CFSTR("com.example.host")));
  platform::SetMainBundle(nullptr);
  EXPECT_EQ(CFBundleGetMainBundle(), fallback);
}

TEST(StandardFolders, FollowHomeAndXdg)
{
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string savedDataText = savedData ? savedData : "";
  setenv("HOME", "/tmp/someone/", 1);
  unsetenv("XDG_DATA_HOME");
  using Paths = std::vector<std::string>;
  EXPECT_EQ(NSHomeDirectory(), "/tmp/someone");
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true),
            Paths{"/tmp/someone/.local/share"});
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSMusicDirectory, NSUserDomainMask, true), Paths{"/tmp/someone/Music"});
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSAllDomainsMask, true),
            Paths{"/tmp/someone/Documents"});
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDesktopDirectory, NSUserDomainMask, true),
            Paths{"/tmp/someone/Desktop"});
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSLocalDomainMask, true),
            Paths{"/usr/local/share"});
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSSystemDomainMask, true),
            Paths{"/usr/share"});
  setenv("XDG_DATA_HOME", "relative/data", 1);  // only an absolute path counts
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true),
            Paths{"/tmp/someone/.local/share"});
  setenv("XDG_DATA_HOME", "/data/me", 1);
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true),
            Paths{"/data/me"});
  setenv("HOME", savedHome.c_str(), 1);
  if (savedData)
    setenv("XDG_DATA_HOME", savedDataText.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

TEST(PropertyLists, RoundTripThroughXml)
{
  const long baseline = platform::LiveObjectCount();
  const UInt8 bytes[] = {0, 1, 2, 0xFF, 0x80};
  const double real = -23.05;
  const int integer = -7;
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (CFIndex length = 0; length <= 5; ++length)
  {  // every base64 tail
    CFDataRef data = CFDataCreate(nullptr, bytes, length);
    CFArrayAppendValue(array, data);
    CFRelease(data);
  }
  CFNumberRef realNumber = CFNumberCreate(nullptr, kCFNumberDoubleType, &real);
  CFNumberRef intNumber = CFNumberCreate(nullptr, kCFNumberIntType, &integer);
  CFDictionarySetValue(dictionary, CFSTR("name"), CFSTR("Quiet <&> \"one\""));
  CFDictionarySetValue(dictionary, CFSTR("real"), realNumber);
  CFDictionarySetValue(dictionary, CFSTR("integer"), intNumber);
  CFDictionarySetValue(dictionary, CFSTR("flag"), kCFBooleanFalse);
  // Data larger than a piece of the writer's base64, and a text that reads like its placeholder.
  std::vector<UInt8> large(200001);
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = UInt8(i * 31 + i / 256);
  CFDataRef largeData = CFDataCreate(nullptr, large.data(), CFIndex(large.size()));
  CFArrayAppendValue(array, largeData);
  CFRelease(largeData);
  CFDictionarySetValue(dictionary, CFSTR("mark"), CFSTR("PropertyListData0Placeholder"));
  CFDictionarySetValue(dictionary, CFSTR("chunks"), array);

  std::string xml;
  ASSERT_TRUE(platform::WritePropertyListAsXML(dictionary, xml));
  CFTypeRef back = platform::CreatePropertyListFromXML(xml.c_str());
  EXPECT_TRUE(CFEqual(back, dictionary)) << xml.substr(0, 2000);
  // Written a piece at a time, the text is the same.
  std::vector<std::string> pieces;
  ASSERT_TRUE(platform::WritePropertyListAsXML(dictionary, [&pieces](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  EXPECT_GT(pieces.size(), 3u);
  std::string joined;
  for (const std::string& piece : pieces)
    joined += piece;
  EXPECT_EQ(joined, xml);
  EXPECT_FALSE(platform::WritePropertyListAsXML(dictionary, [](std::string_view) { return false; }));
  for (CFTypeRef object : {back, CFTypeRef(dictionary), CFTypeRef(array), CFTypeRef(realNumber), CFTypeRef(intNumber)})
    CFRelease(object);
  EXPECT_EQ(platform::CreatePropertyListFromXML("<plist><data>AB$C</data></plist>"), nullptr);
  EXPECT_EQ(platform::CreatePropertyListFromXML("<plist><data>A</data></plist>"), nullptr);
  EXPECT_FALSE(platform::WritePropertyListAsXML(CFRunLoopGetMain(), xml));
  EXPECT_EQ(platform::LiveObjectCount(), baseline);
}

// A dictionary of one entry that holds the string as its key or as its value.
CFMutableDictionaryRef OneEntry(CFStringRef string, bool asKey)
{
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(dictionary, asKey ? string : CFSTR("name"), asKey ? CFSTR("value") : string);
  return dictionary;
}

// The XML written for the dictionary reads back as a property list equal to it.
void ExpectReadsBack(CFDictionaryRef dictionary, const std::string& xml)
{
  CFTypeRef back = platform::CreatePropertyListFromXML(xml.c_str());
  EXPECT_TRUE(back && CFEqual(back, dictionary)) << xml;
  if (back)
    CFRelease(back);
}

// The text of each key and string element, in document order, as a conforming XML reader of
// another make gives it; nothing when it refuses the document.
std::optional<std::vector<std::string>> TextsAsXmlReadersReadThem(const std::string& xml)
{
  struct Reading
  {
    std::vector<std::string> texts;
    bool inText = false;
  } reading;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(
    parser,
    [](void* data, const XML_Char* name, const XML_Char**) {
      auto& r = *static_cast<Reading*>(data);
      r.inText = std::strcmp(name, "key") == 0 || std::strcmp(name, "string") == 0;
      if (r.inText)
        r.texts.emplace_back();
    },
    [](void* data, const XML_Char*) { static_cast<Reading*>(data)->inText = false; });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto& r = *static_cast<Reading*>(data);
    if (r.inText)
      r.texts.back().append(text, size_t(length));
  });
  const bool read = XML_Parse(parser, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return read ? std::optional(reading.texts) : std::nullopt;
}

// A string goes into the XML only as text that every XML reader reads back the same. Text that
// is not UTF-8 is refused rather than written in a form that changes on every save and load. A
// character XML 1.0 cannot carry even as a reference (a control character other than tab, line
// feed and carriage return, U+FFFE, U+FFFF), which would make other readers refuse the whole
// document, is left out of a value and refuses a key, as two keys could become one. Nothing is
// written of a list refused.
TEST(PropertyLists, WritesOnlyStringsThatReadBackTheSame)
{
  struct Case
  {
    const char* text;
    const char* value;  // as a value reads back; null: refused
    bool key;           // written as a key
  };
  const Case cases[] = {
    {"Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", true},
    {"a & b < c", "a & b < c", true},
    {"Caf\xE9", nullptr, false},           // Latin-1
    {"cut \xF0\x9F\x8E", nullptr, false},  // a character cut short
    {"\xC0\xAF", nullptr, false},          // an overlong form
    {"\xED\xA0\x80", nullptr, false},      // a surrogate
    {"Loud\x01", "Loud", false},           // a control character
    {"\x1B[1m  bold", "[1m  bold", false},
    {"a\x0B"
     "b\x0C",
     "ab", false},                                // vertical tab, form feed
    {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "xy", false},  // U+FFFE, U+FFFF
    {"\x02 \x03", " ", false},                    // white space alone once they are left out
    {"\x7F \xC2\x85 \xEF\xBF\xBD \xF4\x8F\xBF\xBF", "\x7F \xC2\x85 \xEF\xBF\xBD \xF4\x8F\xBF\xBF",
     true},  // DEL, NEL, U+FFFD, U+10FFFF
  };
  for (const Case& c : cases)
  {
    for (const bool asKey : {false, true})
    {
      SCOPED_TRACE(std::string(c.text) + (asKey ? " as key" : " as value"));
      const bool written = asKey ? c.key : c.value != nullptr;
      // Formatting does not check the bytes, so it can make such a string, as a caller could.
      CFStringRef string = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s"), c.text);
      CFMutableDictionaryRef dictionary = OneEntry(string, asKey);
      std::string xml = "kept";
      platform::PropertyListError error = platform::PropertyListError::kNone;
      ASSERT_EQ(platform::WritePropertyListAsXML(dictionary, xml, &error), written);
      if (written)
      {
        CFStringRef read = CFStringCreateWithCString(nullptr, asKey ? c.text : c.value, kCFStringEncodingUTF8);
        CFMutableDictionaryRef expected = OneEntry(read, asKey);
        ExpectReadsBack(expected, xml);
        EXPECT_EQ(TextsAsXmlReadersReadThem(xml),
                  (std::vector<std::string>{asKey ? c.text : "name", asKey ? "value" : c.value}));
        CFRelease(expected);
        CFRelease(read);
      }
      else
      {
        EXPECT_EQ(error, platform::PropertyListError::kUnwritableText);
        EXPECT_EQ(xml, "kept");
        std::string piecewise;
        EXPECT_FALSE(platform::WritePropertyListAsXML(dictionary, [&piecewise](std::string_view piece) {
          piecewise += piece;
          return true;
        }));
        EXPECT_EQ(piecewise, "");
      }
      CFRelease(dictionary);
      CFRelease(string);
    }
  }

  // White space alone is kept by this parser only in a CDATA section, where other readers read
  // a carriage return as a line feed: such a text reads back as it is here, and so there.
  CFMutableDictionaryRef dictionary = OneEntry(CFSTR(" \r\n\r "), false);
  std::string xml;
  ASSERT_TRUE(platform::WritePropertyListAsXML(dictionary, xml));
  ExpectReadsBack(dictionary, xml);
  EXPECT_EQ(TextsAsXmlReadersReadThem(xml), (std::vector<std::string>{"name", " \n\n "}));
  CFRelease(dictionary);
}

// Strings come back byte for byte, as keys and as values, whatever the XML library's process-wide
// white-space switch is set to by other code in the process; and any other XML reader reads them
// so too, with nothing added inside the element (no line break, no indentation).
TEST(PropertyLists, StringsComeBackByteForByte)
{
  const char* const texts[] = {
    "Mix  2 ",
    " lead",
    "trail ",
    "a\tb\nc\r\nd",
    "   ",
    "\n",
    "",
    "one space",
    "&#x41; &amp; &",
    " ]]> end ]]>",
    "]]>]]>  ",
    "Loud  mix",
    "a   b  ",
    " \t \r\n x",
    "<\"quoted\" 'one'>",
    "\xC2\xA0nbsp\xC2\xA0",
    "a \t b",
  };
  for (const bool condense : {true, false})
  {
    TiXmlBase::SetCondenseWhiteSpace(condense);
    for (const char* text : texts)
    {
      for (const bool asKey : {false, true})
      {
        SCOPED_TRACE("\"" + std::string(text) + "\"" + (asKey ? " as key" : " as value") +
                     (condense ? ", condensing" : ""));
        CFStringRef string = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
        CFMutableDictionaryRef dictionary = OneEntry(string, asKey);
        std::string xml;
        ASSERT_TRUE(platform::WritePropertyListAsXML(dictionary, xml));
        ExpectReadsBack(dictionary, xml);
        EXPECT_EQ(TextsAsXmlReadersReadThem(xml),
                  (std::vector<std::string>{asKey ? text : "name", asKey ? "value" : text}))
          << xml;
        CFRelease(dictionary);
        CFRelease(string);
      }
    }
  }
  TiXmlBase::SetCondenseWhiteSpace(true);  // the library's default
}

// The text of strings as this layer wrote them before: a CDATA section on a line of its own for
// text that white-space condensing would change (cut in two around "]]>"), and a character
// reference for a control character. Such states still read, with their text as it was saved.
TEST(PropertyLists, StringsWrittenTheEarlierWayStillRead)
{
  const struct
  {
    const char* written;
    const char* text;
  } cases[] = {
    {"<string>\n      <![CDATA[Loud  mix]]>\n    </string>", "Loud  mix"},
    {"<string>\n      <![CDATA[   ]]>\n    </string>", "   "},
    {"<string>\n      <![CDATA[ ]]]]><![CDATA[> end ]]]]><![CDATA[>]]>\n    </string>", " ]]> end ]]>"},
    {"<string>a&#x01;b</string>",
     "a\x01"
     "b"},
    {"<string>a&#x09;b&#x0A;c&#x0D;&#x0A;d</string>", "a\tb\nc\r\nd"},
    {"<string>&quot;one&quot; &amp; &apos;two&apos;</string>", "\"one\" & 'two'"},
  };
  for (const bool condense : {true, false})
  {
    TiXmlBase::SetCondenseWhiteSpace(condense);
    for (const auto& c : cases)
    {
      const std::string xml = std::string(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<plist version=\"1.0\">\n  "
                                "<dict>\n    <key>name</key>\n    ") +
                              c.written + "\n  </dict>\n</plist>\n";
      CFStringRef text = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
      CFMutableDictionaryRef expected = OneEntry(text, false);
      SCOPED_TRACE(xml + (condense ? ", condensing" : ""));
      ExpectReadsBack(expected, xml);
      CFRelease(expected);
      CFRelease(text);
    }
  }
  TiXmlBase::SetCondenseWhiteSpace(true);  // the library's default
}

std::string Repeated(const std::string& part, int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text += part;
  return text;
}

// Each of these once crashed the reader or read past the end of the text.
TEST(PropertyLists, RefusesHostileTextUnparsed)
{
  const std::string cases[] = {
    "<plist>" + Repeated("<array>", 40000) + Repeated("</array>", 40000) + "</plist>",
    "<plist><!--" + Repeated("</array>", 40000) + "-->" + Repeated("<array>", 40000) + "</plist>",
    "<plist><array><string>x\xF0",
    "<plist><string>x</string></plist>\xE2\x82",
    "<plist><string>Caf\xE9</string></plist>",
  };
  for (const std::string& text : cases)
    EXPECT_EQ(platform::CreatePropertyListFromXML(text.c_str()), nullptr) << text.substr(0, 60);

  // What a well-made document may carry besides its elements still reads.
  CFTypeRef list = platform::CreatePropertyListFromXML(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"file://localhost/plist.dtd\">\n"
    "<plist version=\"1.0\"><!-- <array> --><array><string>Caf\xC3\xA9</string></array></plist>");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(list)), 1);
  CFRelease(list);
}

// Short of memory, reading and writing a property list fail, and say so, as the object layer's
// calls do: nothing is thrown, no object is left behind, and a text being written is left as it
// was. Each is tried with each of its allocations failing in turn (the parser's, the objects', the
// decoded data's, the base64 text's, the text gathered), until one it makes whole.
TEST(PropertyLists, MemoryShortIsAFailureNotAnException)
{
  if (!testing_support::kAllocationsCanFail)
    GTEST_SKIP() << "the sanitizers own malloc";
  const long baseline = platform::LiveObjectCount();
  std::vector<UInt8> bytes(300000);  // more than one piece of the writer's base64
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = UInt8(i * 7 + i / 251);
  CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
  const double real = -23.5;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &real);
  const void* items[] = {number, kCFBooleanTrue, CFSTR(" lead")};
  CFArrayRef array = CFArrayCreate(nullptr, items, 3, &kCFTypeArrayCallBacks);
  CFMutableDictionaryRef list = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(list, CFSTR("name"), CFSTR("Loud  mix"));
  CFDictionarySetValue(list, CFSTR("items"), array);
  CFDictionarySetValue(list, CFSTR("data"), data);
  for (CFTypeRef object : {CFTypeRef(data), CFTypeRef(number), CFTypeRef(array)})
    CFRelease(object);
  const long objects = platform::LiveObjectCount() - baseline;
  std::string written;
  ASSERT_TRUE(platform::WritePropertyListAsXML(list, written));

  using Error = platform::PropertyListError;
  for (uint64_t skipped = 0;; ++skipped)
  {
    Error error = Error::kNone;
    testing_support::FailAllocation(1, skipped);
    CFTypeRef back = platform::CreatePropertyListFromXML(written.c_str(), &error);
    testing_support::FailNoAllocation();
    if (!testing_support::AllocationFailed())
    {
      EXPECT_TRUE(back && CFEqual(back, list));
      EXPECT_EQ(error, Error::kNone);
      if (back)
        CFRelease(back);
      break;
    }
    EXPECT_EQ(back, nullptr) << "allocation " << skipped << " of reading";
    EXPECT_EQ(error, Error::kShortOfMemory) << "allocation " << skipped << " of reading";
    if (back)
      CFRelease(back);
    EXPECT_EQ(platform::LiveObjectCount(), baseline + objects) << "allocation " << skipped << " of reading";
  }
  for (uint64_t skipped = 0;; ++skipped)
  {
    Error error = Error::kNone;
    std::string text = "kept";
    testing_support::FailAllocation(1, skipped);
    const bool whole = platform::WritePropertyListAsXML(list, text, &error);
    testing_support::FailNoAllocation();
    if (!testing_support::AllocationFailed())
    {
      EXPECT_TRUE(whole && text == written);
      break;
    }
    EXPECT_FALSE(whole) << "allocation " << skipped << " of writing";
    EXPECT_EQ(error, Error::kShortOfMemory) << "allocation " << skipped << " of writing";
    EXPECT_EQ(text, "kept") << "allocation " << skipped << " of writing";
    EXPECT_EQ(platform::LiveObjectCount(), baseline + objects) << "allocation " << skipped << " of writing";
  }
  CFRelease(list);
}

// A HOME that is not an absolute path would put the user's folders under whatever folder the host
// runs in: it counts as unset, and the account's home is taken.
TEST(StandardFolders, ARelativeHomeCountsAsUnset)
{
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string savedDataText = savedData ? savedData : "";
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const std::string account = NSHomeDirectory();
  ASSERT_EQ(account.front(), '/');
  for (const char* home : {"relative/home", "home/", ".", "..", "~", "~/x"})
  {
    setenv("HOME", home, 1);
    EXPECT_EQ(NSHomeDirectory(), account) << home;
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true),
              std::vector<std::string>{account + "/.local/share"})
      << home;
  }
  setenv("HOME", savedHome.c_str(), 1);
  if (savedData)
    setenv("XDG_DATA_HOME", savedDataText.c_str(), 1);
}

}  // namespace
