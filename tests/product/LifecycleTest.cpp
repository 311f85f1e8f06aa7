// Construction order, the settings file, reset and activation, the editor-open flag and
// destruction of the product object.

#include "tests/product/ProductFixture.h"

#include "au-adapter/IPlugAUEntry.h"
#include "host/HostedUnit.h"
#include "host/PluginBundle.h"
#include "platform/CoreFoundation/CFBase.h"
#include "tests/framework/AllocationCounter.h"

#include <malloc.h>
#include <sys/stat.h>

#include <thread>

IPLUG_AU_ENTRY_POINTS(Vantorelix, "InProcessVantorelix_View", InProcessVantorelix_Factory, InProcessVantorelix_Entry)

namespace {

using namespace product_test;
namespace fs = std::filesystem;

std::string DataFolder()
{
  return Vantorelix().DataFolder();
}

TEST(Lifecycle, MakesTheDataFolderAndItsAUFolderInAFreshHome)
{
  Vantorelix plug;
  const fs::path data = plug.DataFolder();
  EXPECT_EQ(data, fs::path(std::getenv("HOME")) / ".local/share/Vantorelix");
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(fs::path(plug.AUFolder()), data / "AU");
  EXPECT_TRUE(fs::is_directory(data / "AU"));
}

// The missing folders on the way to the data folder are the user's alone; the product's two
// folders take the process's creation mask, so that no other user may write into them.
TEST(Lifecycle, MakesTheDataFolderAndItsMissingParentsUnderTheCreationMask)
{
  const std::string savedHome = std::getenv("HOME");
  const mode_t savedMask = umask(0);
  auto mode = [](const fs::path& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)})
  {
    std::string home = (fs::path(testing::TempDir()) / "home-XXXXXX").string();
    EXPECT_NE(mkdtemp(home.data()), nullptr);
    setenv("HOME", home.c_str(), 1);
    umask(mask);
    const Vantorelix plug;
    umask(0);
    for (const char* parent : {".local", ".local/share"})
      EXPECT_EQ(mode(fs::path(home) / parent), 0700u & ~mask) << parent << " mask " << std::oct << mask;
    EXPECT_EQ(mode(plug.DataFolder()), 0777u & ~mask) << "mask " << std::oct << mask;
    EXPECT_EQ(mode(plug.AUFolder()), 0777u & ~mask) << "mask " << std::oct << mask;
  }
  umask(savedMask);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(Lifecycle, SettingsFileDecidesWhetherAnEditorIsOffered)
{
  const std::string ini = DataFolder() + "/plugin.ini";
  struct Case
  {
    const char* text;
    bool hasUI;
  };
  const Case cases[] = {
    {nullptr, true},  // no file
    {"HasUI=0\n", false},
    {"[GUI]\r\nHasUI=0\r\n", false},  // the section line is a line like any other
    {"HasUI= 0\n", false},            // blanks before the number are allowed
    {"HasUI = 0\n", true},            // but not before "="
    {" HasUI=0\n", true},             // the key starts the line
    {"HasUI=2\n", true},
    {"HasUI=0\nHasUI=1\n", true},  // the last line wins
    {"HasUI=1\nHasUI=0", false},
    {"HasUI=x\n", true},
    {"OtherHasUI=0\n", true},
    {"HasUI=4294967296\n", true},  // a number that does not fit is none
    {"HasUI=-99999999999\n", true},
    {"HasUI=+0\n", false},
  };
  for (const Case& c : cases)
  {
    fs::remove(ini);
    if (c.text)
      WriteText(ini, c.text);
    EXPECT_EQ(Vantorelix().HasUI(), c.hasUI) << (c.text ? c.text : "no file");
  }
  // A long comment line stays one line, however long.
  WriteText(ini, "#" + std::string(2046, 'x') + "HasUI=0\n");
  EXPECT_TRUE(Vantorelix().HasUI());
  // A FIFO is no settings file: nothing waits for a writer.
  fs::remove(ini);
  ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
  EXPECT_TRUE(Vantorelix().HasUI());
  fs::remove(ini);
}

