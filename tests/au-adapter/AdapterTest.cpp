/*
 * Opens the test gain plug-in in this process and drives it through the AudioUnit calls a host
 * makes, checking each answer. Most tests use the AdapterTest fixture, which runs every TEST_P
 * twice: once on the component registered with a factory function and once on the one registered
 * with an entry function. GainComponent registers both components on first use and hands out the
 * one for the current run. The fixture records the live-object count before the unit is opened and
 * compares it after disposal, so every CoreFoundation object a test receives must be released
 * before the test ends.
 */
#include "tests/au-adapter/AdapterFixture.h"
#include "tests/au-adapter/HostedPlug.h"
#include "tests/support/ShellRun.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// Declares the factory and entry functions that GainComponent registers below, and the view class
// name "TestGain_View" that ViewFactoryIsMadeByName creates by name.
IPLUG_AU_ENTRY_POINTS(testgain::TestGain, "TestGain_View", InProcessGain_Factory, InProcessGain_Entry)

AudioComponent GainComponent(bool entryRoad)
{
  // One description serves both components; the factory and entry statics below hold the same
  // pointer to it.
  static const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("TGn1"),
                                                     platform::FourCC("ZVRQ"), 0, 0};
  // Function-local statics are initialised on the first call only, so each component is registered
  // once per process even though every fixture SetUp calls GainComponent. The version 0x00010203
  // is read back on the entry road by SelectorTables.
  static AudioComponent factory = AudioComponentRegister(&description, nullptr, 0x00010203, InProcessGain_Factory);
  // The entry road is registered with the same description and version, so the two registrations
  // differ only in how calls reach the plug-in.
  static AudioComponent entry = RegisterComponent(&description, InProcessGain_Entry, nullptr, 0x00010203);
  // The fixture parameter picks the component: true gives the entry road, false the factory road.
  return entryRoad ? entry : factory;
}

namespace {

// The name generator makes each parameterised test appear twice, with the suffix "Factory" for
// false and "Entry" for true.
INSTANTIATE_TEST_SUITE_P(Roads, AdapterTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Entry" : "Factory"; });

// A plain TEST: it runs once, opens no unit and only inspects the built bundle's dynamic symbol
// table.
TEST(Bundle, ExportsExactlyTheTwoEntryPoints)
{
  const std::string command = "nm -D --defined-only " TEST_GAIN_BUNDLE "/Contents/MacOS/TestGain";
  const vtest::ShellRun nm = vtest::Shell(command);
  EXPECT_EQ(nm.status, 0);
  std::set<std::string> symbols;
  std::istringstream lines(nm.out);
  // The symbol is the last word of each nm line. A line with no space gives npos + 1, which wraps
  // to 0, so the whole line is kept.
  for (std::string line; std::getline(lines, line);)
    symbols.insert(line.substr(line.find_last_of(' ') + 1));
  // Comparing whole sets means any extra exported symbol also fails the test, not only a missing
  // one.
  EXPECT_EQ(symbols, (std::set<std::string>{"TestGain_Entry", "TestGain_Factory"}));
}

TEST_P(AdapterTest, SelectorTables)
{
  // The factory road's Lookup and the entry road's CanDo answer for the same selectors, except
  // RemovePropertyListenerWithUserData (18): looked up, but not announced by CanDo.
  for (SInt16 selector = -5; selector <= 20; ++selector)
  {
    // Worked out for the selector range tried: -5 to 0, 8, 12, 13, 19 and 20 must be refused on
    // both roads. Selector 18 answers true only on the factory road.
    const bool handled = (selector >= 1 && selector <= 7) || (selector >= 9 && selector <= 11) ||
                         (selector >= 14 && selector <= 17) || (selector == 18 && !EntryRoad());
    EXPECT_EQ(bool(AudioComponentInstanceCanDo(mUnit, selector)), handled) << selector;
  }
  // The MIDI event selector is refused on both roads, whatever the loop above covers.
  EXPECT_FALSE(AudioComponentInstanceCanDo(mUnit, kMusicDeviceMIDIEventSelect));
  if (EntryRoad())
  {
    // Only the entry road is asked for the component version; it must be the value given at
    // registration.
    EXPECT_EQ(GetComponentVersion(mUnit), 0x00010203);
    const MusicDeviceNoteParams note{2, 60.7f, 100.0f, {}};
    NoteInstanceID id = 0;
    EXPECT_EQ(MusicDeviceStartNote(mUnit, 0, 0, &id, 0, &note), noErr);
    // A pitch of 60.7 yields id 60: the fraction is dropped, not rounded up.
    EXPECT_EQ(id, 60u);
    // The test plug-in takes no MIDI input.
    EXPECT_EQ(MusicDeviceMIDIEvent(mUnit, 0x90, 60, 100, 0), badComponentSelector);
  }
}

// StartNote on the older road: a pitch of the note range, fractions of a note included, becomes the
// note's id; any other float a host may send is refused, and the id is left as it was.
TEST(AdapterEntryRoad, StartNoteTakesOnlyPitchesOfTheNoteRange)
{
  // This test opens its own unit outside the fixture, so it gets no live-object check and must
  // dispose the unit itself at the end.
  AudioUnit unit = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(GainComponent(true), &unit), noErr);
  // Every call starts with this id, so a refused call that leaves the id alone is distinguishable
  // from one that writes 0.
  constexpr NoteInstanceID kLeft = 999;
  struct Case
  {
    float pitch;
    OSStatus status;
    NoteInstanceID id;
  };
  // 127.9 must give 127, yet -0.5 must be refused even though truncating it would also give 0. The
  // range check is therefore on the float itself. 5e9 lies outside the int range, and infinity and
  // NaN fail every ordered comparison.
  const Case cases[] = {
    {0.0f, noErr, 0},
    {127.9f, noErr, 127},
    {-0.5f, kAudio_ParamError, kLeft},
    {-1.0f, kAudio_ParamError, kLeft},
    {128.0f, kAudio_ParamError, kLeft},
    {5e9f, kAudio_ParamError, kLeft},
    {std::numeric_limits<float>::infinity(), kAudio_ParamError, kLeft},
    {std::numeric_limits<float>::quiet_NaN(), kAudio_ParamError, kLeft},
  };
  for (const Case& c : cases)
  {
    // Tags any failure inside this iteration with the pitch that caused it.
    SCOPED_TRACE(c.pitch);
    const MusicDeviceNoteParams note{2, c.pitch, 100.0f, {}};
    NoteInstanceID id = kLeft;
    EXPECT_EQ(MusicDeviceStartNote(unit, 0, 0, &id, 0, &note), c.status);
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

// Both roads build the plug-in object on the alignment its class asks for, more than a plain
// allocation gives; on several instances open at once, so that no lucky address hides a misplaced one.
TEST_P(AdapterTest, ObjectSitsOnTheAlignmentItsClassAsksFor)
{
  // The test only means something if the class asks for more alignment than a plain allocation
  // gives; this fails the build if the class changes.
  static_assert(alignof(testgain::TestGain) == 64);
  // Eight units stay open at once alongside the fixture's own unit, so their objects occupy
  // different addresses.
  std::vector<AudioUnit> units(8, nullptr);
  for (AudioUnit& unit : units)
  {
    ASSERT_EQ(AudioComponentInstanceNew(GainComponent(EntryRoad()), &unit), noErr);
    // The static Plug overload reads each unit's object through the plug-object property, the same
    // way the view factory does.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Plug(unit)) % alignof(testgain::TestGain), 0u);
  }
  // These units must all be disposed here; the fixture's TearDown disposes only mUnit before it
  // compares the live-object count.
  for (AudioUnit unit : units)
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

TEST_P(AdapterTest, InitializeChecksTheChannelCountsTheHostSet)
{
  EXPECT_EQ(SetFormat(kAudioUnitScope_Input, 2), noErr);
  EXPECT_EQ(SetFormat(kAudioUnitScope_Output, 3), noErr);  // inputs are not checked before Initialize
  // With 2 inputs and 3 outputs set, Initialize fails with this status and the plug-in stays
  // uninitialised.
  EXPECT_EQ(AudioUnitInitialize(mUnit), OSStatus(-2147450878));
  EXPECT_FALSE(Plug().IsInitialized());

  EXPECT_EQ(SetFormat(kAudioUnitScope_Output, 0), kAudioUnitErr_InvalidProperty);  // refused: the plug's 10
  // After the failed Initialize and the refused 0, the output bus reports 10 host channels.
  EXPECT_EQ(Plug().GetBus(iplug::kOutput, 0)->mNHostChannels, 10);
  EXPECT_EQ(SetFormat(kAudioUnitScope_Output, 2, 0.0), noErr);  // rate 0 keeps the rate
  // The 48000 sent by the earlier SetFormat calls is still the rate after the call with rate 0.
  EXPECT_EQ(Plug().GetSampleRate(), 48000.0);
  // With 2 in and 2 out the pair is accepted, so Initialize succeeds.
  EXPECT_EQ(AudioUnitInitialize(mUnit), noErr);
  EXPECT_EQ(SetFormat(kAudioUnitScope_Output, 3), kAudioUnitErr_InvalidProperty);  // now checked against 2 in

  AudioStreamBasicDescription format{};
  UInt32 size = sizeof format;
  EXPECT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size),
            noErr);
  // 40 bytes is the size of a whole AudioStreamBasicDescription, so the full description was
  // written.
  EXPECT_EQ(size, 40u);
  EXPECT_EQ(format.mChannelsPerFrame, 2u);  // refused: the plug's 10 would not pair with 2 in, so 2 stay
  EXPECT_EQ(format.mFormatFlags, 0x29u);
  // Input element 1 does not exist, so its format is refused.
  EXPECT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, &format, &size),
            kAudioUnitErr_InvalidProperty);
}

