// Settings the host schedules on its audio thread (automation, a parameter with each block) while
// the main thread runs the idle tick, restores states, builds the editor and takes the graph's own
// buttons: what the main thread reads of the settings the audio thread stores, or stores of them
// itself, it reads and stores under the plug-in mutex; the editor's geometry and controls, and
// engine set-ups even while a state is restored, the audio thread leaves to the idle tick.
// ThreadSanitizer runs this suite.

#include "tests/layout/EditorFixture.h"
#include "tests/product/ProductFixture.h"

#include "meter-ui/IGraphControl.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace layout_test;

namespace {

// An editor on a plug-in whose automatic update check stays off.
class AutomatedEditor : public MeterEditor
{
public:
  AutomatedEditor()
  {
    Settings().updateCheck = 0;
    product_test::Prepare(*this, 48000.0, 480, 2);
  }

  // The host's scheduling of one value on the audio thread, as before its render: on the thread
  // that renders, which this one becomes.
  void Schedule(int paramIdx, float value)
  {
    TakeRenderThread();
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = AudioUnitParameterID(paramIdx);
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate = {0, value};
    ScheduleParameters(&event, 1);
  }

  // A press on one of the graph's own buttons, as the graph hands it to the plug-in.
  void PressGraph(int command)
  {
    for (int i = 0; i < ui->NControls(); ++i)
      if (auto* graph = dynamic_cast<IGraphControl*>(ui->GetControl(i)))
      {
        graph->mCommand = command;
        ParameterChanged(kActionGraph, iplug::kEditor, -1);
        return;
      }
  }
};

// A parameter the host automates, and the values it goes through in turn.
struct Lane
{
  int param;
  std::vector<float> values;
};

// The audio thread while it lives: before each block one lane takes its next value, in turn.
class AudioThread
{
public:
  AudioThread(AutomatedEditor& plug, const std::vector<Lane>& lanes)
  : mThread([this, &plug, lanes] {
      product_test::Block block(2, 480, 0.1);
      for (size_t n = 0; !mStop; ++n)
      {
        const Lane& lane = lanes[n % lanes.size()];
        plug.Schedule(lane.param, lane.values[n / lanes.size() % lane.values.size()]);
        product_test::Process(plug, block);
      }
    })
  {
  }
  ~AudioThread()
  {
    mStop = true;
    mThread.join();
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

private:
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

struct Scenario
{
  const char* name;
  std::vector<Lane> lanes;
  // The main thread's share, once a round.
  std::function<void(AutomatedEditor&, int round)> main;
};

TEST(ScheduledSettings, MainThreadWorkWhileTheAudioThreadStoresSettings)
{
  ByteChunk state;
  ASSERT_TRUE(Vantorelix().WriteState(state));
  const Scenario scenarios[] = {
    {"the idle tick, with engine settings and the output switch automated",
     {{kGate_mode, {0, 1, 2}}, {kSL_IntWindow, {2000, 3000}}, {kWriteAutomationData, {0, 1}}},
     [](AutomatedEditor& plug, int) { plug.IdleTick(); }},
    {"the editor opened and closed, with what its read-outs show automated",
     {{kUnitMode, {0, 1}}, {kRefOffset, {0, 2, 4}}, {kTruePeak_mode, {0, 1}}, {kLRange_mode, {0, 1, 2}}},
     [](AutomatedEditor& plug, int round) {
       if (round % 25 == 0)
       {
         plug.CloseWindow();
         plug.OpenAsStored();
       }
       plug.IdleTick();
     }},
    {"the editor resized on the idle tick, with the layout automated",
     {{kGuiLayout, {0, 1}}},
     [](AutomatedEditor& plug, int round) {
       if (round == 0)
         plug.OpenAsStored();
       plug.IdleTick();
     }},
    {"a state restored now and then, with engine settings automated",
     {{kGate_mode, {0, 1, 2}}, {kWFilterMode, {0, 1}}, {kML_IntWindow, {400, 800}}},
     [&state](AutomatedEditor& plug, int round) {
       if (round % 10 == 0)  // each restore lasts many blocks
         plug.ReadState(state, 0);
       plug.IdleTick();
     }},
    {"the first editor built, with the graph settings automated",
     {{kGraphTimescale, {0, 4, 8}}, {kGraphIL, {0, 1}}, {kGraphScroll, {0, 1}}},
     [](AutomatedEditor& plug, int round) {
       if (round == 10)  // the audio thread is well under way
         plug.OpenAsStored();
       plug.IdleTick();
     }},
    {"the graph's own buttons pressed, with the graph settings automated",
     {{kGraphTimescale, {0, 4, 8}}, {kGraphScroll, {0, 1}}},
     [](AutomatedEditor& plug, int round) {
       if (round == 0)
         plug.OpenAsStored();
       plug.PressGraph(round % 2 ? IGraphControl::kLongerTimescale : IGraphControl::kViewMoved);
       plug.IdleTick();
     }},
    {"the graph's range buttons pressed, with the meter scale's ends automated",
     {{kMaxVal_lm, {0, -3}}, {kMinVal_lm, {-36, -42}}},
     [](AutomatedEditor& plug, int round) {
       if (round == 0)
         plug.OpenAsStored();
       plug.PressGraph(round % 2 ? IGraphControl::kRangeUp : IGraphControl::kRangeDown);
       plug.IdleTick();
     }},
  };
  for (const Scenario& scenario : scenarios)
  {
    SCOPED_TRACE(scenario.name);
    AutomatedEditor plug;
    {
      const AudioThread audio(plug, scenario.lanes);
      for (int round = 0; round < 100; ++round)
        scenario.main(plug, round);
    }
    plug.IdleTick();
    // No setting stored on the audio thread is lost: the engine is built for the last ones.
    ASSERT_NE(plug.Engine(), nullptr);
    EXPECT_EQ(plug.Engine()->gateMode, static_cast<GateMode>(plug.Settings().gateMode));
  }
}

// A layout the host schedules reaches the editor's geometry on the next idle tick, and resizes the
// editor once; the same layout again changes nothing.
TEST(ScheduledSettings, LayoutScheduledOnTheAudioThreadIsTakenOnTheIdleTick)
{
  AutomatedEditor plug;
  vtest::HeadlessGraphics& ui = plug.OpenAsStored();
  plug.Requests().editorResize = 0;
  plug.Schedule(kGuiLayout, 0);
  EXPECT_EQ(plug.Settings().layout, 1);
  EXPECT_EQ(plug.Requests().editorResize, 0);
  plug.IdleTick();
  EXPECT_EQ(plug.Settings().layout, 0);
  EXPECT_EQ(ui.Width(), 304);
  EXPECT_EQ(plug.Requests().editorResize, 0);

  plug.Schedule(kGuiLayout, 0);
  plug.IdleTick();
  EXPECT_EQ(plug.Requests().editorResize, 0);
  EXPECT_EQ(plug.Requests().editorGeometry, 0);
}

}  // namespace
