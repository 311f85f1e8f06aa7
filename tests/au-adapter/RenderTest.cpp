#include "HostedPlug.h"
#include "tests/framework/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <thread>

namespace autest {
namespace {

constexpr AudioUnitScope G = kAudioUnitScope_Global, I = kAudioUnitScope_Input, O = kAudioUnitScope_Output;

// A host render callback that fills every buffer with 1, 2, 3, ... and counts its calls; it can be
// told to fail, or to hand back fewer buffers than it is given.
struct Source
{
  int calls = 0;
  OSStatus failWith = noErr;
  UInt32 lastBus = 99;
  UInt32 handBack = 64;

  static OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
                         AudioBufferList* list)
  {
    auto* self = static_cast<Source*>(refCon);
    ++self->calls;
    self->lastBus = bus;
    if (self->failWith != noErr)
      return self->failWith;
    for (UInt32 b = 0; b < list->mNumberBuffers; ++b)
      for (UInt32 i = 0; i < frames; ++i)
        static_cast<float*>(list->mBuffers[b].mData)[i] = float(i + 1);
    list->mNumberBuffers = std::min(list->mNumberBuffers, self->handBack);
    return noErr;
  }

  void Attach(AudioUnit unit, UInt32 bus = 0)
  {
    const AURenderCallbackStruct callback{Render, this};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, I, bus, &callback, sizeof callback),
              noErr);
  }
};

// Render notifications, by phase.
struct NotifyLog
{
  std::vector<AudioUnitRenderActionFlags> flags;
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*)
  {
    static_cast<NotifyLog*>(refCon)->flags.push_back(*flags);
    return noErr;
  }
};

// A stereo unit fed by a Source, initialised.
struct StereoChain
{
  explicit StereoChain(const IPluginConfig& config = GainConfig()) : hosted(config)
  {
    hosted.SetChannels(I, 0, 2);
    hosted.SetChannels(O, 0, 2);
    source.Attach(hosted.unit);
    EXPECT_EQ(AudioUnitInitialize(hosted.unit), noErr);
  }
  Hosted hosted;
  Source source;
};

TEST(AdapterRender, CallbackInputIsPulledOncePerTimeStampAcrossOutputBuses)
{
  Hosted hosted(GainConfig("2-2.2"));  // one stereo input, two stereo outputs
  Source source;
  source.Attach(hosted.unit);
  ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
  AudioUnitSetParameter(hosted.unit, TestPlug::kGain, G, 0, 3.0f, 0);

  Buffers first(2, 64), second(2, 64);
  EXPECT_EQ(Render(hosted.unit, 0, 64, first, 0), noErr);
  EXPECT_EQ(Render(hosted.unit, 0, 64, second, 1), noErr);
  EXPECT_EQ(source.calls, 1);
  EXPECT_EQ(source.lastBus, 0u);
  // Bus 0 was the last connected bus when it rendered first, so both calls processed; once both
  // are connected only bus 1 processes.
  EXPECT_EQ(hosted.plug->mBlocks, 2);
  EXPECT_EQ(first.Channel(1)[9], 30.0f);

  EXPECT_EQ(Render(hosted.unit, 64, 64, first, 0), noErr);
  EXPECT_EQ(hosted.plug->mBlocks, 2);
  EXPECT_EQ(Render(hosted.unit, 64, 64, second, 1), noErr);
  EXPECT_EQ(hosted.plug->mBlocks, 3);
  EXPECT_EQ(source.calls, 2);

  // Bus 1 renders for both buses, into the buffers bus 0's render bound at that time stamp. Bus 0
  // rendered for fewer frames, or not at that time stamp at all, is left unwritten: its buffers,
  // guarded past their size here, keep what they held.
  std::vector<float> guarded(2 * 64, -7.0f);
  std::vector<unsigned char> bytes(AudioBufferListSize(2));
  auto* shorter = reinterpret_cast<AudioBufferList*>(bytes.data());
  shorter->mNumberBuffers = 2;
  for (UInt32 c = 0; c < 2; ++c)
    shorter->mBuffers[c] = AudioBuffer{1, 32 * sizeof(float), &guarded[c * 64]};
  AudioUnitRenderActionFlags flags = 0;
  const AudioTimeStamp stamp = SampleTime(128);
  EXPECT_EQ(AudioUnitRender(hosted.unit, &flags, &stamp, 0, 32, shorter), noErr);
  EXPECT_EQ(Render(hosted.unit, 128, 64, second, 1), noErr);
  EXPECT_EQ(Render(hosted.unit, 192, 64, second, 1), noErr);
  EXPECT_EQ(hosted.plug->mBlocks, 5);
  EXPECT_EQ(std::count(guarded.begin(), guarded.end(), -7.0f), 128);

  // Buffers the host leaves to the unit are a whole block apart, whatever each render's size.
  Buffers larger(2, 64, false), smaller(2, 32, false);
  EXPECT_EQ(Render(hosted.unit, 256, 64, larger, 0), noErr);
  EXPECT_EQ(Render(hosted.unit, 256, 32, smaller, 1), noErr);
  const float* starts[] = {larger.Channel(0), larger.Channel(1), smaller.Channel(0), smaller.Channel(1)};
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      EXPECT_TRUE(starts[b] >= starts[a] + 64 || starts[a] >= starts[b] + 64) << a << " and " << b << " overlap";
}

