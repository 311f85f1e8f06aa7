// au-host saving and reading state files against a unit that answers the class-info property as a
// test tells it to: a state that cannot be saved whole, or read for want of memory, fails in one
// line and leaves nothing at the path.

#include "host/HostedUnit.h"
#include "host/PluginBundle.h"
#include "host/StagedFiles.h"
#include "platform/CoreFoundation/CoreFoundation.h"
#include "tests/framework/AllocationCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the unit answers: a status, and with 0 the state (retained for the caller).
struct Answer
{
  OSStatus status = noErr;
  CFPropertyListRef state = nullptr;
} gAnswer;

OSStatus GetClassInfo(void*, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void* data, UInt32*)
{
  if (id != kAudioUnitProperty_ClassInfo)
    return kAudioUnitErr_InvalidProperty;
  if (gAnswer.status == noErr)
    *static_cast<CFPropertyListRef*>(data) = CFRetain(gAnswer.state);
  return gAnswer.status;
}

OSStatus SetClassInfo(void*, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
  return id == kAudioUnitProperty_ClassInfo ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidProperty);
}

AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
{
  auto* unit = new AudioComponentPlugInInterface{};
  unit->Open = [](void*, AudioComponentInstance) { return OSStatus(noErr); };
  unit->Close = [](void* self) {
    delete static_cast<AudioComponentPlugInInterface*>(self);
    return OSStatus(noErr);
  };
  unit->Lookup = [](SInt16 selector) -> AudioComponentMethod {
    if (selector == kAudioUnitGetPropertySelect)
      return reinterpret_cast<AudioComponentMethod>(GetClassInfo);
    return selector == kAudioUnitSetPropertySelect ? reinterpret_cast<AudioComponentMethod>(SetClassInfo) : nullptr;
  };
  return unit;
}

AudioComponent StateComponent()
{
  static const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("Stat"),
                                                     platform::FourCC("Test"), 0, 0};
  static const AudioComponent component = AudioComponentRegister(&description, CFSTR("Test: State"), 1, Factory);
  return component;
}

// A state dictionary of a name, data of that many bytes (none: no data) and whatever else is given,
// under the key given.
CFMutableDictionaryRef State(const char* name, long bytes, CFTypeRef extra = nullptr,
                             CFStringRef extraKey = CFSTR("extra"))
{
  CFMutableDictionaryRef state = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
  CFStringRef text = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s"), name);
  CFDictionarySetValue(state, CFSTR("name"), text);
  CFRelease(text);
  if (bytes >= 0)
  {
    const std::vector<UInt8> zeros(size_t(bytes), 0);
    CFDataRef data = CFDataCreate(nullptr, zeros.data(), bytes);
    CFDictionarySetValue(state, CFSTR("data"), data);
    CFRelease(data);
  }
  if (extra)
    CFDictionarySetValue(state, extraKey, extra);
  return state;
}

// A folder of the test's own (the process's temporary folder is its own already).
class StateFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fs::create_directories(mFolder);
    ASSERT_EQ(mInstance.Status(), noErr);
  }
  void TearDown() override
  {
    fs::remove_all(mFolder);
    gAnswer = {};
  }
  std::string Path(const std::string& name) const { return (mFolder / name).string(); }
  bool FolderEmpty() const { return fs::is_empty(mFolder); }

  const fs::path mFolder = fs::temp_directory_path() / "state-files";
  host::Instance mInstance{StateComponent()};
  host::HostedUnit mHosted{mInstance.Unit()};
};

// A state the plug-in could not make (short of memory for a long history), one without its data
// (which no restore takes), or one that a property list cannot carry, is refused in one line: the
// file staged for it goes with the run, and the path stays free. A whole state is saved, a
// preset name without the control characters XML cannot carry.
TEST_F(StateFiles, AStateThatCannotBeSavedWholeIsRefusedInOneLine)
{
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
  CFStringRef controlKey = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s"), "extra\x01");
  const struct
  {
    const char* what;
    OSStatus status;
    CFMutableDictionaryRef state;
    std::string line;
  } cases[] = {
    {"short of memory", kAudio_MemFullError, nullptr,
     "cannot save the state: the plug-in was short of memory for it (status -108)"},
    {"no data", noErr, State("Init", -1), "cannot save the state: the plug-in gave it without its data"},
    {"a key with a control character", noErr, State("Init", 16, kCFBooleanTrue, controlKey),
     "cannot save the state: it holds a text that a property list cannot carry (bytes that are not UTF-8, or a key "
     "with a control character)"},
    {"a value of another type", noErr, State("Init", 16, url),
     "cannot save the state: it holds a value that a property list cannot carry"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    gAnswer = {c.status, c.state};
    {
      host::StagedFiles staged;
      EXPECT_EQ(mHosted.SaveStateFile(Path("state.plist"), staged), c.line);
    }
    EXPECT_TRUE(FolderEmpty());
    if (c.state)
      CFRelease(c.state);
  }
  CFRelease(url);
  CFRelease(controlKey);

  CFMutableDictionaryRef whole = State("Loud  mix\x01", 16), saved = State("Loud  mix", 16);
  gAnswer = {noErr, whole};
  host::StagedFiles staged;
  ASSERT_EQ(mHosted.SaveStateFile(Path("state.plist"), staged), "");
  ASSERT_EQ(staged.Place(), "");
  std::ifstream file(Path("state.plist"));
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  CFTypeRef back = platform::CreatePropertyListFromXML(text.c_str());
  EXPECT_TRUE(back && CFEqual(back, saved));
  if (back)
    CFRelease(back);
  CFRelease(whole);
  CFRelease(saved);
}

// Memory short for a large state, at each large allocation in turn as the file is read and
// parsed or as the state is written, fails in one line that says so, and a state saved so leaves
// nothing at its path; with memory enough the state is read and handed to the plug-in, or saved.
TEST_F(StateFiles, MemoryShortForAStateIsSaidInOneLine)
{
  if (!testing_support::kAllocationsCanFail)
    GTEST_SKIP() << "the sanitizers own malloc";
  constexpr size_t kLarge = 1 << 16;  // smaller allocations, a message's among them, succeed
  CFMutableDictionaryRef state = State("Init", 3 << 19);
  std::string text;
  ASSERT_TRUE(platform::WritePropertyListAsXML(state, text));
  std::ofstream(Path("in.plist"), std::ios::binary) << text;

  for (uint64_t skipped = 0;; ++skipped)
  {
    testing_support::FailAllocation(kLarge, skipped);
    const std::string problem = mHosted.LoadStateFile(Path("in.plist"));
    testing_support::FailNoAllocation();
    if (!testing_support::AllocationFailed())
    {
      EXPECT_EQ(problem, "");
      break;
    }
    EXPECT_EQ(problem, "cannot read the state file " + Path("in.plist") + ": short of memory")
      << "allocation " << skipped;
  }

  gAnswer = {noErr, state};
  for (uint64_t skipped = 0;; ++skipped)
  {
    host::StagedFiles staged;
    testing_support::FailAllocation(kLarge, skipped);
    const std::string problem = mHosted.SaveStateFile(Path("out.plist"), staged);
    testing_support::FailNoAllocation();
    if (!testing_support::AllocationFailed())
    {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(staged.Place(), "");
      break;
    }
    EXPECT_EQ(problem, "cannot save the state: short of memory") << "allocation " << skipped;
  }
  std::ifstream saved(Path("out.plist"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), text);
  CFRelease(state);
}

}  // namespace