TEST_P(AdapterTest, HostIsIdentifiedOnceFromTheMainBundle)
{
  // A made-up host bundle carries the identifier and version text that host identification reads.
  const void* keys[] = {kCFBundleIdentifierKey, kCFBundleVersionKey};
  const void* values[] = {CFSTR("com.apple.logic10"), CFSTR("12.5")};
  CFDictionaryRef info = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
  CFBundleRef host = platform::CreateBundle(url, info);
  platform::SetMainBundle(host);
  // The test drops its own references at once. From here on, the bundle, dictionary and URL are
  // held only through the main-bundle setting, and TearDown clears that setting before it counts
  // live objects.
  for (CFTypeRef object : {CFTypeRef(host), CFTypeRef(info), CFTypeRef(url)})
    CFRelease(object);

  ASSERT_EQ(AudioUnitInitialize(mUnit), noErr);
  EXPECT_EQ(Plug().GetHost(), iplug::kHostLogic);
  // The version text "12.5" comes back as 0x000C0500: 12 as 0x0C, 5 as 0x05, and 0x00 for the
  // missing third part.
  EXPECT_EQ(Plug().HostVersion(), 0x000C0500);
  // The main bundle is removed before the second Initialize. A host still reported as Logic
  // afterwards shows that the first identification was kept, not redone.
  platform::SetMainBundle(nullptr);
  AudioUnitUninitialize(mUnit);
  ASSERT_EQ(AudioUnitInitialize(mUnit), noErr);  // not identified again
  EXPECT_EQ(Plug().GetHost(), iplug::kHostLogic);
}

// The value under key in a class-info dictionary.
CFTypeRef ValueOf(CFPropertyListRef state, const char* key)
{
  CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  // Under the CoreFoundation Get rule the value is not retained, so it belongs to the state
  // dictionary and the caller must not release it.
  CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), name);
  CFRelease(name);
  return value;
}

// A copy of the dictionary with key replaced (value null: removed).
CFPropertyListRef With(CFPropertyListRef state, const char* key, CFTypeRef value)
{
  // The CFType callbacks make the copy retain every key and value it holds. The copy follows the
  // Create rule, so the caller releases it, as the refused-case loop does.
  CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  const CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(state));
  // For an empty dictionary the count is 0, the vectors are empty and the copy loop does nothing.
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(state), keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i)
    CFDictionarySetValue(copy, keys[size_t(i)], values[size_t(i)]);
  CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  // A null value deletes the key. That is how the refused cases build dictionaries that lack
  // version, name or data.
  if (value)
    CFDictionarySetValue(copy, name, value);
  else
    CFDictionaryRemoveValue(copy, name);
  CFRelease(name);
  return copy;
}