// A host that changes the channel count: uninitialise, new formats, initialise, render into new
// buffers after freeing the old ones. Every channel of the new list is written and nothing of the
// old configuration is touched (the address sanitizer catches a write to the freed buffers).
TEST(AdapterRender, ChannelCountChangesRebindEveryChannel)
{
  const std::pair<UInt32, UInt32> changes[] = {{2, 1}, {1, 2}, {10, 3}, {3, 10}};
  for (const auto& [from, to] : changes)
  {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " channels");
    Hosted hosted;
    Source source;
    source.Attach(hosted.unit);
    hosted.SetChannels(I, 0, from);
    hosted.SetChannels(O, 0, from);
    ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
    {
      Buffers old(from, 64);
      ASSERT_EQ(Render(hosted.unit, 0, 64, old), noErr);
    }
    ASSERT_EQ(AudioUnitUninitialize(hosted.unit), noErr);
    ASSERT_EQ(hosted.SetChannels(I, 0, to), noErr);
    ASSERT_EQ(hosted.SetChannels(O, 0, to), noErr);
    ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
    Buffers out(to, 64);
    for (UInt32 c = 0; c < to; ++c)
      std::fill_n(out.Channel(c), 64, -1.0f);
    ASSERT_EQ(Render(hosted.unit, 64, 64, out), noErr);
    for (UInt32 c = 0; c < to; ++c)
      EXPECT_EQ(out.Channel(c)[9], 10.0f) << "channel " << c;
  }
}

// After Initialize or Reset the first render pulls its input even at the time of the last one, as
// a host that starts again from 0 renders.
TEST(AdapterRender, FirstRenderAfterInitializeOrResetPulls)
{
  StereoChain chain;
  Buffers out(2, 64);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 64, out), noErr);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 64, out), noErr);
  EXPECT_EQ(chain.source.calls, 1);  // the same time again: the input is not pulled twice
  ASSERT_EQ(AudioUnitUninitialize(chain.hosted.unit), noErr);
  ASSERT_EQ(AudioUnitInitialize(chain.hosted.unit), noErr);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 64, out), noErr);
  EXPECT_EQ(chain.source.calls, 2);
  ASSERT_EQ(AudioUnitReset(chain.hosted.unit, G, 0), noErr);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 64, out), noErr);
  EXPECT_EQ(chain.source.calls, 3);
}

TEST(AdapterRender, UpstreamUnitThroughAudioUnitRender)
{
  StereoChain upstream;  // doubles its callback's ramp
  AudioUnitSetParameter(upstream.hosted.unit, TestPlug::kGain, G, 0, 2.0f, 0);
  Hosted downstream;
  const AudioUnitConnection connection{upstream.hosted.unit, 0, 0};
  ASSERT_EQ(
    AudioUnitSetProperty(downstream.unit, kAudioUnitProperty_MakeConnection, I, 0, &connection, sizeof connection),
    noErr);
  ASSERT_EQ(AudioUnitInitialize(downstream.unit), noErr);
  AudioUnitSetParameter(downstream.unit, TestPlug::kGain, G, 0, 0.5f, 0);

  Buffers out(2, 32);
  ASSERT_EQ(Render(downstream.unit, 0, 32, out), noErr);
  EXPECT_EQ(out.Channel(0)[4], 5.0f);
  EXPECT_EQ(upstream.source.calls, 1);

  // A unit cannot be its own source.
  const AudioUnitConnection loop{downstream.unit, 0, 0};
  EXPECT_EQ(AudioUnitSetProperty(downstream.unit, kAudioUnitProperty_MakeConnection, I, 0, &loop, sizeof loop),
            kAudioUnitErr_InvalidProperty);

  // The input format came from the source; disconnecting stops the pull.
  const AudioUnitConnection none{nullptr, 0, 0};
  AudioUnitSetProperty(downstream.unit, kAudioUnitProperty_MakeConnection, I, 0, &none, sizeof none);
  ASSERT_EQ(Render(downstream.unit, 32, 32, out), noErr);
  EXPECT_EQ(upstream.source.calls, 1);
  EXPECT_EQ(out.Channel(0)[4], 0.0f);
}

// A unit of its own kind that renders a constant per channel, and offers its render as a fast render
// procedure unless told not to; it can be told to hand back fewer buffers than it is given.
struct FastSource
{
  static inline int calls = 0;
  static inline void* renderedWith = nullptr;
  static inline bool offersFastProc = true;
  static inline UInt32 handBack = 64;

