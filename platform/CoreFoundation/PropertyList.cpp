// The XML form of property lists: read for bundles' Info.plist, written and read for saved state.

#include "platform/CoreFoundation/CFArray.h"
#include "platform/CoreFoundation/CFBundle.h"
#include "platform/CoreFoundation/CFData.h"
#include "platform/CoreFoundation/CFNumber.h"
#include "platform/CoreFoundation/CFObjects.h"
#include "platform/shared/Utf8.h"
#include "platform/shared/XmlNesting.h"
#include "platform/shared/XmlText.h"

#include <tinyxml.h>

#include <cctype>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <string>
#include <vector>
#include <cstring>

namespace platform {
namespace {

constexpr int kMaxNesting = 64;  // elements, "plist" included; deeper documents are refused unparsed

struct Releaser
{
  void operator()(CFTypeRef object) const { CFRelease(object); }
};
// An object of the layer, released when it goes: a read or a write that ends early, short of
// memory, leaves nothing behind.
using Owned = std::unique_ptr<const void, Releaser>;

// The object a call of the layer made. Such a call answers null only when memory runs short (its
// arguments are known to be good here), which is thrown on, so that the whole read or write ends
// as one that memory was short for.
Owned Made(CFTypeRef object)
{
  if (!object)
    throw std::bad_alloc();
  return Owned(object);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 text (white space ignored, "=" ends it) to bytes; null on any other character. The
// bytes go straight into the data's own block, made once at the most the text can give: a large
// value is never grown, nor copied.
Owned DecodeBase64(const char* text)
{
  const size_t most = std::strlen(text) / 4 * 3 + 2;
  auto* bytes = static_cast<UInt8*>(std::malloc(most));
  if (!bytes)
    throw std::bad_alloc();
  size_t size = 0;
  uint32_t bits = 0;
  int count = 0;
  bool valid = true;
  for (; *text && *text != '='; ++text)
  {
    if (std::isspace(static_cast<unsigned char>(*text)))
      continue;
    const char* found = std::strchr(kBase64, *text);
    if (!found || !*found)
    {
      valid = false;
      break;
    }
    bits = (bits << 6) | uint32_t(found - kBase64);
    if (++count == 4)
    {
      bytes[size++] = UInt8(bits >> 16);
      bytes[size++] = UInt8(bits >> 8);
      bytes[size++] = UInt8(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2)
    bytes[size++] = UInt8(bits >> 4);
  if (count == 3)
  {
    bytes[size++] = UInt8(bits >> 10);
    bytes[size++] = UInt8(bits >> 2);
  }
  if (!valid || count == 1)
  {
    std::free(bytes);
    return nullptr;
  }
  CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr, bytes, CFIndex(size), kCFAllocatorMalloc);
  if (!data)
    std::free(bytes);  // not taken: still ours
  return Made(data);
}

std::string EncodeBase64(const UInt8* bytes, size_t size)
{
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3)
  {
    const uint32_t chunk = uint32_t(bytes[i]) << 16 | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < size ? bytes[i + 2] : 0);
    text += kBase64[chunk >> 18];
    text += kBase64[(chunk >> 12) & 63];
    text += i + 1 < size ? kBase64[(chunk >> 6) & 63] : '=';
    text += i + 2 < size ? kBase64[chunk & 63] : '=';
  }
  return text;
}

const char* TextIn(const TiXmlElement& element)
{
  const char* text = element.GetText();
  return text ? text : "";
}

template <class T>
bool ParseNumber(const char* text, T& value)
{
  const char* end = text + std::strlen(text);
  if (text != end && *text == '+')
    ++text;
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && text != end;
}

// Each Parse function gives the value of an element, null for one that is no property list
// value, and throws std::bad_alloc when memory runs short.
Owned ParseValue(const TiXmlElement& element);

Owned ParseDictionary(const TiXmlElement& element)
{
  Owned dictionary = Made(
    CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const auto entries = static_cast<CFMutableDictionaryRef>(const_cast<void*>(dictionary.get()));
  for (const TiXmlElement* key = element.FirstChildElement(); key; key = key->NextSiblingElement())
  {
    const TiXmlElement* valueElement = key->NextSiblingElement();
    Owned value = valueElement && key->ValueStr() == "key" ? ParseValue(*valueElement) : nullptr;
    if (!value)
      return nullptr;
    Owned name = Made(MakeString(xml::PreservedTextOf(*key)));
    CFDictionarySetValue(entries, name.get(), value.get());
    if (CFDictionaryGetValue(entries, name.get()) != value.get())
      throw std::bad_alloc();  // the dictionary had no room for it
    key = valueElement;
  }
  return dictionary;
}

Owned ParseArray(const TiXmlElement& element)
{
  Owned array = Made(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  const auto items = static_cast<CFMutableArrayRef>(const_cast<void*>(array.get()));
  for (const TiXmlElement* item = element.FirstChildElement(); item; item = item->NextSiblingElement())
  {
    Owned value = ParseValue(*item);
    if (!value)
      return nullptr;
    const CFIndex count = CFArrayGetCount(items);
    CFArrayAppendValue(items, value.get());
    if (CFArrayGetCount(items) != count + 1)
      throw std::bad_alloc();  // the array had no room for it
  }
  return array;
}

Owned ParseValue(const TiXmlElement& element)
{
  const std::string& kind = element.ValueStr();
  if (kind == "dict")
    return ParseDictionary(element);
  if (kind == "array")
    return ParseArray(element);
  if (kind == "string")
    return Made(MakeString(xml::PreservedTextOf(element)));
  if (kind == "data")
    return DecodeBase64(TextIn(element));
  if (kind == "true")
    return Owned(kCFBooleanTrue);
  if (kind == "false")
    return Owned(kCFBooleanFalse);
  if (kind == "integer")
  {
    long long value = 0;
    return ParseNumber(TextIn(element), value) ? Made(CFNumberCreate(nullptr, kCFNumberLongLongType, &value)) : nullptr;
  }
  if (kind == "real")
  {
    double value = 0.0;
    return ParseNumber(TextIn(element), value) ? Made(CFNumberCreate(nullptr, kCFNumberDoubleType, &value)) : nullptr;
  }
  return nullptr;
}

// White space alone, which an XML reader gives back only from a CDATA section: the parser drops
// a text of nothing else, character references and all.
bool Blank(std::string_view text)
{
  return !text.empty() && text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// Whether XML can carry the character, as itself or as a character reference: every one but the
// control characters other than tab, line feed and carriage return, U+FFFE and U+FFFF.
bool XmlCarries(uint32_t c)
{
  return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') && c != 0xFFFE && c != 0xFFFF;
}

// Whether the text can be written: UTF-8 (other bytes would not read back as they were), and, for
// a key, nothing XML cannot carry. A value loses such characters as it is written (they would
// make other readers refuse the whole document); a key is refused, as two could become one.
bool WritableText(std::string_view text, bool key)
{
  for (size_t at = 0; at < text.size();)
  {
    uint32_t c = 0;
    const size_t length = utf8::DecodeAt(text, at, c);
    if (length == 0 || (key && !XmlCarries(c)))
      return false;
    at += length;
  }
  return true;
}

// The text without the characters XML cannot carry: the text itself when it holds none, else a
// copy in kept.
std::string_view Carried(std::string_view text, std::string& kept)
{
  bool whole = true;
  for (size_t at = 0; at < text.size();)
  {
    uint32_t c = 0;
    const size_t length = std::max<size_t>(utf8::DecodeAt(text, at, c), 1);  // UTF-8, as checked
    if (XmlCarries(c))
    {
      if (!whole)
        kept.append(text.substr(at, length));
    }
    else if (whole)
    {
      whole = false;
      kept.assign(text.substr(0, at));
    }
    at += length;
  }
  return whole ? text : std::string_view(kept);
}

// Appends a text that WritableText passed as the content of an element, with no line break or
// indentation added: what an XML reader reads back unchanged, whether or not it condenses white
// space (as the parser of this layer may be switched to do, process-wide), but for the
// characters XML cannot carry, which are left out. Tabs and line ends go as character
// references, which no reader changes, and so does a space that condensing would take away (at
// either end, or after another written as it is). White space alone goes as a CDATA section, the
// one form this layer's parser keeps it in; a carriage return in it, which no form keeps for
// every reader, reads back as it is here and as a line feed in other readers.
void AppendText(std::string& out, std::string_view written)
{
  std::string kept;
  const std::string_view text = Carried(written, kept);
  if (Blank(text))
  {
    out.append("<![CDATA[").append(text).append("]]>");
    return;
  }
  bool spaceBefore = false;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    const bool plainSpace = c == ' ' && i > 0 && i + 1 < text.size() && !spaceBefore;
    spaceBefore = plainSpace;
    switch (c)
    {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      case ' ': out += plainSpace ? " " : "&#x20;"; break;
      default: out += c; break;
    }
  }
}

// What keeps a value from being written, or kNone. Depth counts elements as the reader does,
// "plist" being the first.
PropertyListError Unwritable(CFTypeRef value, int depth)
{
  if (depth > kMaxNesting)
    return PropertyListError::kUnsupportedValue;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID())
    return WritableText(TextOf(static_cast<CFStringRef>(value)), false) ? PropertyListError::kNone
                                                                        : PropertyListError::kUnwritableText;
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() || type == CFDataGetTypeID())
    return PropertyListError::kNone;
  if (type == CFArrayGetTypeID())
  {
    const auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      if (const PropertyListError error = Unwritable(CFArrayGetValueAtIndex(array, i), depth + 1);
          error != PropertyListError::kNone)
        return error;
    return PropertyListError::kNone;
  }
  if (type == CFDictionaryGetTypeID())
  {
    const auto dictionary = static_cast<CFDictionaryRef>(value);
    std::vector<const void*> keys(size_t(CFDictionaryGetCount(dictionary))), values(keys.size());
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i)
    {
      if (CFGetTypeID(keys[i]) != CFStringGetTypeID())
        return PropertyListError::kUnsupportedValue;
      if (!WritableText(TextOf(static_cast<CFStringRef>(keys[i])), true))
        return PropertyListError::kUnwritableText;
      if (const PropertyListError error = Unwritable(values[i], depth + 1); error != PropertyListError::kNone)
        return error;
    }
    return PropertyListError::kNone;
  }
  return PropertyListError::kUnsupportedValue;
}

// Writes a list that Unwritable passed, laid out an element a line, each level indented by two
// spaces. The text is handed to the sink in pieces: what is held goes once it has grown large,
// before each data value (whose base64 text is made and handed over a piece at a time) and at the
// end.
class Writer
{
public:
  explicit Writer(const PropertyListSink& write) : mWrite(write) {}