TEST_P(AdapterTest, StateDictionaryRoundTripsAndRefusesWhatDoesNotFit)
{
  // Three parameters are moved off zero before the state is saved, so a later restore is visible.
  ASSERT_EQ(AudioUnitSetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, -6.0f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(mUnit, testgain::kMute, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(mUnit, testgain::kPolarity, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
  CFPropertyListRef state = nullptr;
  UInt32 size = sizeof state;
  // ClassInfo hands back a dictionary the caller owns; it is released at the end of the test.
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
  SInt32 subtype = 0;
  // The saved state records the subtype the component was registered with.
  CFNumberGetValue(static_cast<CFNumberRef>(ValueOf(state, "subtype")), kCFNumberSInt32Type, &subtype);
  EXPECT_EQ(UInt32(subtype), platform::FourCC("TGn1"));

  // All three parameters are set to 0 after saving. This all-zero vector, not the plug-in's
  // declared defaults, is the baseline a refused restore must leave alone.
  for (testgain::Param p : {testgain::kGain, testgain::kMute, testgain::kPolarity})
    AudioUnitSetParameter(mUnit, p, kAudioUnitScope_Global, 0, 0.0f, 0);
  auto values = [this] {
    // The lambda reads every parameter by index, 0 to kNumParams - 1, in Global scope.
    std::vector<float> out(testgain::kNumParams);
    for (UInt32 p = 0; p < out.size(); ++p)
      AudioUnitGetParameter(mUnit, p, kAudioUnitScope_Global, 0, &out[p]);
    return out;
  };
  const std::vector<float> defaults = values();

  const SInt32 other = SInt32(platform::FourCC("XXXX"));
  CFNumberRef otherNumber = CFNumberCreate(nullptr, kCFNumberSInt32Type, &other);
  // Eleven bytes make one 8-byte value plus three stray bytes.
  const UInt8 shortBytes[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};  // one whole value and a part
  CFDataRef truncated = CFDataCreate(nullptr, shortBytes, sizeof shortBytes);
  struct Case
  {
    const char* what;
    CFPropertyListRef dictionary;
  };
  // Each refused dictionary differs from the valid saved state in exactly one key, so each case
  // tests one check.
  const Case refused[] = {
    {"another subtype", With(state, "subtype", otherNumber)},
    {"a subtype that is no number", With(state, "subtype", CFSTR("TGn1"))},
    {"no version", With(state, "version", nullptr)},
    {"no name", With(state, "name", nullptr)},
    {"no data", With(state, "data", nullptr)},
    {"a truncated chunk", With(state, "data", truncated)},
  };
  for (const Case& c : refused)
  {
    EXPECT_EQ(AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &c.dictionary,
                                   sizeof c.dictionary),
              kAudioUnitErr_InvalidPropertyValue)
      << c.what;
    // Because no parameter moves on any refused dictionary, every check must run before anything
    // is applied.
    EXPECT_EQ(values(), defaults) << c.what;
    CFRelease(c.dictionary);
  }
  CFRelease(otherNumber);
  CFRelease(truncated);

  // The untouched saved state is accepted and restores -6, 1 and 1. The fourth parameter, never
  // set in this test, reads 0.
  ASSERT_EQ(AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state),
            noErr);
  EXPECT_EQ(values(), (std::vector<float>{-6.0f, 1.0f, 1.0f, 0.0f}));
  CFRelease(state);
}

TEST_P(AdapterTest, ParametersRoundToTheirStepAndClamp)
{
  struct Case
  {
    float set;
    float stored;
  };
  // Worked numbers: -6.26 rounds to -6.5 and -6.24 to -6.0, so the gain steps in 0.5 to the
  // nearest step. 40 clamps to the maximum 12 and -100 to the minimum -60, the same bounds
  // ParameterInfo reports.
  for (const Case& c : {Case{-6.26f, -6.5f}, Case{-6.24f, -6.0f}, Case{40.0f, 12.0f}, Case{-100.0f, -60.0f}})
  {
    ASSERT_EQ(AudioUnitSetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, c.set, 0), noErr);
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(AudioUnitGetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, c.stored) << c.set;
  }
  // The value before the last set is 12, the clamped result of the third case.
  EXPECT_EQ(Plug().GetParam(testgain::kGain)->PreviousValue(), 12.0);
  AudioUnitParameterValue value = 0;
  // Parameters answer only in Global scope; the same id asked in Input scope is refused.
  EXPECT_EQ(AudioUnitGetParameter(mUnit, testgain::kGain, kAudioUnitScope_Input, 0, &value),
            kAudioUnitErr_InvalidProperty);
  // Id 99 is beyond the plug-in's parameters.
  EXPECT_EQ(AudioUnitSetParameter(mUnit, 99, kAudioUnitScope_Global, 0, 1.0f, 0), kAudioUnitErr_InvalidParameter);
  const AudioUnitParameterEvent events[] = {
    {kAudioUnitScope_Global, 0, testgain::kGain, kParameterEvent_Immediate, {.immediate = {0, -3.0f}}},
    {kAudioUnitScope_Global, 0, testgain::kGain, kParameterEvent_Ramped, {.ramp = {0, 64, -3.0f, 6.0f}}},
    {kAudioUnitScope_Input, 0, testgain::kGain, kParameterEvent_Immediate, {.immediate = {0, 1.0f}}},
  };
  // The third event's Input scope makes the whole call fail.
  EXPECT_EQ(AudioUnitScheduleParameters(mUnit, events, 3), kAudioUnitErr_InvalidProperty);
  AudioUnitGetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, &value);
  // The events are applied in order until one fails, with nothing undone, so the immediate -3
  // remains in effect.
  EXPECT_EQ(value, -3.0f);  // the first event stays applied
}

// A host render callback that feeds a ramp and counts its calls.
struct Feed
{
  // The number of times the unit pulled input; the render test uses it to tell a fresh pull from
  // reuse of one already made.
  int calls = 0;
};