  static OSStatus FastRender(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                             AudioBufferList* list)
  {
    ++calls;
    renderedWith = self;
    static float data[2][512];
    for (UInt32 b = 0; b < list->mNumberBuffers; ++b)
    {
      std::fill_n(data[b], frames, float(b + 7));
      list->mBuffers[b].mData = data[b];
    }
    list->mNumberBuffers = std::min(list->mNumberBuffers, handBack);
    return noErr;
  }
  static OSStatus GetProperty(void*, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement element, void* data,
                              UInt32*)
  {
    if (id == kAudioUnitProperty_StreamFormat)
    {
      *static_cast<AudioStreamBasicDescription*>(data) = AudioStreamBasicDescription{
        48000.0, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved, 4, 1, 4, 2, 32, 0};
      return noErr;
    }
    if (id == kAudioUnitProperty_FastDispatch && element == kAudioUnitRenderSelect && offersFastProc)
    {
      *static_cast<AudioUnitRenderProc*>(data) = FastRender;
      return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
  }
  static OSStatus Open(void*, AudioComponentInstance) { return noErr; }
  static OSStatus Close(void* self)
  {
    delete static_cast<AudioComponentPlugInInterface*>(self);
    return noErr;
  }
  static AudioComponentMethod Lookup(SInt16 selector)
  {
    switch (selector)
    {
      case kAudioUnitGetPropertySelect: return reinterpret_cast<AudioComponentMethod>(GetProperty);
      case kAudioUnitRenderSelect: return reinterpret_cast<AudioComponentMethod>(FastRender);
      default: return nullptr;
    }
  }
  static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
  {
    return new AudioComponentPlugInInterface{Open, Close, Lookup, nullptr};
  }
  // The component, registered once for the whole suite.
  static AudioComponent Component()
  {
    static const AudioComponentDescription description{platform::FourCC("augn"), platform::FourCC("fast"),
                                                       platform::FourCC("ZVRQ"), 0, 0};
    static AudioComponent component = AudioComponentRegister(&description, CFSTR("FastSource"), 1, Factory);
    return component;
  }
};

TEST(AdapterRender, UpstreamUnitThroughItsFastRenderProcedure)
{
  AudioUnit source = nullptr;
  ASSERT_EQ(AudioComponentInstanceNew(FastSource::Component(), &source), noErr);

  Hosted hosted;
  const AudioUnitConnection connection{source, 0, 0};
  ASSERT_EQ(AudioUnitSetProperty(hosted.unit, kAudioUnitProperty_MakeConnection, I, 0, &connection, sizeof connection),
            noErr);
  ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
  Buffers out(2, 16);
  ASSERT_EQ(Render(hosted.unit, 0, 16, out), noErr);
  EXPECT_EQ(FastSource::calls, 1);
  EXPECT_EQ(FastSource::renderedWith, GetComponentInstanceStorage(source));
  EXPECT_EQ(out.Channel(0)[3], 7.0f);
  EXPECT_EQ(out.Channel(1)[3], 8.0f);
  AudioComponentInstanceDispose(source);
}

// A source that hands back fewer buffers than the bus has channels leaves a channel without this
// block's audio: the render is refused as for a buffer without samples, before anything is bound,
// processed or written (the channel left out would measure and pass its last block again), and the
// next render that gets every channel pulls the block again. Through each road an input takes.
TEST(AdapterRender, InputHandingBackTooFewBuffersIsRefused)
{
  enum Road { kCallback, kFastProcedure, kAudioUnitRender };
  const std::pair<Road, const char*> roads[] = {
    {kCallback, "a render callback"},
    {kFastProcedure, "an upstream unit through its fast render procedure"},
    {kAudioUnitRender, "an upstream unit through AudioUnitRender"},
  };
  for (const auto& [road, what] : roads)
  {
    SCOPED_TRACE(what);
    Source callback;
    FastSource::offersFastProc = road == kFastProcedure;
    AudioUnit upstream = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(FastSource::Component(), &upstream), noErr);
    Hosted hosted;
    ASSERT_EQ(hosted.SetChannels(I, 0, 2), noErr);
    ASSERT_EQ(hosted.SetChannels(O, 0, 2), noErr);
    const AudioUnitConnection connection{upstream, 0, 0};
    if (road == kCallback)
      callback.Attach(hosted.unit);
    else
      ASSERT_EQ(
        AudioUnitSetProperty(hosted.unit, kAudioUnitProperty_MakeConnection, I, 0, &connection, sizeof connection),
        noErr);
    ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
    const auto handBack = [&](UInt32 n) { callback.handBack = FastSource::handBack = n; };
    const float rendered = road == kCallback ? 4.0f : 8.0f;  // channel 1, frame 3
    Buffers out(2, 16);
    ASSERT_EQ(Render(hosted.unit, 0, 16, out), noErr);
    ASSERT_EQ(out.Channel(1)[3], rendered);

    handBack(1);
    std::fill_n(out.Channel(0), 16, -1.0f);
    std::fill_n(out.Channel(1), 16, -1.0f);
    EXPECT_EQ(Render(hosted.unit, 16, 16, out), kAudio_ParamError);
    EXPECT_EQ(hosted.plug->mBlocks, 1);
    EXPECT_EQ(out.Channel(0)[3], -1.0f);
    EXPECT_EQ(out.Channel(1)[3], -1.0f);

    handBack(2);
    ASSERT_EQ(Render(hosted.unit, 16, 16, out), noErr);
    EXPECT_EQ(hosted.plug->mBlocks, 2);
    EXPECT_EQ(out.Channel(1)[3], rendered);
    AudioComponentInstanceDispose(upstream);
  }
  FastSource::offersFastProc = true;
  FastSource::handBack = 64;
}

TEST(AdapterRender, NotificationsAndFailures)
{
  StereoChain chain;
  NotifyLog log;
  AudioUnitAddRenderNotify(chain.hosted.unit, NotifyLog::Proc, &log);
  Buffers out(2, 512);

  ASSERT_EQ(Render(chain.hosted.unit, 0, 512, out), noErr);
  EXPECT_EQ(log.flags, (std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender,
                                                                kAudioUnitRenderAction_PostRender}));

  // Refused before anything is called: too many frames, or no valid sample time.
  log.flags.clear();
  EXPECT_EQ(Render(chain.hosted.unit, 512, 513, out), kAudioUnitErr_InvalidPropertyValue);
  AudioTimeStamp invalid = SampleTime(512);
  invalid.mFlags = 0;
  AudioUnitRenderActionFlags flags = 0;
  EXPECT_EQ(AudioUnitRender(chain.hosted.unit, &flags, &invalid, 0, 16, out.List()),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_TRUE(log.flags.empty());
  EXPECT_EQ(chain.source.calls, 1);

  // A failing source ends the call after the pre-render notification; the pull is repeated.
  chain.source.failWith = -1234;
  EXPECT_EQ(Render(chain.hosted.unit, 512, 16, out), -1234);
  EXPECT_EQ(log.flags, (std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender}));
  chain.source.failWith = noErr;
  EXPECT_EQ(Render(chain.hosted.unit, 512, 16, out), noErr);
  EXPECT_EQ(chain.source.calls, 3);

  AudioUnitRemoveRenderNotify(chain.hosted.unit, NotifyLog::Proc, &log);
  log.flags.clear();
  EXPECT_EQ(Render(chain.hosted.unit, 528, 16, out), noErr);
  EXPECT_TRUE(log.flags.empty());

  // No procedure is no notification: refused, and the renders go on without it.
  EXPECT_EQ(AudioUnitAddRenderNotify(chain.hosted.unit, nullptr, &log), kAudio_ParamError);
  EXPECT_EQ(Render(chain.hosted.unit, 544, 16, out), noErr);
}

