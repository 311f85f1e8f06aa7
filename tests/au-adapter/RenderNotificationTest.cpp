// Render notifications: their phases, what they may do to the unit that calls them, and their removal.

#include "tests/au-adapter/RenderFixture.h"

#include <algorithm>

namespace autest {
namespace {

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

}  // namespace
}  // namespace autest