OSStatus FeedRamp(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                  AudioBufferList* data)
{
  ++static_cast<Feed*>(refCon)->calls;
  for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
    for (UInt32 i = 0; i < frames; ++i)
      static_cast<float*>(data->mBuffers[b].mData)[i] = float(i) / float(frames) * (b ? -1.0f : 1.0f);
  return noErr;
}

TEST_P(AdapterTest, RenderPullsThroughTheCallbackAndAppliesTheGain)
{
  AudioTimeStamp time{};
  time.mFlags = kAudioTimeStampSampleTimeValid;
  // Raw storage, aligned as the list type needs, sized for a list of 11 buffers. Each buffer
  // points into out, and 7.0 marks every sample no render wrote.
  alignas(AudioBufferList) uint8_t storage[AudioBufferListSize(11)];
  auto* list = reinterpret_cast<AudioBufferList*>(storage);
  std::vector<float> out(11 * 512, 7.0f);
  list->mNumberBuffers = 11;  // more buffers than the plug-in's ten channels: the extra one is left alone
  for (UInt32 b = 0; b < 11; ++b)
    list->mBuffers[b] = AudioBuffer{1, 512 * 4, &out[b * 512]};
  AudioUnitRenderActionFlags flags = 0;
  // A render before Initialize is refused, before any callback is set or any format chosen.
  EXPECT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), kAudioUnitErr_Uninitialized);

  Feed feed;
  const AURenderCallbackStruct callback{FeedRamp, &feed};
  // The ramp callback feeds input element 0.
  ASSERT_EQ(AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                 sizeof callback),
            noErr);
  ASSERT_EQ(SetFormat(kAudioUnitScope_Input, 2), noErr);
  ASSERT_EQ(SetFormat(kAudioUnitScope_Output, 2), noErr);
  ASSERT_EQ(AudioUnitInitialize(mUnit), noErr);
  ASSERT_EQ(AudioUnitSetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, -6.0f, 0), noErr);

  // Only output element 0 can be rendered; element 1 is refused.
  EXPECT_EQ(AudioUnitRender(mUnit, &flags, &time, 1, 512, list), kAudioUnitErr_InvalidElement);
  // 513 frames are refused with InvalidPropertyValue, while 512 frames render.
  EXPECT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 513, list), kAudioUnitErr_InvalidPropertyValue);
  ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), noErr);
  ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), noErr);  // same time stamp: pulled once
  EXPECT_EQ(feed.calls, 1);
  // -6 dB is 10^(-6/20), about 0.501.
  const float gain = std::pow(10.0f, -6.0f / 20.0f);
  // out[256] is frame 256 of buffer 0: 256 / 512 = 0.5, scaled by the gain.
  EXPECT_NEAR(out[256], 0.5f * gain, 1e-6);
  // Frame 256 of buffer 1, where the ramp is negated.
  EXPECT_NEAR(out[512 + 256], -0.5f * gain, 1e-6);
  // The first sample of the eleventh buffer still holds the 7.0 it started with.
  EXPECT_EQ(out[10 * 512], 7.0f);

  // A render of more frames than were pulled at its time stamp (after one of none, or of fewer)
  // pulls again: what was pulled does not cover it.
  for (const UInt32 first : {0u, 64u})
  {
    // Each pass moves to a new time stamp, so nothing pulled earlier applies.
    time.mSampleTime += 512;
    const int calls = feed.calls;
    // The first render at this stamp is of 0 frames on the first pass and 64 on the second, so
    // each pass needs a second pull for the 512-frame render that follows.
    ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, first, list), noErr);
    ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), noErr);
    EXPECT_EQ(feed.calls, calls + 2) << first;
    // Frame 100 of the full second pull: 100 / 512 × gain.
    EXPECT_NEAR(out[100], 100.0f / 512.0f * gain, 1e-6) << first;
  }
  // After a reset the first render pulls, whatever its time stamp (a host's pre-roll may start
  // below 0).
  for (const double start : {-1.0, 0.0})
  {
    ASSERT_EQ(AudioUnitReset(mUnit, kAudioUnitScope_Global, 0), noErr);
    // The first pass resets and starts at -1, the second at 0.
    time.mSampleTime = start;
    const int calls = feed.calls;
    ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), noErr);
    ASSERT_EQ(AudioUnitRender(mUnit, &flags, &time, 0, 512, list), noErr);
    // Each pass pulls exactly once: the first render after the reset pulls, and the second render
    // at the same stamp reuses it.
    EXPECT_EQ(feed.calls, calls + 1) << start;
  }
}

}  // namespace