// Two units, each the other's source: a render entered again while it runs is refused rather than
// pulling round the loop without end, the failed pull leaves both units free to render, and once
// the loop is broken the first renders through the second as any chain does.
TEST(AdapterRender, UnitsConnectedInALoopRefuseTheRenderInsteadOfRecursing)
{
  Hosted a, b;
  for (Hosted* unit : {&a, &b})
  {
    ASSERT_EQ(unit->SetChannels(I, 0, 2), noErr);
    ASSERT_EQ(unit->SetChannels(O, 0, 2), noErr);
  }
  const AudioUnitConnection fromB{b.unit, 0, 0}, fromA{a.unit, 0, 0};
  ASSERT_EQ(AudioUnitSetProperty(a.unit, kAudioUnitProperty_MakeConnection, I, 0, &fromB, sizeof fromB), noErr);
  ASSERT_EQ(AudioUnitSetProperty(b.unit, kAudioUnitProperty_MakeConnection, I, 0, &fromA, sizeof fromA), noErr);
  ASSERT_EQ(AudioUnitInitialize(a.unit), noErr);
  ASSERT_EQ(AudioUnitInitialize(b.unit), noErr);
  Buffers out(2, 16);
  EXPECT_EQ(Render(a.unit, 0, 16, out), kAudioUnitErr_CannotDoInCurrentContext);
  EXPECT_EQ(Render(b.unit, 0, 16, out), kAudioUnitErr_CannotDoInCurrentContext);
  EXPECT_EQ(a.plug->mBlocks + b.plug->mBlocks, 0);

  Source source;
  source.Attach(b.unit);
  ASSERT_EQ(Render(a.unit, 16, 16, out), noErr);
  EXPECT_EQ(out.Channel(1)[3], 4.0f);
  EXPECT_EQ(source.calls, 1);
}

// A render notification that renders a unit: its own is refused, as a render entered again while it
// runs, and the render that notified goes on; another unit renders as it would from the host.
struct RenderFromNotification
{
  AudioUnit target = nullptr;
  std::vector<OSStatus> statuses;
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                       UInt32 frames, AudioBufferList* buffers)
  {
    auto* self = static_cast<RenderFromNotification*>(refCon);
    if (*flags & kAudioUnitRenderAction_PreRender)
    {
      AudioUnitRenderActionFlags again = 0;
      self->statuses.push_back(AudioUnitRender(self->target, &again, timeStamp, bus, frames, buffers));
    }
    return noErr;
  }
};

TEST(AdapterRender, NotificationRenderingItsOwnUnitIsRefused)
{
  StereoChain chain, other;
  const std::pair<AudioUnit, OSStatus> targets[] = {{chain.hosted.unit, kAudioUnitErr_CannotDoInCurrentContext},
                                                    {other.hosted.unit, noErr}};
  Buffers out(2, 16);
  double sampleTime = 0.0;
  for (const auto& [target, status] : targets)
  {
    SCOPED_TRACE(target == chain.hosted.unit ? "its own unit" : "another unit");
    RenderFromNotification notification{target, {}};
    ASSERT_EQ(AudioUnitAddRenderNotify(chain.hosted.unit, RenderFromNotification::Proc, &notification), noErr);
    EXPECT_EQ(Render(chain.hosted.unit, sampleTime, 16, out), noErr);
    EXPECT_EQ(notification.statuses, std::vector<OSStatus>{status});
    EXPECT_EQ(out.Channel(1)[3], 4.0f);
    ASSERT_EQ(AudioUnitRemoveRenderNotify(chain.hosted.unit, RenderFromNotification::Proc, &notification), noErr);
    sampleTime += 16.0;
  }
  EXPECT_EQ(chain.hosted.plug->mBlocks, 2);
  EXPECT_EQ(chain.source.calls, 2);
  EXPECT_EQ(other.hosted.plug->mBlocks, 1);
}

// A render notification that uninitialises its own unit: the render it came from cannot be waited
// for, so Uninitialize returns at once, the render goes on whole, and the next is refused.
TEST(AdapterRender, NotificationMayUninitializeItsOwnUnit)
{
  StereoChain chain;
  constexpr AURenderCallback uninitialize = [](void* unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                                               UInt32, UInt32, AudioBufferList*) {
    return *flags & kAudioUnitRenderAction_PreRender ? AudioUnitUninitialize(static_cast<AudioUnit>(unit))
                                                     : OSStatus(noErr);
  };
  ASSERT_EQ(AudioUnitAddRenderNotify(chain.hosted.unit, uninitialize, chain.hosted.unit), noErr);
  Buffers out(2, 16);
  EXPECT_EQ(Render(chain.hosted.unit, 0, 16, out), noErr);
  EXPECT_EQ(out.Channel(1)[3], 4.0f);
  EXPECT_EQ(Render(chain.hosted.unit, 16, 16, out), kAudioUnitErr_Uninitialized);
  EXPECT_EQ(chain.hosted.plug->mBlocks, 1);
}

// Clients that share notification procedures, told apart by their refCon: removing one pair stops
// exactly that pair, whatever else shares its procedure or its client.
struct NotifyClient
{
  int calls[2] = {0, 0};  // pre-render notifications through each procedure
  template <int kProc>
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*)
  {
    if (*flags & kAudioUnitRenderAction_PreRender)
      ++static_cast<NotifyClient*>(refCon)->calls[kProc];
    return noErr;
  }
};

TEST(AdapterRender, RemovingANotificationStopsOnlyThatProcedureAndClient)
{
  struct Pair
  {
    int proc, client;
    bool operator==(const Pair&) const = default;
  };
  struct Case
  {
    const char* what;
    std::vector<Pair> registered;
    Pair removed;
  };
  const Case cases[] = {
    {"one procedure, the second client leaves", {{0, 0}, {0, 1}}, {0, 1}},
    {"one procedure, the first client leaves", {{0, 0}, {0, 1}}, {0, 0}},
    {"one client, the second procedure leaves", {{0, 0}, {1, 0}}, {1, 0}},
    {"two of each, one pair leaves", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {1, 0}},
    {"a pair never registered", {{0, 0}, {1, 1}}, {0, 1}},
  };
  constexpr AURenderCallback procs[] = {NotifyClient::Proc<0>, NotifyClient::Proc<1>};
  constexpr int kRenders = 3;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StereoChain chain;
    NotifyClient clients[2];
    for (const Pair& pair : c.registered)
      ASSERT_EQ(AudioUnitAddRenderNotify(chain.hosted.unit, procs[pair.proc], &clients[pair.client]), noErr);
    ASSERT_EQ(AudioUnitRemoveRenderNotify(chain.hosted.unit, procs[c.removed.proc], &clients[c.removed.client]), noErr);
    Buffers out(2, 16);
    for (int i = 0; i < kRenders; ++i)
      ASSERT_EQ(Render(chain.hosted.unit, 16.0 * i, 16, out), noErr);
    for (const Pair& pair : {Pair{0, 0}, Pair{0, 1}, Pair{1, 0}, Pair{1, 1}})
    {
      const bool kept = pair != c.removed &&
                        std::find(c.registered.begin(), c.registered.end(), pair) != c.registered.end();
      EXPECT_EQ(clients[pair.client].calls[pair.proc], kept ? kRenders : 0)
        << "procedure " << pair.proc << ", client " << pair.client;
    }
  }
}

