// How a render pulls its input, from a callback or an upstream unit, and what it writes to its output.

#include "tests/au-adapter/RenderFixture.h"

#include <algorithm>

namespace autest {
namespace {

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

}  // namespace
}  // namespace autest