TEST(Lifecycle, DefaultPresetSetsTheEditorGeometryBeforeTheFirstEditor)
{
  WriteText(Vantorelix().AUFolder() + std::string("/default.zvp"),
            "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\"><PluginVendor>Zorvalinde</PluginVendor>"
            "<PluginName>Vantorelix</PluginName><PluginVersion>v3.1.3</PluginVersion><Preset name=\"Mine\">"
            "<Parameter><Param name=\"GUI Width\" val=\"1200\" /><Param name=\"GUI Layout\" val=\"0\" />"
            "</Parameter></Preset></PresetXMLTree>\n");
  Vantorelix plug;
  EXPECT_EQ(plug.GetParam(kGuiWidth)->Value(), 1200.0);
  EXPECT_EQ(plug.Settings().guiWidth, 1200);
  EXPECT_EQ(plug.Settings().layout, 0);
  EXPECT_EQ(plug.Settings().guiHeight, 446);
}

TEST(Lifecycle, ChainIsPreparedForTheProcessorAtConstruction)
{
  Vantorelix plug;
  ASSERT_NE(plug.Engine(), nullptr);
  EXPECT_EQ(plug.Chain().sampleRate, plug.GetSampleRate());
  EXPECT_EQ(plug.Chain().blockSize, plug.GetBlockSize());
  EXPECT_EQ(plug.Chain().nInputs, 10);
  EXPECT_EQ(plug.Chain().nOutputs, 10);
}

// A block of noise so that the measurement holds something a rebuild or reset would clear.
void Measure(Vantorelix& plug)
{
  Block block(2, plug.GetBlockSize());
  FillNoise(block.in[0], 0.5, 1);
  Process(plug, block);
  ASSERT_EQ(plug.History().Size(), 1u);
}

TEST(Lifecycle, ResetRebuildsOnlyOnAChangedRateOrBlockSize)
{
  Vantorelix plug;
  const LoudnessEngine* constructed = plug.Engine();
  plug.MarkChannelsConnected(iplug::kInput, 0, 2, true);
  plug.MarkChannelsConnected(iplug::kOutput, 0, 2, true);
  Measure(plug);
  plug.ResetProcessing();  // the rate and block size the constructor prepared
  EXPECT_EQ(plug.Engine(), constructed);
  EXPECT_EQ(plug.History().Size(), 1u);
  EXPECT_GT(plug.Engine()->samplePeakMax, 0.0);

  plug.ResizeScratchBuffers(1024);  // block size alone
  plug.ResetProcessing();
  EXPECT_EQ(plug.Chain().blockSize, 1024);
  EXPECT_EQ(plug.History().Size(), 0u);
  EXPECT_EQ(plug.Engine()->samplePeakMax, 0.0);

  Measure(plug);
  plug.SetSampleRate(96000.0);  // rate alone
  plug.ResetProcessing();
  EXPECT_EQ(plug.Chain().sampleRate, 96000.0);
  EXPECT_EQ(plug.History().Size(), 0u);
  EXPECT_EQ(plug.Engine()->momentary.hopLength, 9600);
}

// The product object of a unit, fetched as the view factory does.
Vantorelix& ObjectOf(AudioUnit unit)
{
  iplug::IPlugAU* object = nullptr;
  UInt32 size = sizeof object;
  EXPECT_EQ(AudioUnitGetProperty(unit, iplug::IPlugAU::kPlugObjectProperty, kAudioUnitScope_Global, 0, &object, &size),
            noErr);
  return static_cast<Vantorelix&>(*object);
}

// A sine tone a host feeds through the adapter's render callback.
struct HostTone
{
  double sampleRate, frequency, amplitude;
  long position = 0;

