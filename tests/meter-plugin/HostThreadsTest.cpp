// Parameter changes and set-ups from the host's threads while blocks are measured and the editor is
// built: the editor is left to the idle tick, and nothing is lost or kept waiting.

#include "ParameterChangedFixture.h"
#include "tests/product/ProductFixture.h"

#include <gtest/gtest.h>

using namespace parameter_changed_test;

// The host's thread sets plain, engine and alert parameters and restores whole states while
// blocks are measured: the settings the measurement reads and the alert records it advances are
// written under the plug-in mutex, so each block sees them whole and an alert change clears the
// alert's run state for good. ThreadSanitizer runs this suite.
TEST(ParameterChanged, HostChangesAndRestoresWhileBlocksAreMeasured)
{
  Plug plug;
  product_test::Prepare(plug, 48000.0, 480, 2);
  Plug source;
  source.Change(kPreGain, 6.0, kHost);
  source.Change(kGate_mode, 3.0, kHost);
  source.Change(kIL_Min_Mode, 1.0, kHost);
  ByteChunk state;
  ASSERT_TRUE(source.WriteState(state));

  const int slMaxMode = kIL_Min_Mode + 3 * 6;  // the short-term maximum alert's triple

  std::atomic<bool> done{false};
  std::thread audio([&] {
    product_test::Block block(2, 480, 0.9);
    product_test::PlayUntil(plug, block, done);
  });
  for (int round = 0; round < 20; ++round)
  {
    plug.Change(kPreGain, round % 2 ? -3.0 : 3.0, kHost);
    plug.Change(kGate_mode, round % 3, kHost);
    plug.Change(kSL_IntWindow, round % 2 ? 2000.0 : 3000.0, kHost);
    plug.Change(slMaxMode, 1.0, kHost);
    plug.Change(slMaxMode + 1, round % 2 ? -60.0 : -50.0, kHost);
    ASSERT_EQ(plug.ReadState(state, 0), state.Size());
  }
  done = true;
  audio.join();
  EXPECT_EQ(plug.Settings().preGain, 6.0);
  EXPECT_EQ(plug.Settings().gateMode, 3);
}

// Hosts may automate from their audio thread while the editor changes a window on the main one:
// gain matching must not read the engine that a concurrent set-up swaps out and frees.
// ThreadSanitizer runs this suite.
TEST(ParameterChanged, GainMatchingWhileTheEngineIsRebuilt)
{
  Plug plug;
  std::atomic<bool> done{false};
  std::thread automation([&] {
    while (!done)
    {
      plug.Change(kMatchML, 1.0, kHost);
      plug.Change(kMatchML, 0.0, kHost);
    }
  });
  for (int round = 0; round < 200; ++round)
    plug.Change(kSL_IntWindow, round % 2 ? 2000.0 : 3000.0);
  done = true;
  automation.join();
  EXPECT_NE(plug.Engine(), nullptr);
}

namespace {

using testing_support::RecordingControl;

// A small editor built on this thread as the layout builds the real one, between the layout's
// brackets, and then opened: a recording control on each parameter given.
std::vector<RecordingControl*> BuildEditor(Plug& plug, const std::vector<int>& params)
{
  plug.OpenEditor(832, 446);
  plug.BeginEditorBuild();
  std::vector<RecordingControl*> controls;
  for (int param : params)
    controls.push_back(static_cast<RecordingControl*>(
      plug.GetUI()->AddControl(new RecordingControl(iplug::igraphics::IRECT(0, 0, 10, 10), param))));
  plug.FinishEditorBuild();
  plug.EditorOpened();
  return controls;
}

}  // namespace