namespace {

// One expected AudioUnitGetPropertyInfo answer: the returned status, and the size and writable
// flag the unit writes out. Some rows expect a non-zero size or a true writable flag together with
// an error status, so those outputs are checked even when the call fails.
struct PropertyRow
{
  AudioUnitPropertyID id;
  AudioUnitScope scope;
  AudioUnitElement element;
  UInt32 size;
  bool writable;
  OSStatus status;
};

TEST_P(AdapterTest, PropertyInfoTable)
{
  const OSStatus invalid = kAudioUnitErr_InvalidProperty;
  // Scopes are written as raw numbers: 0 is Global, 1 Input, 2 Output, and 3 is a scope the unit
  // does not serve. A zero size and false in a row mean the outputs stayed at the zeros set before
  // the call.
  const PropertyRow rows[] = {
    {kAudioUnitProperty_ClassInfo, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_MakeConnection, 1, 0, 16, true, noErr},
    {kAudioUnitProperty_MakeConnection, 2, 0, 0, false, invalid},
    {kAudioUnitProperty_SampleRate, 0, 0, 8, true, noErr},
    {kAudioUnitProperty_ParameterList, 0, 0, 16, false, noErr},
    {kAudioUnitProperty_ParameterList, 1, 0, 0, false, noErr},
    {kAudioUnitProperty_ParameterInfo, 0, 2, 104, false, noErr},
    {kAudioUnitProperty_ParameterInfo, 0, 4, 0, false, kAudioUnitErr_InvalidElement},
    {kAudioUnitProperty_ParameterInfo, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_FastDispatch, 0, 14, 0, false, kAudioUnitErr_InvalidElement},
    {kAudioUnitProperty_StreamFormat, 0, 0, 40, true, noErr},
    {kAudioUnitProperty_StreamFormat, 2, 1, 0, false, invalid},
    {kAudioUnitProperty_ElementCount, 1, 0, 4, false, noErr},
    {kAudioUnitProperty_Latency, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_Latency, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_SupportedNumChannels, 0, 0, 40, false, noErr},
    {kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, 4, true, noErr},
    {kAudioUnitProperty_ParameterValueStrings, 0, 2, 8, false, noErr},
    {kAudioUnitProperty_ParameterValueStrings, 0, 0, 0, false, invalid},  // no display texts
    {kAudioUnitProperty_AudioChannelLayout, 1, 0, 0, false, kAudioUnitErr_InvalidPropertyValue},
    {kAudioUnitProperty_TailTime, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_BypassEffect, 0, 0, 4, true, noErr},
    {kAudioUnitProperty_LastRenderError, 0, 0, 4, false, noErr},
    {kAudioUnitProperty_SetRenderCallback, 1, 0, 16, true, noErr},
    {kAudioUnitProperty_SetRenderCallback, 1, 1, 0, false, invalid},
    {kAudioUnitProperty_FactoryPresets, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_HostCallbacks, 0, 0, 40, true, noErr},
    {kAudioUnitProperty_CurrentPreset, 0, 0, 16, true, noErr},
    {kAudioUnitProperty_ElementName, 1, 0, 8, false, invalid},  // only with data
    {kAudioUnitProperty_CocoaUI, 0, 0, 0, false, invalid},      // the test plug-in has no editor
    {kAudioUnitProperty_SupportedChannelLayoutTags, 2, 0, 60, true, noErr},
    {kAudioUnitProperty_SupportedChannelLayoutTags, 0, 0, 0, false, noErr},
    {kAudioUnitProperty_ParameterStringFromValue, 0, 0, 24, false, noErr},
    {kAudioUnitProperty_ParameterIDName, 1, 0, 16, false, noErr},
    {kAudioUnitProperty_ParameterClumpName, 0, 0, 16, false, noErr},
    {kAudioUnitProperty_PresentPreset, 0, 0, 16, true, noErr},
    {kAudioUnitProperty_OfflineRender, 0, 0, 4, true, noErr},
    {kAudioUnitProperty_ParameterValueFromString, 0, 0, 24, false, noErr},
    {kAudioUnitProperty_MIDIOutputCallbackInfo, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_MIDIOutputCallback, 0, 0, 16, true, invalid},  // set-only
    {kMusicDeviceProperty_InstrumentCount, 0, 0, 0, false, invalid},   // not an instrument
    {49, 0, 0, 0, false, invalid},
    {7, 0, 0, 0, false, invalid},
    {iplug::IPlugAU::kPlugObjectProperty, 0, 0, 8, false, noErr},
    {kAudioUnitProperty_MakeConnection, 0, 0, 16, true, noErr},
    {kAudioUnitProperty_StreamFormat, 1, 0, 40, true, noErr},
    {kAudioUnitProperty_StreamFormat, 2, 0, 40, true, noErr},
    {kAudioUnitProperty_StreamFormat, 1, 1, 0, false, invalid},
    {kAudioUnitProperty_StreamFormat, 3, 0, 0, false, invalid},
    {kAudioUnitProperty_ElementCount, 0, 0, 4, false, noErr},
    {kAudioUnitProperty_SupportedNumChannels, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_MaximumFramesPerSlice, 2, 0, 0, false, invalid},
    {kAudioUnitProperty_ParameterValueStrings, 0, 4, 0, false, kAudioUnitErr_InvalidElement},
    {kAudioUnitProperty_ParameterValueStrings, 1, 2, 0, false, invalid},
    {kAudioUnitProperty_TailTime, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_BypassEffect, 2, 0, 0, false, invalid},
    {kAudioUnitProperty_LastRenderError, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_SetRenderCallback, 2, 0, 0, false, invalid},
    {kAudioUnitProperty_HostCallbacks, 1, 0, 0, false, invalid},
    {kAudioUnitProperty_SupportedChannelLayoutTags, 1, 1, 0, false, noErr},
    {kAudioUnitProperty_OfflineRender, 2, 0, 0, false, invalid},
    {kAudioUnitProperty_AUHostIdentifier, 0, 0, 0, false, invalid},  // set-only
  };
  for (const PropertyRow& row : rows)
  {
    // Both outputs start at zero, so an output the unit leaves alone compares equal to a row's
    // zero size or false flag.
    UInt32 size = 0;
    Boolean writable = false;
    EXPECT_EQ(AudioUnitGetPropertyInfo(mUnit, row.id, row.scope, row.element, &size, &writable), row.status)
      << row.id << "/" << row.scope << "/" << row.element;
    EXPECT_EQ(size, row.size) << row.id << "/" << row.scope;
    EXPECT_EQ(bool(writable), row.writable) << row.id << "/" << row.scope;
  }
}

TEST_P(AdapterTest, ParameterRecordsAndTexts)
{
  AudioUnitParameterInfo info{};
  UInt32 size = sizeof info;
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, testgain::kGain,
                                 &info, &size),
            noErr);
  EXPECT_STREQ(info.name, "Gain");
  EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Decibels);
  EXPECT_EQ(info.flags, 0xC8800010u);
  EXPECT_EQ(info.minValue, -60.0f);
  EXPECT_EQ(info.maxValue, 12.0f);
  // The info record carries a CFString the caller owns; releasing it keeps the fixture's
  // live-object count balanced.
  CFRelease(info.cfNameString);
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, testgain::kPolarity,
                                 &info, &size),
            noErr);
  EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Indexed);
  // Polarity has the gain's flags plus ValuesHaveStrings, matching the value-string array read
  // next.
  EXPECT_EQ(info.flags, 0xC8800010u | kAudioUnitParameterFlag_ValuesHaveStrings);
  CFRelease(info.cfNameString);

  CFArrayRef texts = nullptr;
  size = sizeof texts;
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                 testgain::kPolarity, &texts, &size),
            noErr);
  ASSERT_EQ(CFArrayGetCount(texts), 2);
  // Index 1 is the text for the value 1.0, the same text ParameterStringFromValue returns below.
  EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(texts, 1), CFSTR("Inverted")));
  CFRelease(texts);

  // The name is requested for the polarity parameter at a length of 3 characters, which gives
  // "Pol".
  AudioUnitParameterNameInfo name{testgain::kPolarity, 3, nullptr};
  size = sizeof name;
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &name, &size),
            noErr);
  EXPECT_TRUE(CFEqual(name.outName, CFSTR("Pol")));
  CFRelease(name.outName);
  AudioUnitParameterNameInfo clump{0, -1, nullptr};
  // Clump id 0 is answered as not in use.
  EXPECT_EQ(
    AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, &clump, &size),
    kAudioUnitErr_PropertyNotInUse);

  const AudioUnitParameterValue inverted = 1.0f;
  AudioUnitParameterStringFromValue text{testgain::kPolarity, &inverted, nullptr};
  size = sizeof text;
  ASSERT_EQ(
    AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &text, &size),
    noErr);
  EXPECT_TRUE(CFEqual(text.outString, CFSTR("Inverted")));
  CFRelease(text.outString);
  // "-12.5" lies on the gain's 0.5 step, so it parses to exactly -12.5 with nothing to round.
  AudioUnitParameterValueFromString value{testgain::kGain, CFSTR("-12.5"), 0.0f};
  size = sizeof value;
  ASSERT_EQ(
    AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &value, &size),
    noErr);
  EXPECT_EQ(value.outValue, -12.5f);
}

