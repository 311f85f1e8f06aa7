// A host that changes the unit on other threads while its audio thread renders.

#include "tests/au-adapter/RenderFixture.h"

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace autest {
namespace {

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

}  // namespace
}  // namespace autest