  bool Document(CFPropertyListRef list)
  {
    mText = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<plist version=\"1.0\">\n";
    if (!Value(list, 1))
      return false;
    mText += "</plist>\n";
    return Flush();
  }

private:
  static constexpr size_t kHeld = 1 << 16;

  bool Flush()
  {
    const bool written = mWrite(mText);
    mText.clear();
    return written;
  }

  void Element(int level, const char* name, std::string_view text)
  {
    mText.append(size_t(2 * level), ' ').append("<").append(name).append(">");
    AppendText(mText, text);
    mText.append("</").append(name).append(">\n");
  }

  bool Container(int level, const char* name, CFIndex count, const std::function<bool(CFIndex)>& item)
  {
    const std::string indent(size_t(2 * level), ' ');
    if (count == 0)
    {
      mText.append(indent).append("<").append(name).append(" />\n");
      return true;
    }
    mText.append(indent).append("<").append(name).append(">\n");
    for (CFIndex i = 0; i < count; ++i)
      if (!item(i))
        return false;
    mText.append(indent).append("</").append(name).append(">\n");
    return true;
  }

  // The base64 text of data, written a piece at a time.
  bool Data(int level, CFDataRef data)
  {
    mText.append(size_t(2 * level), ' ').append("<data>");
    constexpr size_t kPiece = 3 << 16;  // whole groups of three bytes, so the pieces join up
    const UInt8* bytes = CFDataGetBytePtr(data);
    const auto size = size_t(CFDataGetLength(data));
    if (size > 0 && !Flush())
      return false;
    for (size_t at = 0; at < size; at += kPiece)
      if (!mWrite(EncodeBase64(bytes + at, std::min(kPiece, size - at))))
        return false;
    mText += "</data>\n";
    return true;
  }