TEST_P(AdapterTest, FactoryPresetArrayHoldsTheOnlyReferences)
{
  CFArrayRef presets = nullptr;
  UInt32 size = sizeof presets;
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, &size),
            noErr);
  // Of the two slots only "Quiet" was filled; Open dropped the other.
  ASSERT_EQ(CFArrayGetCount(presets), 1);
  const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 0));
  EXPECT_EQ(preset->presetNumber, 0);
  EXPECT_TRUE(CFEqual(preset->presetName, CFSTR("Quiet")));
  // A retain count of 1 means the record in the array holds the only reference to the name;
  // releasing the array must free it, or the fixture sees a leak.
  EXPECT_EQ(CFGetRetainCount(preset->presetName), 1);
  CFRelease(presets);  // the records and their names go with the array: the fixture counts them

  AUPreset current{};
  size = sizeof current;
  ASSERT_EQ(AudioUnitGetProperty(mUnit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &current, &size),
            noErr);
  EXPECT_TRUE(CFEqual(current.presetName, CFSTR("Quiet")));
  // The present preset's name comes back owned by the caller and is released here.
  CFRelease(current.presetName);
  AudioUnitSetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, 0.0f, 0);
  const AUPreset quiet{0, nullptr};
  // The preset is chosen by number alone, with no name. Selecting "Quiet" sets the gain from 0 to
  // -20.
  ASSERT_EQ(
    AudioUnitSetProperty(mUnit, kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, &quiet, sizeof quiet),
    noErr);
  AudioUnitParameterValue gain = 0;
  AudioUnitGetParameter(mUnit, testgain::kGain, kAudioUnitScope_Global, 0, &gain);
  EXPECT_EQ(gain, -20.0f);
}

// A host's input that fills every buffer it is given with 0.5, or, told to, hands back buffers of
// its own that hold fewer frames than asked for.
struct HostInput
{
  // Frames in each of the host's own buffers: fewer than the 512 every render in the short-buffer
  // test asks for.
  static constexpr UInt32 kShortFrames = 64;
  bool shortBuffers = false;
  // Storage for the two short buffers the callback hands back when shortBuffers is set.
  float own[2][kShortFrames] = {};

  static OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* list)
  {
    auto* self = static_cast<HostInput*>(refCon);
    // At most two buffers are served, matching the stereo input the test sets.
    for (UInt32 b = 0; b < list->mNumberBuffers && b < 2; ++b)
    {
      // In short mode the callback replaces the unit's buffer pointers with its own 64-frame ones
      // instead of filling the buffers it was given.
      if (self->shortBuffers)
        list->mBuffers[b] = AudioBuffer{1, kShortFrames * 4, self->own[b]};
      else
        std::fill_n(static_cast<float*>(list->mBuffers[b].mData), frames, 0.5f);
    }
    return noErr;
  }
};

// Stereo output buffers of exactly as many floats as the host says they hold (the address
// sanitizer sees a write past them), filled with a value no render writes.
struct OutputBuffers
{
  OutputBuffers(UInt32 leftFrames, UInt32 rightFrames)
  : left(leftFrames, 7.0f), right(rightFrames, 7.0f), bytes(AudioBufferListSize(2))
  {
    List()->mNumberBuffers = 2;
    List()->mBuffers[0] = AudioBuffer{1, UInt32(left.size() * 4), left.data()};
    List()->mBuffers[1] = AudioBuffer{1, UInt32(right.size() * 4), right.data()};
  }
  AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(bytes.data()); }
  bool Untouched() const
  {
    // True only when every sample of both channels still holds the 7.0 fill.
    return std::ranges::count(left, 7.0f) == std::ssize(left) && std::ranges::count(right, 7.0f) == std::ssize(right);
  }

  std::vector<float> left, right;
  std::vector<uint8_t> bytes;
};

OSStatus Render512(AudioUnit unit, AudioBufferList* list)
{
  AudioUnitRenderActionFlags flags = 0;
  // Every render through this helper uses sample time 0.
  const AudioTimeStamp stamp = autest::SampleTime(0.0);
  return AudioUnitRender(unit, &flags, &stamp, 0, 512, list);
}