  static OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* list)
  {
    auto* tone = static_cast<HostTone*>(refCon);
    for (UInt32 i = 0; i < frames; ++i)
    {
      const double phase = 2.0 * M_PI * tone->frequency * double(tone->position + long(i)) / tone->sampleRate;
      for (UInt32 b = 0; b < list->mNumberBuffers; ++b)
        static_cast<float*>(list->mBuffers[b].mData)[i] = float(tone->amplitude * std::sin(phase));
    }
    tone->position += long(frames);
    return noErr;
  }
};

// The product as a component of this process, opened as a host opens the bundle's.
AudioComponent InProcessProduct()
{
  static const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("ZV65"),
                                                     platform::FourCC("ZVRQ"), 0, 0};
  static const AudioComponent component = AudioComponentRegister(&description, CFSTR("Vantorelix"), 0,
                                                                 InProcessVantorelix_Factory);
  return component;
}

// The product opened as a host opens it (in process, unless another component is given),
// initialised with stereo stream formats of the given rate and fed a tone through its render
// callback, rendered in blocks of 512 frames.
class ToneHost
{
public:
  ToneHost(double formatRate, HostTone tone, AudioComponent component = InProcessProduct())
  : mInstance(component), mHosted(mInstance.Unit()), mTone(tone)
  {
    EXPECT_EQ(mHosted.SetStreamFormats(formatRate, 2), "");
    const AURenderCallbackStruct callback{HostTone::Render, &mTone};
    EXPECT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                   sizeof callback),
              noErr);
    EXPECT_EQ(AudioUnitInitialize(Unit()), noErr);
    mList->mNumberBuffers = 2;
    mList->mBuffers[0] = AudioBuffer{1, kFrames * 4, mLeft.data()};
    mList->mBuffers[1] = AudioBuffer{1, kFrames * 4, mRight.data()};
  }

  AudioUnit Unit() const { return mInstance.Unit(); }
  host::HostedUnit& Hosted() { return mHosted; }
  Vantorelix& Plug() const { return ObjectOf(Unit()); }
  HostTone& Tone() { return mTone; }
  void Bypass(bool on)
  {
    const UInt32 value = on;
    EXPECT_EQ(
      AudioUnitSetProperty(Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value, sizeof value),
      noErr);
  }
  // Renders blocks for at least the given seconds of audio.
  void Render(double seconds)
  {
    for (const double end = mSampleTime + seconds * mTone.sampleRate; mSampleTime < end;)
      RenderBlock();
  }
  // Renders one block; returns its first frame's position.
  double RenderBlock()
  {
    AudioTimeStamp stamp{};
    stamp.mSampleTime = mSampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(AudioUnitRender(Unit(), &flags, &stamp, 0, kFrames, mList), noErr);
    mSampleTime += kFrames;
    return stamp.mSampleTime;
  }
  // The left channel of the last block.
  const std::vector<float>& Left() const { return mLeft; }
  // The left channel of the last block is the tone delayed by the frames given.
  void ExpectToneDelayedBy(int frames) const
  {
    const double start = mSampleTime - kFrames;
    for (size_t i = 0; i < mLeft.size(); ++i)
    {
      const double phase = 2.0 * M_PI * mTone.frequency * (start + double(i) - frames) / mTone.sampleRate;
      ASSERT_NEAR(mLeft[i], mTone.amplitude * std::sin(phase), 1e-6) << "frame " << i;
    }
  }

private:
  static constexpr UInt32 kFrames = 512;
  const host::Instance mInstance;
  host::HostedUnit mHosted;
  HostTone mTone;
  std::vector<float> mLeft = std::vector<float>(kFrames), mRight = std::vector<float>(kFrames);
  alignas(AudioBufferList) uint8_t mStorage[AudioBufferListSize(2)] = {};
  AudioBufferList* const mList = reinterpret_cast<AudioBufferList*>(mStorage);
  double mSampleTime = 0.0;
};

struct ToneMeasurement
{
  int hopLength;
  size_t historyPoints;
  double integrated;
};