TEST(AdapterRender, MissingOutputBuffersComeFromScratch)
{
  StereoChain chain;
  Buffers out(2, 16, false);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 16, out), noErr);
  ASSERT_NE(out.Channel(1), nullptr);
  EXPECT_EQ(out.Channel(1)[15], 16.0f);
}

TEST(AdapterRender, BypassCopiesAndKeepsEditorMidiQueued)
{
  StereoChain chain;
  AudioUnitSetParameter(chain.hosted.unit, TestPlug::kGain, G, 0, 2.0f, 0);
  const UInt32 on = 1, off = 0;
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_BypassEffect, G, 0, &on, sizeof on);
  chain.hosted.plug->QueueMidiMsgFromUI(IMidiMsg{0, 0x90, 60, 100});
  Buffers out(2, 16);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 16, out), noErr);
  EXPECT_EQ(chain.hosted.plug->mBlocks, 0);
  EXPECT_TRUE(chain.hosted.plug->mMidiIn.empty());
  EXPECT_EQ(out.Channel(0)[5], 6.0f);

  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_BypassEffect, G, 0, &off, sizeof off);
  ASSERT_EQ(Render(chain.hosted.unit, 16, 16, out), noErr);
  EXPECT_EQ(chain.hosted.plug->mBlocks, 1);
  ASSERT_EQ(chain.hosted.plug->mMidiIn.size(), 1u);
  EXPECT_EQ(chain.hosted.plug->mMidiIn[0].mData1, 60);
  EXPECT_EQ(out.Channel(0)[5], 12.0f);
}

TEST(AdapterRender, MidiEffectProcessesEveryCallWithoutPulling)
{
  IPluginConfig config = GainConfig("1-1");
  config.plugType = 2;
  Hosted hosted(config);
  Source source;
  source.Attach(hosted.unit);
  ASSERT_EQ(AudioUnitInitialize(hosted.unit), noErr);
  Buffers out(1, 16);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(Render(hosted.unit, 0, 16, out), noErr);
  EXPECT_EQ(hosted.plug->mBlocks, 3);
  EXPECT_EQ(source.calls, 0);
}

struct Transport
{
  static OSStatus Beat(void*, Float64* beat, Float64* tempo)
  {
    *beat = 8.5;
    *tempo = 96.0;
    return noErr;
  }
  static OSStatus State(void*, Boolean* playing, Boolean*, Float64* sample, Boolean* cycling, Float64* cycleStart,
                        Float64* cycleEnd)
  {
    *playing = true;
    *sample = 4096.0;
    *cycling = false;
    *cycleStart = 0.0;  // not above 0: unknown
    *cycleEnd = 16.0;
    return noErr;
  }
  static OSStatus Musical(void*, UInt32*, Float32* numerator, UInt32* denominator, Float64* downBeat)
  {
    *numerator = 7.9f;
    *denominator = 8;
    *downBeat = 8.0;
    return noErr;
  }
};

TEST(AdapterRender, TransportFromTheHostOrUnknown)
{
  StereoChain chain;
  Buffers out(2, 16);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 16, out), noErr);
  const ITransportInfo none = chain.hosted.plug->mLastTransport;
  EXPECT_EQ(none.mTempo, -1.0);  // no transport callbacks: tempo unknown
  EXPECT_EQ(none.mSamplePos, -1.0);
  EXPECT_FALSE(none.mTransportIsRunning);
  EXPECT_EQ(none.mNumerator, 4);

  // The transport state alone gives the default tempo, so that its play flag counts.
  const HostCallbackInfo stateOnly{nullptr, nullptr, nullptr, Transport::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &stateOnly, sizeof stateOnly);
  ASSERT_EQ(Render(chain.hosted.unit, 16, 16, out), noErr);
  EXPECT_EQ(chain.hosted.plug->mLastTransport.mTempo, 120.0);
  EXPECT_TRUE(chain.hosted.plug->mLastTransport.mTransportIsRunning);
  EXPECT_EQ(chain.hosted.plug->mLastTransport.mPPQPos, -1.0);

  const HostCallbackInfo callbacks{nullptr, Transport::Beat, Transport::Musical, Transport::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &callbacks, sizeof callbacks);
  ASSERT_EQ(Render(chain.hosted.unit, 32, 16, out), noErr);
  const ITransportInfo host = chain.hosted.plug->mLastTransport;
  EXPECT_EQ(host.mTempo, 96.0);
  EXPECT_EQ(host.mPPQPos, 8.5);
  EXPECT_EQ(host.mSamplePos, 4096.0);
  EXPECT_EQ(host.mCycleStart, -1.0);
  EXPECT_EQ(host.mCycleEnd, 16.0);
  EXPECT_EQ(host.mLastBar, 8.0);
  EXPECT_EQ(host.mNumerator, 7);
  EXPECT_EQ(host.mDenominator, 8);
  EXPECT_TRUE(host.mTransportIsRunning);
}

// A host whose transport tells what it was given, through its user data.
struct HostTimeline
{
  Float64 sample = 0.0;
  Float32 numerator = 4.0f;
  UInt32 denominator = 4;