// Calls whose pointers or sizes do not hold what the call reads or writes: each is refused with
// kAudio_ParamError before it reads or writes through them, and the unit is left as it was and
// goes on rendering. Every buffer is exactly as large as the host says, so that the address
// sanitizer sees any access past it.
TEST_P(AdapterTest, CallsWithBuffersTooSmallAreRefusedAndChangeNothing)
{
  constexpr AudioUnitScope G = kAudioUnitScope_Global, I = kAudioUnitScope_Input, O = kAudioUnitScope_Output;
  ASSERT_EQ(SetFormat(I, 2), noErr);
  ASSERT_EQ(SetFormat(O, 2), noErr);
  HostInput input;
  const AURenderCallbackStruct callback{HostInput::Render, &input};
  ASSERT_EQ(AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, I, 0, &callback, sizeof callback), noErr);
  ASSERT_EQ(AudioUnitInitialize(mUnit), noErr);
  // Gathers ten observable facts about the unit. Each refused call must leave all of them as they
  // were before the calls started.
  auto observed = [&] {
    const iplug::IPlugAU& plug = Plug();
    AudioUnitParameterValue gain = 0.0f;
    EXPECT_EQ(AudioUnitGetParameter(mUnit, testgain::kGain, G, 0, &gain), noErr);
    return std::make_tuple(plug.GetSampleRate(), plug.GetBlockSize(), plug.GetBypassed(), plug.GetRenderingOffline(),
                           plug.GetCurrentPresetIdx(), gain, plug.GetBus(iplug::kInput, 0)->mNHostChannels,
                           plug.GetBus(iplug::kOutput, 0)->mNHostChannels, plug.GetHost(), plug.IsInitialized());
  };
  const auto before = observed();

  struct Call
  {
    std::string what;
    std::function<OSStatus()> call;
  };
  // Calls are collected first and run in the loop near the end, so each one gets the same
  // trace-tag and observed-state checks.
  std::vector<Call> calls;
  // Every property a host sets, with no data and with a value one byte short.
  const std::tuple<AudioUnitPropertyID, AudioUnitScope, UInt32> settable[] = {
    {kAudioUnitProperty_ClassInfo, G, sizeof(CFPropertyListRef)},
    {kAudioUnitProperty_MakeConnection, I, sizeof(AudioUnitConnection)},
    {kAudioUnitProperty_SampleRate, G, sizeof(Float64)},
    {kAudioUnitProperty_StreamFormat, I, sizeof(AudioStreamBasicDescription)},
    {kAudioUnitProperty_MaximumFramesPerSlice, G, sizeof(UInt32)},
    {kAudioUnitProperty_BypassEffect, G, sizeof(UInt32)},
    {kAudioUnitProperty_SetRenderCallback, I, sizeof(AURenderCallbackStruct)},
    {kAudioUnitProperty_HostCallbacks, G, sizeof(HostCallbackInfo)},
    {kAudioUnitProperty_CurrentPreset, G, sizeof(AUPreset)},
    {kAudioUnitProperty_PresentPreset, G, sizeof(AUPreset)},
    {kAudioUnitProperty_OfflineRender, G, sizeof(UInt32)},
    {kAudioUnitProperty_AUHostIdentifier, G, sizeof(AUHostIdentifier)},
    {kAudioUnitProperty_MIDIOutputCallback, G, sizeof(AUMIDIOutputCallbackStruct)},
  };
  for (const auto& [id, scope, size] : settable)
  {
    // The correct size with a null data pointer.
    calls.push_back({"set " + std::to_string(id) + " without data",
                     [&, id, scope, size] { return AudioUnitSetProperty(mUnit, id, scope, 0, nullptr, size); }});
    calls.push_back({"set " + std::to_string(id) + " one byte short", [&, id, scope, size] {
                       // A zero-filled buffer exactly size - 1 bytes long, so any read of the
                       // missing byte goes past the vector.
                       const std::vector<uint8_t> value(size - 1, 0);
                       return AudioUnitSetProperty(mUnit, id, scope, 0, value.data(), size - 1);
                     }});
  }
  // Properties a host reads, arrays and single values, into a buffer one byte short of the size
  // the unit reports: nothing is written, not even the size.
  const std::tuple<AudioUnitPropertyID, AudioUnitScope, AudioUnitElement> readable[] = {
    {kAudioUnitProperty_ParameterList, G, 0},
    {kAudioUnitProperty_SupportedNumChannels, G, 0},
    {kAudioUnitProperty_SupportedChannelLayoutTags, O, 0},
    {kAudioUnitProperty_SampleRate, G, 0},
    {kAudioUnitProperty_StreamFormat, O, 0},
    {kAudioUnitProperty_ParameterInfo, G, testgain::kGain},
    {kAudioUnitProperty_ParameterIDName, G, 0},
    {kAudioUnitProperty_ElementName, I, 0},
    {kAudioUnitProperty_ClassInfo, G, 0},
    {kAudioUnitProperty_FactoryPresets, G, 0},
    {iplug::IPlugAU::kPlugObjectProperty, G, 0},
  };
  for (const auto& [id, scope, element] : readable)
  {
    calls.push_back({"get " + std::to_string(id) + " one byte short", [&, id, scope, element] {
                       UInt32 needed = 0;
                       // GetPropertyInfo on ElementName returns an error but still reports a size
                       // of 8, as the property table expects, so needed is non-zero here too.
                       AudioUnitGetPropertyInfo(mUnit, id, scope, element, &needed, nullptr);  // ElementName: an error
                       EXPECT_GT(needed, 0u);
                       // One byte less than the unit itself reported needing.
                       UInt32 size = needed - 1;
                       std::vector<uint8_t> buffer(size, 0xA5);
                       const OSStatus status = AudioUnitGetProperty(mUnit, id, scope, element, buffer.data(), &size);
                       // A refused get must not rewrite the caller's size either.
                       EXPECT_EQ(size, needed - 1);
                       // Every byte still holds the 0xA5 fill, so nothing was written into the
                       // short buffer.
                       EXPECT_EQ(std::ranges::count(buffer, 0xA5), std::ssize(buffer));
                       return status;
                     }});
  }
  calls.push_back({"get a value without a size", [&] {
                     Float64 rate = 0.0;
                     const OSStatus status = AudioUnitGetProperty(mUnit, kAudioUnitProperty_SampleRate, G, 0, &rate,
                                                                  nullptr);
                     // The rate variable keeps its 0, so nothing was written without a size to
                     // bound it.
                     EXPECT_EQ(rate, 0.0);
                     return status;
                   }});
  calls.push_back(
    {"get a parameter into nothing", [&] { return AudioUnitGetParameter(mUnit, testgain::kGain, G, 0, nullptr); }});
  // A count of 1 with a null event array.
  calls.push_back(
    {"schedule a parameter event of nothing", [&] { return AudioUnitScheduleParameters(mUnit, nullptr, 1); }});
  // Renders of 512 frames whose buffers hold 64: the host's output buffers are left as they were.
  auto renderInto = [&](UInt32 leftFrames, UInt32 rightFrames) {
    // Output buffers of the given frame counts; the address sanitizer flags any write past them.
    OutputBuffers out(leftFrames, rightFrames);
    const OSStatus status = Render512(mUnit, out.List());
    EXPECT_TRUE(out.Untouched());
    return status;
  };
  constexpr UInt32 kShort = HostInput::kShortFrames;
  calls.push_back({"render into output buffers too short", [&] { return renderInto(kShort, kShort); }});
  // Only the right channel is short, so a check on the first buffer alone would not catch it.
  calls.push_back({"render into one output buffer too short", [&] { return renderInto(512, kShort); }});
  calls.push_back({"render from input buffers too short", [&] {
                     // Short input is switched on for this call only and off again, so the calls
                     // after it, and the final render, see the normal 0.5 input.
                     input.shortBuffers = true;
                     const OSStatus status = renderInto(512, 512);
                     input.shortBuffers = false;
                     return status;
                   }});

  for (const Call& call : calls)
  {
    SCOPED_TRACE(call.what);
    // Every collected call must fail with kAudio_ParamError.
    EXPECT_EQ(call.call(), kAudio_ParamError);
    EXPECT_EQ(observed(), before);
  }
  // The input is still connected and the unit renders as it did.
  OutputBuffers out(512, 512);
  ASSERT_EQ(Render512(mUnit, out.List()), noErr);
  // The 0.5 the host input supplies shows up at the end of the left channel and the start of the
  // right, so the input stayed connected and rendering works after all the refused calls.
  EXPECT_EQ(out.left[511], 0.5f);
  EXPECT_EQ(out.right[0], 0.5f);
}