// Four seconds of a 30 Hz tone at 96 kHz (where the weighting filter's slope makes a filter built
// for another rate plain), rendered by a host that initialised the unit at `initialRate` and then
// gave it 96 kHz through its stream formats.
ToneMeasurement MeasureToneAfterFormatsOf96k(double initialRate)
{
  ToneHost host(initialRate, HostTone{96000.0, 30.0, 0.5});
  EXPECT_EQ(host.Hosted().SetStreamFormats(96000.0, 2), "");
  host.Render(4.0);
  const Vantorelix& plug = host.Plug();
  return {plug.Engine()->momentary.hopLength, plug.History().Size(), plug.Engine()->integratedGate.integrated};
}

// A rate the host sets through the stream formats of an initialised unit takes effect at once, as
// one set through the sample-rate property does: the tone measures as on a unit started at it.
TEST(Lifecycle, RateSetThroughTheStreamFormatsWhileInitialisedRebuildsTheChain)
{
  const ToneMeasurement started = MeasureToneAfterFormatsOf96k(96000.0);
  const ToneMeasurement changed = MeasureToneAfterFormatsOf96k(48000.0);
  EXPECT_EQ(changed.hopLength, 9600);
  EXPECT_EQ(changed.historyPoints, 40u);  // one point per 100 ms
  EXPECT_EQ(changed.historyPoints, started.historyPoints);
  EXPECT_GT(started.integrated, -40.0);  // the tone was measured
  EXPECT_DOUBLE_EQ(changed.integrated, started.integrated);
}

// The factory builds the object on the alignment the product's class asks for (the limiter's
// oversamplers keep their coefficients for vector loads), more than a plain allocation gives; on
// several instances open at once, so that no lucky address hides a misplaced one.
TEST(Lifecycle, FactoryBuildsTheObjectOnItsAlignment)
{
  static_assert(alignof(Vantorelix) > alignof(std::max_align_t));
  std::vector<std::unique_ptr<host::Instance>> instances;
  for (int i = 0; i < 4; ++i)
  {
    const auto& instance = instances.emplace_back(std::make_unique<host::Instance>(InProcessProduct()));
    ASSERT_EQ(instance->Status(), noErr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&ObjectOf(instance->Unit())) % alignof(Vantorelix), 0u);
  }
}

// A host may render from a thread that has never called the plug-in before, as one that makes a
// real-time thread for each stream does: the bundle, loaded as a host loads it, allocates nothing
// in that thread's first render.
TEST(Lifecycle, TheBundlesFirstRenderOnANewThreadAllocatesNothing)
{
  host::PluginBundle bundle;
  ASSERT_TRUE(bundle.Open(PRODUCT_BUNDLE, false)) << bundle.Error();
  ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.1}, bundle.Component());
  host.Render(1.0);
  uint64_t allocations = 0;
  std::thread([&] {
    const uint64_t before = testing_support::AllocationCount();
    host.RenderBlock();
    allocations = testing_support::AllocationCount() - before;
  }).join();
  EXPECT_EQ(allocations, 0u);
}