  static OSStatus State(void* self, Boolean* playing, Boolean*, Float64* sample, Boolean* cycling, Float64*, Float64*)
  {
    *playing = true;
    *cycling = false;
    *sample = static_cast<HostTimeline*>(self)->sample;
    return noErr;
  }
  static OSStatus Musical(void* self, UInt32*, Float32* numerator, UInt32* denominator, Float64*)
  {
    *numerator = static_cast<HostTimeline*>(self)->numerator;
    *denominator = static_cast<HostTimeline*>(self)->denominator;
    return noErr;
  }
};

// What a host tells of its time line is taken only where it is a position a double counts exactly
// and a time signature of sane whole numbers; anything else is no position, and leaves 4/4. The
// sanitizer build checks that no value is converted out of range on the way.
TEST(AdapterRender, ImpossibleTransportValuesAreNotTaken)
{
  constexpr double kInf = std::numeric_limits<double>::infinity(), kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kExact = 9007199254740992.0;  // 2^53
  struct Position
  {
    Float64 told, taken;
  };
  const Position positions[] = {{0.0, -1.0},  {1e18, -1.0},     {kInf, -1.0},     {-kInf, -1.0},       {kNaN, -1.0},
                                {-1.0, -1.0}, {4096.0, 4096.0}, {kExact, kExact}, {kExact + 2.0, -1.0}};
  struct Signature
  {
    Float32 numerator;
    UInt32 denominator;
    int takenNumerator, takenDenominator;
  };
  const Signature signatures[] = {
    {7.9f, 8, 7, 8},        {1.0f, 1, 1, 1},        {64.5f, 64, 64, 64}, {1e10f, 4, 4, 4},
    {float(kInf), 8, 4, 4}, {float(kNaN), 8, 4, 4}, {0.5f, 8, 4, 4},     {-3.0f, 8, 4, 4},
    {65.0f, 8, 4, 4},       {3.0f, 0, 4, 4},        {3.0f, 65, 4, 4},    {3.0f, 0xFFFFFFFF, 4, 4},
  };
  StereoChain chain;
  HostTimeline timeline;
  const HostCallbackInfo callbacks{&timeline, nullptr, HostTimeline::Musical, HostTimeline::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &callbacks, sizeof callbacks);
  Buffers out(2, 16);
  double sampleTime = 0.0;
  for (const Position& position : positions)
    for (const Signature& signature : signatures)
    {
      SCOPED_TRACE(testing::Message() << "position " << position.told << ", time signature " << signature.numerator
                                      << "/" << signature.denominator);
      timeline = HostTimeline{position.told, signature.numerator, signature.denominator};
      ASSERT_EQ(Render(chain.hosted.unit, sampleTime, 16, out), noErr);
      sampleTime += 16.0;
      const ITransportInfo& taken = chain.hosted.plug->mLastTransport;
      EXPECT_EQ(taken.mSamplePos, position.taken);
      EXPECT_EQ(taken.mNumerator, signature.takenNumerator);
      EXPECT_EQ(taken.mDenominator, signature.takenDenominator);
    }
}

// Renders blocks of 64 frames on this thread while another runs `change`; returns the sample time
// of the block after the last. `damaged`, when given, counts the blocks that did not pass the
// source's ramp through unchanged, as a unit at its first gain does.
double RenderWhile(StereoChain& chain, const std::function<void()>& change, int* damaged = nullptr)
{
  std::atomic<bool> done{false};
  std::thread changer([&] {
    change();
    done = true;
  });
  Buffers out(2, 64);
  double sampleTime = 0.0;
  for (; !done; sampleTime += 64.0)
  {
    if (Render(chain.hosted.unit, sampleTime, 64, out) != noErr)
    {
      ADD_FAILURE() << "render at " << sampleTime;
      break;
    }
    for (UInt32 i = 0; damaged && i < 64; ++i)
      if (out.Channel(0)[i] != float(i + 1) || out.Channel(1)[i] != float(i + 1))
      {
        ++*damaged;
        break;
      }
  }
  changer.join();
  return sampleTime;
}

// Format and connection changes while a render runs: the render takes the new input set at its
// next call, so neither thread writes what the other reads; an input no longer fed reads silence.
TEST(AdapterRender, InputChangesDuringRendering)
{
  StereoChain chain;
  const double sampleTime = RenderWhile(chain, [&] {
    for (int i = 0; i < 100; ++i)
    {
      chain.hosted.SetChannels(I, 0, 2);
      chain.source.Attach(chain.hosted.unit);
    }
  });
  Buffers out(2, 64);
  ASSERT_EQ(Render(chain.hosted.unit, sampleTime, 64, out), noErr);
  EXPECT_EQ(out.Channel(1)[9], 10.0f);

  const AURenderCallbackStruct none{nullptr, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_SetRenderCallback, I, 0, &none, sizeof none);
  ASSERT_EQ(Render(chain.hosted.unit, sampleTime + 64.0, 64, out), noErr);
  EXPECT_EQ(out.Channel(0)[9], 0.0f);
  EXPECT_EQ(out.Channel(1)[9], 0.0f);
}

// A host adds and removes render notifications on its main thread while its audio thread renders
// (a metering tap, say): the render takes the new list at its next call, so neither thread
// writes what the other reads.
TEST(AdapterRender, NotificationsChangedDuringRendering)
{
  StereoChain chain;
  constexpr AURenderCallback tap = [](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                      AudioBufferList*) { return OSStatus(noErr); };
  RenderWhile(chain, [&] {
    for (int round = 0; round < 50; ++round)
    {
      for (int i = 0; i < 64; ++i)
        AudioUnitAddRenderNotify(chain.hosted.unit, tap, nullptr);
      for (int i = 0; i < 64; ++i)
        AudioUnitRemoveRenderNotify(chain.hosted.unit, tap, nullptr);
    }
  });
}