  bool Value(CFTypeRef value, int level)
  {
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID())
    {
      Element(level, "string", TextOf(static_cast<CFStringRef>(value)));
    }
    else if (type == CFNumberGetTypeID())
    {
      const Owned text = Made(CFCopyDescription(value));
      Element(level, CFNumberIsFloatType(static_cast<CFNumberRef>(value)) ? "real" : "integer",
              TextOf(static_cast<CFStringRef>(text.get())));
    }
    else if (type == CFBooleanGetTypeID())
    {
      mText.append(size_t(2 * level), ' ')
        .append(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true />\n" : "<false />\n");
    }
    else if (type == CFDataGetTypeID())
    {
      if (!Data(level, static_cast<CFDataRef>(value)))
        return false;
    }
    else if (type == CFArrayGetTypeID())
    {
      const auto array = static_cast<CFArrayRef>(value);
      if (!Container(level, "array", CFArrayGetCount(array),
                     [&](CFIndex i) { return Value(CFArrayGetValueAtIndex(array, i), level + 1); }))
        return false;
    }
    else
    {
      const auto dictionary = static_cast<CFDictionaryRef>(value);
      std::vector<const void*> keys(size_t(CFDictionaryGetCount(dictionary))), values(keys.size());
      CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
      if (!Container(level, "dict", CFIndex(keys.size()), [&](CFIndex i) {
            Element(level + 1, "key", TextOf(static_cast<CFStringRef>(keys[size_t(i)])));
            return Value(values[size_t(i)], level + 1);
          }))
        return false;
    }
    return mText.size() < kHeld || Flush();
  }