// Parameters a host schedules with a block arrive on its audio thread. A setting that needs a new
// engine, a reset and a gain matching allocate nothing and tell the host and the editor nothing
// there: each takes effect at the next idle tick.
TEST(Lifecycle, ScheduledSettingsLeaveTheirHeavyWorkToTheIdleTick)
{
  ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.1});
  const AudioUnit unit = host.Unit();
  Vantorelix& plug = host.Plug();
  const auto schedule = [&](int param, float value) {
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = AudioUnitParameterID(param);
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = value;
    const uint64_t allocations = testing_support::AllocationCount();
    EXPECT_EQ(AudioUnitScheduleParameters(unit, &event, 1), noErr);
    EXPECT_EQ(testing_support::AllocationCount(), allocations) << "parameter " << param;
  };
  host.Render(1.0);  // for the gain matching

  ASSERT_EQ(plug.Engine()->shortTermMs, 3000.0);
  schedule(kSL_IntWindow, 1000.0f);
  EXPECT_EQ(plug.Engine()->shortTermMs, 3000.0);
  plug.IdleTick();
  EXPECT_EQ(plug.Engine()->shortTermMs, 1000.0);

  host.Render(1.0);
  plug.GetParam(kGraphScroll)->Set(0.0);
  schedule(kReset, 1.0f);
  EXPECT_EQ(plug.History().Size(), 0u);  // the measurement is cleared at once
  EXPECT_EQ(plug.GetParam(kGraphScroll)->Value(), 0.0);
  plug.IdleTick();
  EXPECT_EQ(plug.GetParam(kGraphScroll)->Value(), 1.0);

  host.Render(1.0);
  const double preGain = plug.GetParam(kPreGain)->Value();
  schedule(kMatchIL, 1.0f);
  EXPECT_EQ(plug.GetParam(kPreGain)->Value(), preGain);
  plug.IdleTick();
  EXPECT_NE(plug.GetParam(kPreGain)->Value(), preGain);
}

// The limiter stands still while the host bypasses the unit, holding the audio of before. When
// processing comes back, the output goes on as the input delayed by the latency from where bypass
// left it, whether the input went on or fell silent meanwhile: nothing of before comes out.
TEST(Lifecycle, LimiterGoesOnFromTheInputBypassLeft)
{
  for (const double bypassedAmplitude : {0.5, 0.0})
  {
    SCOPED_TRACE(bypassedAmplitude);
    ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.5});
    EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kEnableLimiter, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
    host.Plug().IdleTick();  // the latency told
    const int latency = host.Plug().GetLatency();
    ASSERT_EQ(latency, 127);
    host.Render(1.0);
    host.Bypass(true);
    host.Tone().amplitude = bypassedAmplitude;
    host.Render(1.0);
    host.Bypass(false);
    host.RenderBlock();
    host.ExpectToneDelayedBy(latency);
  }
}

// The host's reset, and an initialisation again at the same rate, start the audio afresh: with the
// limiter on, the latency's worth of silence comes out first, nothing of the audio before them,
// whether it was processed or bypassed, and whether bypass goes on or ends after the reset.
TEST(Lifecycle, NothingOfBeforeAResetComesOut)
{
  enum class Restart { Reset, InitialiseAgain, ResetWhileBypassed, ResetThenBypassEnds };
  for (const Restart restart :
       {Restart::Reset, Restart::InitialiseAgain, Restart::ResetWhileBypassed, Restart::ResetThenBypassEnds})
  {
    SCOPED_TRACE(static_cast<int>(restart));
    ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.5});
    EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kEnableLimiter, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
    host.Plug().IdleTick();  // the latency told, which bypass takes up
    host.Render(1.0);
    if (restart == Restart::ResetWhileBypassed || restart == Restart::ResetThenBypassEnds)
    {
      host.Bypass(true);
      host.Render(1.0);
    }
    if (restart == Restart::InitialiseAgain)
    {
      EXPECT_EQ(AudioUnitUninitialize(host.Unit()), noErr);
      EXPECT_EQ(AudioUnitInitialize(host.Unit()), noErr);
    }
    else
      EXPECT_EQ(AudioUnitReset(host.Unit(), kAudioUnitScope_Global, 0), noErr);
    if (restart == Restart::ResetThenBypassEnds)
      host.Bypass(false);
    host.Tone().amplitude = 0.0;
    host.RenderBlock();
    for (size_t i = 0; i < host.Left().size(); ++i)
      ASSERT_EQ(host.Left()[i], 0.0f) << "frame " << i;
  }
}