// Counts the calls a property listener receives.
void CountCall(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
{
  // Each notification adds 1 to the counter that refCon points to.
  ++*static_cast<int*>(refCon);
}
void CountOther(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
{
  *static_cast<int*>(refCon) += 100;
}

TEST_P(AdapterTest, PropertyListenerRules)
{
  int first = 0, second = 0, other = 0;
  AudioUnitAddPropertyListener(mUnit, 49, CountCall, &first);
  AudioUnitAddPropertyListener(mUnit, 49, CountCall, &second);  // same id and procedure: ignored
  AudioUnitAddPropertyListener(mUnit, 49, CountOther, &other);
  const UInt32 one = 1;
  // Listeners hear a set before it is tested, even one that then fails.
  EXPECT_EQ(AudioUnitSetProperty(mUnit, 49, kAudioUnitScope_Global, 0, &one, sizeof one),
            kAudioUnitErr_InvalidProperty);
  // The first CountCall listener heard the set once.
  EXPECT_EQ(first, 1);
  // The second registration of CountCall was dropped, so its counter never moves.
  EXPECT_EQ(second, 0);
  // CountOther, a different procedure on the same id, heard the set once.
  EXPECT_EQ(other, 100);
  // Removing by procedure alone drops CountCall whatever its user data.
  AudioUnitRemovePropertyListener(mUnit, 49, CountCall);
  AudioUnitRemovePropertyListenerWithUserData(mUnit, 49, CountOther, &first);  // other user data: kept
  AudioUnitSetProperty(mUnit, 49, kAudioUnitScope_Global, 0, &one, sizeof one);
  EXPECT_EQ(first, 1);
  // Only CountOther is left. It hears the second set, going from 100 to 200, while first stays at
  // 1.
  EXPECT_EQ(other, 200);

  int latency = 0;
  AudioUnitAddPropertyListener(mUnit, kAudioUnitProperty_Latency, CountCall, &latency);
  // Storing a latency notifies Latency listeners once.
  Plug().StoreLatency(480);
  EXPECT_EQ(latency, 1);
  Float64 seconds = 0;
  UInt32 size = sizeof seconds;
  AudioUnitGetProperty(mUnit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size);
  // Latency is reported in seconds as samples / rate; at 48000 Hz, 480 samples is 0.01 s.
  EXPECT_DOUBLE_EQ(seconds, 480.0 / Plug().GetSampleRate());
}

}  // namespace

namespace {

TEST_P(AdapterTest, ViewFactoryIsMadeByName)
{
  // The class name is the one given to the entry-point macro at the top of the file.
  std::unique_ptr<platform::NSObject> object = platform::CreateObject("TestGain_View");
  auto* factory = dynamic_cast<iplug::AUViewFactory*>(object.get());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->description(), "TestGain View");
  EXPECT_EQ(factory->interfaceVersion(), 0u);
  // An unregistered class name gives null instead of an object.
  EXPECT_EQ(platform::CreateObject("NoSuch_View"), nullptr);

  // The test plug-in has no editor: no view, but the object is kept.
  EXPECT_EQ(factory->uiViewForAudioUnit(mUnit, NSSize{100, 100}), nullptr);
  // The factory kept the same plug-in object the unit hands out through its plug-object property.
  EXPECT_EQ(factory->GetPlug(), &Plug());
  // A unit that does not hand out its object leaves the one kept before.
  static const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("None"), 0, 0, 0};
  // This component answers only open and close and refuses every other selector, so asking it for
  // the plug-object property fails.
  static AudioComponent mute = RegisterComponent(
    &description,
    [](ComponentParameters* p, Handle) -> ComponentResult {
      const bool lifecycle = p->what == kComponentOpenSelect || p->what == kComponentCloseSelect;
      return lifecycle ? ComponentResult(noErr) : ComponentResult(badComponentSelector);
    },
    nullptr, 1);
  AudioUnit other = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(mute, &other), noErr);
  EXPECT_EQ(factory->uiViewForAudioUnit(other, NSSize{100, 100}), nullptr);
  // After the failed request, the factory still holds the plug-in object it was given before.
  EXPECT_EQ(factory->GetPlug(), &Plug());
  // The second unit is disposed here, before TearDown counts live objects.
  AudioComponentInstanceDispose(other);
}

}  // namespace