  const PropertyListSink& mWrite;
  std::string mText;
};

void Report(PropertyListError* error, PropertyListError what)
{
  if (error)
    *error = what;
}

}  // namespace

bool WritePropertyListAsXML(CFPropertyListRef list, const PropertyListSink& write, PropertyListError* error)
{
  try
  {
    const PropertyListError refusal = list ? Unwritable(list, 2) : PropertyListError::kUnsupportedValue;
    Report(error, refusal);
    if (refusal != PropertyListError::kNone)
      return false;
    const bool written = Writer(write).Document(list);
    Report(error, written ? PropertyListError::kNone : PropertyListError::kStopped);
    return written;
  }
  catch (const std::bad_alloc&)
  {
    // From the writer, or from a sink that gathers the text (the one below).
    Report(error, PropertyListError::kShortOfMemory);
    return false;
  }
}

bool WritePropertyListAsXML(CFPropertyListRef list, std::string& text, PropertyListError* error)
{
  std::string written;
  if (!WritePropertyListAsXML(
        list,
        [&written](std::string_view piece) {
          written.append(piece);
          return true;
        },
        error))
    return false;
  text = std::move(written);
  return true;
}

CFTypeRef CreatePropertyListFromXML(const char* text, PropertyListError* error)
{
  Report(error, PropertyListError::kMalformed);
  // Only valid UTF-8 is handed to the parser: it steps over a character's bytes without looking,
  // so a sequence cut off by the end would take it past the text.
  if (!text || !utf8::IsValid(text) || !xml::NestingWithinLimit(text, kMaxNesting))
    return nullptr;
  try
  {
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root || root->ValueStr() != "plist" || !root->FirstChildElement() ||
        root->FirstChildElement()->NextSiblingElement())
      return nullptr;
    Owned list = ParseValue(*root->FirstChildElement());
    if (list)
      Report(error, PropertyListError::kNone);
    return list.release();
  }
  catch (const std::bad_alloc&)
  {
    // The parser's own allocations throw too (what it had made of the document may be lost then).
    Report(error, PropertyListError::kShortOfMemory);
    return nullptr;
  }
}

}  // namespace platform