// A host sends settings again that it has sent before, as hosts do at each start: with the limiter
// on, the audio goes on through them as the input delayed by the latency, without a break.
TEST(Lifecycle, SettingsSentAgainLeaveTheAudioAlone)
{
  const UInt32 off = 0;
  const Float64 rate = 48000.0;
  const struct
  {
    AudioUnitPropertyID property;
    AudioUnitScope scope;
    const void* value;
    UInt32 size;
  } cases[] = {
    {kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, &off, sizeof off},
    {kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, &off, sizeof off},
    {kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, &rate, sizeof rate},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.property);
    ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.5});
    EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kEnableLimiter, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
    host.Plug().IdleTick();
    const int latency = host.Plug().GetLatency();
    ASSERT_EQ(latency, 127);
    host.Render(1.0);
    EXPECT_EQ(AudioUnitSetProperty(host.Unit(), c.property, c.scope, 0, c.value, c.size), noErr);
    host.RenderBlock();
    host.ExpectToneDelayedBy(latency);
  }
}

// Bypass ends with the limiter on and loud audio under way: the output goes on under the ceiling
// from its first sample, those bypass held included.
TEST(Lifecycle, OutputStaysUnderTheCeilingWhenBypassEnds)
{
  ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.9});
  EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kPeak_Limit, kAudioUnitScope_Global, 0, -6.0f, 0), noErr);
  EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kEnableLimiter, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
  host.Plug().IdleTick();
  host.Render(1.0);
  host.Bypass(true);
  host.Render(1.0);
  host.Bypass(false);
  const double ceiling = std::pow(10.0, -6.0 / 20.0);
  for (int block = 0; block < 4; ++block)
  {
    host.RenderBlock();
    for (size_t i = 0; i < host.Left().size(); ++i)
      ASSERT_LE(std::abs(host.Left()[i]), ceiling * (1 + 1e-6)) << "block " << block << ", frame " << i;
  }
}