// Two clients of a host, each with its own data, add and remove their render notifications on
// threads of their own, with the unit rendering and without: every change is taken whole, and the
// list holds at the end just the one notification each client left in it. The clients start
// together and each holds several at a time, so that their changes meet and the list grows.
TEST(AdapterRender, NotificationsChangedByTwoClientsAtOnce)
{
  for (const bool rendering : {false, true})
  {
    SCOPED_TRACE(rendering ? "while rendering" : "without rendering");
    StereoChain chain;
    NotifyLog clients[2];
    std::atomic<int> ready{0};
    const auto changeOwn = [&](NotifyLog& client) {
      for (++ready; ready < 2;)
        std::this_thread::yield();
      for (int round = 0; round < 20000; ++round)
      {
        for (int i = 0; i < 4; ++i)
          AudioUnitAddRenderNotify(chain.hosted.unit, NotifyLog::Proc, &client);
        for (int i = 0; i < 4; ++i)
          AudioUnitRemoveRenderNotify(chain.hosted.unit, NotifyLog::Proc, &client);
      }
      AudioUnitAddRenderNotify(chain.hosted.unit, NotifyLog::Proc, &client);
    };
    const auto bothClients = [&] {
      std::thread second([&] { changeOwn(clients[1]); });
      changeOwn(clients[0]);
      second.join();
    };
    double sampleTime = 0.0;
    if (rendering)
      sampleTime = RenderWhile(chain, bothClients);
    else
      bothClients();
    for (NotifyLog& client : clients)
      client.flags.clear();
    Buffers out(2, 64);
    ASSERT_EQ(Render(chain.hosted.unit, sampleTime, 64, out), noErr);
    for (const NotifyLog& client : clients)
      EXPECT_EQ(client.flags, (std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender,
                                                                       kAudioUnitRenderAction_PostRender}));
  }
}

// A host that uninitialises the unit while its audio thread renders breaks the rules, and the unit
// must come through it: here its main thread uninitialises the unit, gives it another channel
// count and initialises it again, over and over. Each render either runs whole, passing its input
// through, or is refused as an uninitialised unit's is; none meets an input set, a channel or a
// buffer that the change reworks under it (ThreadSanitizer runs this suite).
TEST(AdapterRender, UninitializeDuringRendering)
{
  StereoChain chain;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    Buffers out(2, 64);
    for (double sampleTime = 0.0; !done; sampleTime += 64.0)
    {
      const OSStatus status = Render(chain.hosted.unit, sampleTime, 64, out);
      if (status == kAudioUnitErr_Uninitialized)
        continue;
      if (status != noErr || out.Channel(0)[9] != 10.0f)
      {
        ADD_FAILURE() << "render at " << sampleTime << ": status " << status << ", " << out.Channel(0)[9];
        break;
      }
    }
  });
  for (int i = 0; i < 2000; ++i)
  {
    const UInt32 channels = 1 + i % 2;
    EXPECT_EQ(AudioUnitUninitialize(chain.hosted.unit), noErr);
    EXPECT_EQ(chain.hosted.SetChannels(I, 0, channels), noErr);
    EXPECT_EQ(chain.hosted.SetChannels(O, 0, channels), noErr);
    EXPECT_EQ(AudioUnitInitialize(chain.hosted.unit), noErr);
  }
  done = true;
  audio.join();
}

// A host's client whose procedures expect its own data: one called with another's data counts as
// misdirected.
std::atomic<int> gMisdirected{0};
template <int kClient>
struct HostClient
{
  static inline int data = kClient;
  static void Check(void* given)
  {
    if (given != &data)
      ++gMisdirected;
  }
  static OSStatus Beat(void* given, Float64* beat, Float64* tempo)
  {
    Check(given);
    *beat = 0.0;
    *tempo = 120.0;
    return noErr;
  }
  static OSStatus Midi(void* given, const AudioTimeStamp*, UInt32, const MIDIPacketList*)
  {
    Check(given);
    return noErr;
  }
  static constexpr HostCallbackInfo kCallbacks{&data, Beat, nullptr, nullptr, nullptr};
  static constexpr AUMIDIOutputCallbackStruct kMidiOutput{Midi, &data};
};

template <class T>
void Set(StereoChain& chain, AudioUnitPropertyID id, const T& value)
{
  AudioUnitSetProperty(chain.hosted.unit, id, G, 0, &value, sizeof value);
}

// Calls a host makes on a control thread, many times over, while its audio thread renders: every
// block still passes its input through whole, each procedure of the host is called with its own
// data, and neither thread writes what the other is reading (ThreadSanitizer runs this suite).
struct ControlCall
{
  const char* name;
  std::function<void(StereoChain&, int)> call;
};

TEST(AdapterRender, ControlCallsDuringRendering)
{
  const uint8_t sysex[] = {0xF0, 0x7D, 0xF7};
  const ControlCall calls[] = {
    {"the slice size sent again",
     [](StereoChain& chain, int) { Set(chain, kAudioUnitProperty_MaximumFramesPerSlice, UInt32(512)); }},
    {"bypass switched", [](StereoChain& chain, int i) { Set(chain, kAudioUnitProperty_BypassEffect, UInt32(i & 1)); }},
    {"offline rendering switched",
     [](StereoChain& chain, int i) { Set(chain, kAudioUnitProperty_OfflineRender, UInt32(i & 1)); }},
    {"reset", [](StereoChain& chain, int) { AudioUnitReset(chain.hosted.unit, G, 0); }},
    {"the transport procedures replaced",
     [](StereoChain& chain, int i) {
       Set(chain, kAudioUnitProperty_HostCallbacks, i & 1 ? HostClient<1>::kCallbacks : HostClient<2>::kCallbacks);
     }},
    {"the MIDI output replaced while the editor sends",
     [&](StereoChain& chain, int i) {
       chain.hosted.plug->QueueSysexMsgFromUI(SysExView{0, int(sizeof sysex), sysex});
       Set(chain, kAudioUnitProperty_MIDIOutputCallback,
           i & 1 ? HostClient<1>::kMidiOutput : HostClient<2>::kMidiOutput);
     }},
  };
  for (const ControlCall& row : calls)
  {
    SCOPED_TRACE(row.name);
    StereoChain chain;
    gMisdirected = 0;
    int damaged = 0;
    RenderWhile(
      chain,
      [&] {
        for (int i = 0; i < 5000; ++i)
          row.call(chain, i);
      },
      &damaged);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(gMisdirected, 0);
  }
}