// A host restores a state or a preset, sets a parameter that pushes another (a gain matching) or
// resets the measurement, which switches "Graph Scroll" back on, on a thread of its own, where the
// editor may be being built or drawn meanwhile: the parameters take their values at once, the
// controls at the idle tick, on the editor's thread.
TEST(ParameterChanged, HostThreadsLeaveTheEditorToTheIdleTick)
{
  Plug source;
  source.Change(kPreGain, 4.5, kHost);
  ByteChunk state;
  ASSERT_TRUE(source.WriteState(state));
  iplug::IPreset preset;
  source.MakePresetFromValues(preset, "Loud", {{kPreGain, 7.5}});

  const struct
  {
    const char* road;
    std::function<void(Plug&)> run;
    int param;
    double value;
  } roads[] = {
    {"class info",
     [&](Plug& plug) {
       EXPECT_EQ(plug.ReadState(state, 0), state.Size());
       plug.StateRestored();
     },
     kPreGain, 4.5},
    {"preset slot",
     [&](Plug& plug) {
       plug.ClearPresetChunk(preset, 0);
       EXPECT_TRUE(plug.LoadPresetSlot(0));
     },
     kPreGain, 7.5},
    {"gain matching",
     [](Plug& plug) {
       FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
       plug.Change(kMatchSL, 1.0, kHost);
     },
     kPreGain, 4.3},
    {"reset", [](Plug& plug) { plug.Change(kReset, 1.0, kHost); }, kGraphScroll, 1.0},
  };
  for (const auto& road : roads)
  {
    Plug plug;
    plug.GetParam(kGraphScroll)->Set(0.0);
    const std::vector<RecordingControl*> controls = BuildEditor(plug, {road.param});
    RecordingControl& control = *controls[0];
    const size_t delivered = control.values.size();
    std::thread(road.run, std::ref(plug)).join();
    EXPECT_EQ(control.values.size(), delivered) << road.road;
    EXPECT_NEAR(plug.GetParam(road.param)->Value(), road.value, 1e-9) << road.road;
    plug.IdleTick();
    ASSERT_GT(control.values.size(), delivered) << road.road;
    EXPECT_EQ(control.GetValue(), plug.GetParam(road.param)->GetNormalised()) << road.road;
  }

  // A recalled "Toggle Tooltips" switches the editor's tooltips at the idle tick too.
  Plug plug;
  BuildEditor(plug, {kToggleTooltips});
  const bool shown = plug.GetUI()->TooltipsEnabled();
  std::thread([&] { plug.Change(kToggleTooltips, shown ? 0.0 : 1.0, kPresetRecall); }).join();
  EXPECT_EQ(plug.GetUI()->TooltipsEnabled(), shown);
  plug.IdleTick();
  EXPECT_NE(plug.GetUI()->TooltipsEnabled(), shown);
}

// The same roads while the main thread builds one editor after another and ticks: no control is
// touched while it is being added. ThreadSanitizer runs this suite.
TEST(ParameterChanged, HostThreadsWhileTheEditorIsBuilt)
{
  Plug source;
  source.Change(kPreGain, 4.5, kHost);
  ByteChunk state;
  ASSERT_TRUE(source.WriteState(state));

  Plug plug;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int round = 0; !done; ++round)
    {
      EXPECT_EQ(plug.ReadState(state, 0), state.Size());
      plug.StateRestored();
      plug.Change(kReset, round % 2, kHost);
      plug.Change(kMatchSL, round % 2, kHost);
      plug.Change(kToggleTooltips, round % 2, kPresetRecall);
    }
  });
  // Enough controls that adding them grows the editor's list while the host's thread would read it.
  std::vector<int> params = {kPreGain, kGraphScroll, kReset, kMatchSL, kToggleTooltips};
  for (int i = 0; i < 200; ++i)
    params.push_back(i);
  for (int round = 0; round < 100; ++round)
  {
    BuildEditor(plug, params);
    plug.IdleTick();
    plug.CloseWindow();
  }
  done = true;
  host.join();
}

// Several of the host's control threads at once: two change engine settings, one restores states,
// one changes the sample rate and one the editor's geometry, while another copies the settings.
// Each set-up reads what it builds from under the lock, and an engine built for a setting or a
// rate that changed meanwhile gives way to the later change's own: the engine that runs in the end
// is the one the settings and the rate that stand ask for. ThreadSanitizer runs this suite.
TEST(ParameterChanged, EngineSetUpsOnSeveralHostThreads)
{
  Plug source;
  source.Change(kSL_IntWindow, 4000.0, kHost);
  source.Change(kGate_mode, 2.0, kHost);
  ByteChunk state;
  ASSERT_TRUE(source.WriteState(state));

  Plug plug;
  product_test::Prepare(plug, 48000.0, 480, 2);
  std::atomic<int> running{5};
  const auto host = [&](auto&& step) {
    return std::thread([&running, step] {
      for (int i = 0; i < 40; ++i)
        step(i);
      --running;
    });
  };
  std::thread threads[] = {
    host([&](int i) { plug.Change(kSL_IntWindow, i % 2 ? 2000.0 : 3000.0 + i, kHost); }),
    host([&](int i) {
      plug.Change(kML_IntWindow, i % 2 ? 600.0 : 300.0 + i, kHost);
      plug.Change(kGate_mode, i % 4, kHost);
    }),
    host([&](int) { EXPECT_EQ(plug.ReadState(state, 0), state.Size()); }),
    host([&](int i) {
      plug.SetSampleRate(i % 2 ? 44100.0 : 96000.0);
      plug.ResetProcessing();
    }),
    host([&](int i) { plug.Change(kGuiWidth, 900 + i, kPresetRecall); }),
  };
  while (running > 0)
    EXPECT_GE(plug.SettingsCopy().guiWidth, 0);
  for (std::thread& thread : threads)
    thread.join();

  const MeterSettings settings = plug.SettingsCopy();
  const LoudnessEngine& engine = *plug.Engine();
  EXPECT_EQ(engine.shortTermMs, settings.slWindowMs);
  EXPECT_EQ(engine.momentaryMs, settings.mlWindowMs);
  EXPECT_EQ(static_cast<int32_t>(engine.gateMode), settings.gateMode);
  EXPECT_EQ(engine.shortTerm.hopLength, static_cast<int32_t>(plug.Chain().sampleRate / 10.0));  // 100 ms
}