// With the limiter on, an output channel that is not measured and whose input goes away falls
// silent after the latency: what the limiter put out of it never comes back in.
TEST(Lifecycle, UnmeasuredOutputWithoutInputFallsSilent)
{
  ToneHost host(48000.0, HostTone{48000.0, 997.0, 0.5});
  EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kChannelConfig, kAudioUnitScope_Global, 0, 2.0f, 0), noErr);  // Right
  EXPECT_EQ(AudioUnitSetParameter(host.Unit(), kEnableLimiter, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
  host.Plug().IdleTick();
  host.Render(1.0);
  const AURenderCallbackStruct none{nullptr, nullptr};
  EXPECT_EQ(AudioUnitSetProperty(host.Unit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &none,
                                 sizeof none),
            noErr);
  host.RenderBlock();
  for (size_t i = 127; i < host.Left().size(); ++i)
    ASSERT_EQ(host.Left()[i], 0.0f) << "frame " << i;
  host.RenderBlock();
  for (size_t i = 0; i < host.Left().size(); ++i)
    ASSERT_EQ(host.Left()[i], 0.0f) << "next block, frame " << i;
}

TEST(Lifecycle, ChainThatCannotBeBuiltKeepsThePreviousOne)
{
  Vantorelix plug;
  Prepare(plug, 48000.0, 512, 2);
  Measure(plug);
  const LoudnessEngine* before = plug.Engine();
  plug.SetSampleRate(5.0);  // no 100 ms hop fits: the engine refuses the rate
  plug.ResetProcessing();
  EXPECT_EQ(plug.Engine(), before);
  EXPECT_EQ(plug.Chain().sampleRate, 48000.0);  // so the next reset tries again
  EXPECT_EQ(plug.History().Size(), 1u);
  EXPECT_FALSE(plug.PrepareDsp());

  plug.SetSampleRate(44100.0);
  plug.ResetProcessing();
  EXPECT_EQ(plug.Chain().sampleRate, 44100.0);
  EXPECT_EQ(plug.Engine()->momentary.hopLength, 4410);
}

TEST(Lifecycle, LatencyIsReportedOnceTheHostIsKnown)
{
  Vantorelix plug;
  plug.Settings().enableLimiter = 1;
  plug.SetSampleRate(48000.0);
  plug.ResetProcessing();
  EXPECT_EQ(plug.ChainLatency(), 127);
  EXPECT_EQ(plug.GetLatency(), 0);  // host not identified: nothing reported

  plug.IdentifyHost("com.apple.logic10", 0);
  plug.SetSampleRate(44100.0);
  plug.ResetProcessing();
  EXPECT_EQ(plug.GetLatency(), 127);

  plug.Settings().enableLimiter = 0;
  plug.SetSampleRate(48000.0);
  plug.ResetProcessing();
  EXPECT_EQ(plug.GetLatency(), 0);
}

TEST(Lifecycle, ActivationResetsOnlyForItsHostWithSyncOn)
{
  struct Case
  {
    const char* host;
    int sync;
    bool active;
    bool resets;
  };
  const Case cases[] = {
    {"WaveLab 11", 1, true, true},           {"WaveLab 11", 1, false, false},       {"WaveLab 11", 0, true, false},
    {"WaveLab Elements 11", 1, true, false}, {"com.apple.logic10", 1, true, false},
  };
  for (const Case& c : cases)
  {
    Vantorelix plug;
    plug.IdentifyHost(c.host, 0);
    plug.MarkChannelsConnected(iplug::kInput, 0, 2, true);
    Measure(plug);
    plug.Settings().sync = c.sync;
    plug.SetActive(c.active);
    EXPECT_EQ(plug.History().Size(), c.resets ? 0u : 1u) << c.host << " sync " << c.sync << " " << c.active;
  }
}

class EditorCounter : public Vantorelix
{
public:
  void DeliverValueToEditor(int paramIdx, double value, bool normalised) override
  {
    EXPECT_FALSE(IsEditorOpen());  // the values arrive before the flag is set
    EXPECT_EQ(value, GetParam(paramIdx)->GetNormalised());
    EXPECT_TRUE(normalised);
    ++delivered;
  }
  int delivered = 0;
};

TEST(Lifecycle, OpeningTheEditorSendsEveryValueThenSetsTheFlag)
{
  EditorCounter plug;
  plug.GetParam(kPreGain)->Set(4.5);
  plug.EditorOpened();
  EXPECT_EQ(plug.delivered, 189);
  EXPECT_TRUE(plug.IsEditorOpen());
  plug.EditorClosed();
  EXPECT_FALSE(plug.IsEditorOpen());
}

// Bytes held from the heap and in mapped blocks (the histories' storage is mapped).
size_t HeapInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Fifty objects made and destroyed, with measurement, histories whose clear the graph deferred,
// and a changed chain, leave the heap and the platform objects as they were.
TEST(Lifecycle, ConstructAndDestroyLeaksNothing)
{
  auto cycle = [] {
    Vantorelix plug;
    Prepare(plug, 48000.0, 256, 2);
    Block block(2, 256);
    FillNoise(block.in[0], 0.3, 7);
    for (int i = 0; i < 20; ++i)
      Process(plug, block);
    plug.History().inUse = 1;
    plug.Memory().AppendCopy(plug.History().At(0));
    plug.History().Clear();  // deferred: the points stay, marked for the graph to clear
    EXPECT_EQ(plug.History().clearPending, 1);
  };
  cycle();  // first use of the process-wide tables
  [[maybe_unused]] const size_t heap = HeapInUse();
  const long objects = platform::LiveObjectCount();
  for (int i = 0; i < 50; ++i)
    cycle();
  EXPECT_EQ(platform::LiveObjectCount(), objects);
#if !defined(__SANITIZE_ADDRESS__)
  // The allocator's per-thread caches count as in use and fill up over the first cycles, so a few
  // kilobytes may stay; a leaked list, engine or history would be megabytes. Small leaks are
  // caught by the address sanitizer's leak check at exit.
  EXPECT_LT(HeapInUse(), heap + 64 * 1024);
#endif
}

}  // namespace