// A host sets parameters from its main thread (its generic editor) while its audio thread
// schedules others and renders (automation). Neither overwrites the values the other queues for
// the editor, and the idle tick, here the draining on the main thread, hears each in turn.
TEST(AdapterRender, ParametersSetWhileOthersAreScheduledAllReachTheEditor)
{
  StereoChain chain;
  TestPlug& plug = *chain.hosted.plug;
  plug.mRecordChanges = false;
  // Fewer scheduled values than a ring holds, so that none is dropped however late the draining.
  constexpr int kBlocks = 400;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    Buffers out(2, 64);
    for (int block = 0; block < kBlocks; ++block)
    {
      const AudioUnitParameterEvent event = Immediate(TestPlug::kGain, float(block % 4));
      EXPECT_EQ(AudioUnitScheduleParameters(chain.hosted.unit, &event, 1), noErr);
      EXPECT_EQ(Render(chain.hosted.unit, 64.0 * block, 64, out), noErr);
    }
    done = true;
  });

  std::map<int, std::vector<double>> heard, sent;
  const auto drain = [&] {
    ParamTuple tuple;
    while (plug.PopEditorValue(tuple))
      heard[tuple.idx].push_back(tuple.value);
  };
  for (int i = 0; i < 1000 || !done; ++i)
  {
    const float level = float(i % 21 - 10);
    AudioUnitSetParameter(chain.hosted.unit, TestPlug::kLevel, G, 0, level, 0);
    sent[TestPlug::kLevel].push_back(level);
    if (i % 100 == 99)
      drain();
  }
  audio.join();
  drain();
  for (int block = 0; block < kBlocks; ++block)
    sent[TestPlug::kGain].push_back(block % 4);
  EXPECT_EQ(heard, sent);
  EXPECT_EQ(plug.GetParam(TestPlug::kGain)->Value(), (kBlocks - 1) % 4);
}

TEST(AdapterRender, ThousandRendersAllocateNothing)
{
  StereoChain chain;
  NotifyLog log;
  log.flags.reserve(4000);
  AudioUnitAddRenderNotify(chain.hosted.unit, NotifyLog::Proc, &log);
  const HostCallbackInfo callbacks{nullptr, Transport::Beat, Transport::Musical, Transport::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &callbacks, sizeof callbacks);
  const AUMIDIOutputCallbackStruct midiOut{
    [](void*, const AudioTimeStamp*, UInt32, const MIDIPacketList*) { return OSStatus(noErr); }, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_MIDIOutputCallback, G, 0, &midiOut, sizeof midiOut);
  Buffers out(2, 512);
  const uint8_t sysex[300] = {0xF0};

  const uint64_t before = testing_support::AllocationCount();
  for (int i = 0; i < 1000; ++i)
  {
    if (i % 100 == 0)
      chain.hosted.plug->QueueSysexMsgFromUI(SysExView{0, int(sizeof sysex), sysex});
    Render(chain.hosted.unit, 512.0 * i, 512, out);
  }
  EXPECT_EQ(testing_support::AllocationCount(), before);
  EXPECT_EQ(chain.hosted.plug->mBlocks, 1000);
}

// A latency the plug-in stores while the host renders (here from a render notification, as from a
// scheduled parameter) reaches the listeners on the next idle tick, never on the audio thread:
// the render allocates nothing, and a host changing its listeners and the output format on its
// own thread meanwhile races with nothing.
struct LatencyReport
{
  Hosted* hosted = nullptr;
  int samples = 0;
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*)
  {
    auto* self = static_cast<LatencyReport*>(refCon);
    self->hosted->plug->StoreLatency(++self->samples % 1000);
    return noErr;
  }
  static void Heard(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
  {
    ++*static_cast<std::atomic<int>*>(refCon);
  }
};

TEST(AdapterRender, LatencyStoredWhileRenderingIsToldOnTheIdleTick)
{
  StereoChain chain;
  LatencyReport report{&chain.hosted};
  AudioUnitAddRenderNotify(chain.hosted.unit, LatencyReport::Proc, &report);
  std::atomic<int> heard{0};
  AudioUnitAddPropertyListener(chain.hosted.unit, kAudioUnitProperty_Latency, LatencyReport::Heard, &heard);
  Buffers out(2, 64);

  const uint64_t before = testing_support::AllocationCount();
  ASSERT_EQ(Render(chain.hosted.unit, 0.0, 64, out), noErr);
  EXPECT_EQ(testing_support::AllocationCount(), before);
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(chain.hosted.plug->GetLatency(), 2);  // stored at once (both notifications), told later
  chain.hosted.plug->IdleTimerFired();
  EXPECT_EQ(heard, 1);
  chain.hosted.plug->IdleTimerFired();
  EXPECT_EQ(heard, 1);
  chain.hosted.plug->StoreLatency(7);  // off the audio thread: told at once
  EXPECT_EQ(heard, 2);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (double sampleTime = 64.0; !done; sampleTime += 64.0)
      Render(chain.hosted.unit, sampleTime, 64, out);
  });
  for (int i = 0; i < 200; ++i)
  {
    AudioUnitRemovePropertyListenerWithUserData(chain.hosted.unit, kAudioUnitProperty_Latency, LatencyReport::Heard,
                                                &heard);
    chain.hosted.SetChannels(O, 0, 2);
    AudioUnitAddPropertyListener(chain.hosted.unit, kAudioUnitProperty_Latency, LatencyReport::Heard, &heard);
    chain.hosted.plug->IdleTimerFired();
  }
  done = true;
  audio.join();
  const int told = heard;
  ASSERT_EQ(Render(chain.hosted.unit, 1e9, 64, out), noErr);
  chain.hosted.plug->IdleTimerFired();
  EXPECT_EQ(heard, told + 1);
}

}  // namespace
}  // namespace autest
