// What the audio thread never does while it renders: allocate, or tell a listener.

#include "tests/au-adapter/RenderFixture.h"
#include "tests/framework/AllocationCounter.h"

#include <atomic>
#include <thread>

namespace autest {
namespace {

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
