// The editor's actions on the plug-in: sizes and scales, markers, resets, colours, presets, the
// graph's commands and the export names.

#include "ParameterChangedFixture.h"
#include "tests/product/ProductFixture.h"

#include "meter-ui/IBPresetMenuZv.h"
#include "meter-ui/IGraphControl.h"
#include "meter-ui/IVFileSelectorControlHiddenZv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace parameter_changed_test;

TEST(EditorActions, SizeAndScaleActions)
{
  struct Case
  {
    int action;
    int width, height;
    float scale;
    int wantWidth, wantHeight;
    double wantScale;
    bool resize;
  };
  const Case cases[] = {
    {kActionDefaultEditorSize, 1000, 600, 1.f, 832, 446, 1.0, true},
    {kActionTakeEditorSize, 304, 500, 1.f, 832, 500, 1.0, true},
    {kActionTakeEditorSize, 1200, 700, 1.f, 1200, 700, 1.0, true},
    {kActionTakeGuiScale, 832, 446, 1.5f, 832, 446, 1.5, false},
    {kActionDefaultGuiScale, 832, 446, 1.5f, 832, 446, 1.0, true},
    {kActionMinimumGuiScale, 832, 446, 1.f, 832, 446, 0.5, true},
  };
  for (const Case& c : cases)
  {
    Plug plug;
    plug.OpenEditor(c.width, c.height, c.scale);
    if (c.action == kActionDefaultGuiScale)
      plug.Change(kGuiScale, 2.0);
    plug.Requests().editorResize = 0;
    plug.ParameterChanged(c.action, kEditor, -1);
    EXPECT_EQ(plug.Settings().guiWidth, c.wantWidth) << c.action;
    EXPECT_EQ(plug.Settings().guiHeight, c.wantHeight) << c.action;
    EXPECT_EQ(plug.GetParam(kGuiWidth)->Value(), c.wantWidth) << c.action;
    EXPECT_EQ(plug.GetParam(kGuiHeight)->Value(), c.wantHeight) << c.action;
    EXPECT_NEAR(plug.Settings().guiScale, c.wantScale, 1e-9) << c.action;
    EXPECT_NEAR(plug.GetParam(kGuiScale)->Value(), c.wantScale, 1e-9) << c.action;
    EXPECT_EQ(plug.Requests().editorResize, c.resize ? 1 : 0) << c.action;
  }

  // Without an editor they do nothing; the fixed scale steps need none.
  Plug plug;
  plug.ParameterChanged(kActionDefaultEditorSize, kEditor, -1);
  EXPECT_EQ(plug.Requests().editorResize, 0);
  for (auto [step, scale] : {std::pair{4, 1.5}, {10, 3.0}, {0, 0.5}})
  {
    plug.GetExtraParam(kFixedGuiScale)->Set(step);
    plug.ParameterChanged(kFixedGuiScale, kEditor, -1);
    EXPECT_NEAR(plug.GetParam(kGuiScale)->Value(), scale, 1e-9) << step;
    EXPECT_EQ(plug.Requests().editorResize, 1);
  }
}

TEST(EditorActions, MarkersAndMemory)
{
  Plug plug;
  plug.ParameterChanged(kActionSetMarker, kEditor, -1);  // empty history: nothing to mark
  FillHistory(plug.History(), 10, 1);
  for (size_t i = 0; i < 10; ++i)
    plug.History().At(i).marked = 0;
  plug.ParameterChanged(kActionSetMarker, kEditor, -1);
  EXPECT_EQ(plug.History().At(9).marked, 1);
  EXPECT_EQ(plug.History().At(8).marked, 0);

  FillHistory(plug.Memory(), 3, 50);
  plug.ParameterChanged(kActionStoreMemory, kEditor, -1);
  ASSERT_EQ(plug.Memory().Size(), 10u);
  EXPECT_EQ(std::memcmp(plug.Memory().Data(), plug.History().Data(), 10 * sizeof(LoudnessHistoryPoint)), 0);

  plug.ParameterChanged(kActionClearMarkers, kEditor, -1);
  EXPECT_EQ(plug.History().At(9).marked, 0);

  // While the graph draws the memory, its clear is deferred and the points are appended.
  plug.Memory().inUse = 1;
  plug.ParameterChanged(kActionStoreMemory, kEditor, -1);
  EXPECT_EQ(plug.Memory().clearPending, 1);
  EXPECT_EQ(plug.Memory().Size(), 20u);
  plug.Memory().inUse = 0;
  plug.ParameterChanged(kActionClearMemory, kEditor, -1);
  EXPECT_EQ(plug.Memory().Size(), 0u);
}

// Clearing the markers of a day's history may not keep the audio thread, which takes the plug-in
// mutex for every block (10.7 ms at 512 frames and 48 kHz), waiting for more than a fraction of
// that; every point ends unmarked.
TEST(EditorActions, ClearingTheMarkersOfADayNeverKeepsTheAudioThreadWaiting)
{
  Plug plug;
  LoudnessHistoryPoint point = MakePoint(1);
  point.marked = 1;
  for (uint32_t i = 0; i < LoudnessHistory::kCapacity; ++i)
    plug.History().AppendCopy(point);
  const auto clear = [&] { plug.ParameterChanged(kActionClearMarkers, kEditor, -1); };
  EXPECT_LE(LongestMutexWait(plug.PluginMutex(), std::chrono::milliseconds(2), clear), std::chrono::milliseconds(2));
  const LoudnessHistory& history = plug.History();
  EXPECT_EQ(std::count_if(history.Data(), history.Data() + history.Size(), [](auto& p) { return p.marked != 0; }), 0);
}

TEST(EditorActions, AlertResetsKeepTheSettings)
{
  Plug plug;
  for (AlertState& alert : plug.Settings().alerts)
    alert = AlertState{4, 1.5, 1, 1, alert.kind, AlertMode::On, -20.0, 3.0};
  plug.ParameterChanged(kActionResetIlAlerts, kEditor, -1);
  for (AlertIndex i : {kAlertIlMin, kAlertIlMax, kAlertIlDialMin, kAlertIlDialMax})
  {
    const AlertState& alert = plug.Settings().alerts[i];
    EXPECT_EQ(alert.count, 0u);
    EXPECT_EQ(alert.active, 0);
    EXPECT_EQ(alert.mode, AlertMode::On);
    EXPECT_EQ(alert.level, -20.0);
    EXPECT_EQ(alert.period, 3.0);
  }
  EXPECT_EQ(plug.Settings().alerts[kAlertSlMin].count, 4u);
}

// The peak resets forget the channel meters' maxima only: PLR and the history go on reading the
// sample-peak and true-peak maxima of the measurement.
TEST(EditorActions, PeakResetsClearTheChannelMeterMaxima)
{
  for (int32_t peakMode : {0, 1})
    for (int action : {kActionResetPeakAlerts, kActionResetPeakAlerts2})
    {
      Plug plug;
      LoudnessEngine& engine = *plug.Engine();
      const double frames[2][kMeterChannels] = {{0.5, -0.25}, {0.125, 0.0}};
      engine.ProcessPeaks(ChannelConfigTable[0].enabled, peakMode, frames, 2);
      plug.Settings().alerts[kAlertPeakMax].active = 1;
      plug.Settings().alerts[kAlertTpMax].count = 3;
      const double samplePeakMax = engine.samplePeakMax, truePeakMax = engine.TruePeakMax();
      const double hold = engine.ballistics[0].holdLevel;
      ASSERT_GT(engine.ballistics[0].inputMax, 0.1) << peakMode;

      plug.ParameterChanged(action, kEditor, -1);
      for (const PeakBallistics& meter : engine.ballistics)
      {
        EXPECT_EQ(meter.inputMax, 0.0) << peakMode << " " << action;
        EXPECT_EQ(meter.holdMax, 0.0) << peakMode << " " << action;
        EXPECT_EQ(meter.rawMax, 0.0) << peakMode << " " << action;
      }
      EXPECT_EQ(engine.ballistics[0].holdLevel, hold);
      EXPECT_EQ(engine.samplePeakMax, samplePeakMax) << peakMode;
      EXPECT_EQ(engine.TruePeakMax(), truePeakMax) << peakMode;
      EXPECT_EQ(plug.Settings().alerts[kAlertPeakMax].active, 0);
      EXPECT_EQ(plug.Settings().alerts[kAlertTpMax].count, 0u);

      // The meters take up their maxima again from the next frame on.
      engine.ProcessPeaks(ChannelConfigTable[0].enabled, peakMode, frames + 1, 1);
      EXPECT_GT(engine.ballistics[0].inputMax, 0.0) << peakMode;
    }
}

TEST(EditorActions, DefaultMeterColoursArePushed)
{
  Plug plug;
  plug.Change(kColor_MeterPeakLED_lmc + 2, 0x123456);
  plug.ParameterChanged(kActionDefaultMeterColorsA, kEditor, -1);
  EXPECT_EQ(plug.GetParam(kColor_MeterPeakLED_lmc + 2)->Value(), 0xB6C0C5);
  EXPECT_EQ(plug.Settings().meterColorsA.packed[2], 0xB6C0C5u);
}

TEST(EditorActions, RebuildUserPresetsInNameOrder)
{
  const std::string home = TempFolder();
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  Plug plug;
  const std::string folder = plug.DataFolder();
  ASSERT_EQ(folder, home + "/Vantorelix");
  plug.OpenEditor(832, 446);
  plug.SavePresetFile((folder + "/b.zvp").c_str(), "B");
  plug.SavePresetFile((folder + "/a.zvp").c_str(), "A");
  plug.SavePresetFile((folder + "/c.zvp.bak").c_str(), "C");
  WriteFile(folder + "/e.zvp", "not a preset");
  std::filesystem::create_directory(folder + "/d.zvp");
  plug.ParameterChanged(kActionRebuildUserPresets, kEditor, -1);
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(plug.UserPresets().GetSize(), 3);
  EXPECT_STREQ(plug.UserPresets().Get(0)->mName, "A");
  EXPECT_STREQ(plug.UserPresets().Get(1)->mName, "B");
  EXPECT_STREQ(plug.UserPresets().Get(2)->mName, "C");

  // Unchanged, the folder is not read again: the records stay. A preset file written, added or
  // removed since is seen at the next rebuild.
  const iplug::IPreset* first = plug.UserPresets().Get(0);
  plug.ParameterChanged(kActionRebuildUserPresets, kEditor, -1);
  EXPECT_EQ(plug.UserPresets().Get(0), first);
  const auto rebuilt = [&] {
    plug.ParameterChanged(kActionRebuildUserPresets, kEditor, -1);
    std::string names;
    for (int i = 0; i < plug.UserPresets().GetSize(); ++i)
      names += std::string(plug.UserPresets().Get(i)->mName) + ",";
    return names;
  };
  plug.SavePresetFile((folder + "/a.zvp").c_str(), "Longer name");
  EXPECT_EQ(rebuilt(), "Longer name,B,C,");
  plug.SavePresetFile((folder + "/f.zvp").c_str(), "F");
  EXPECT_EQ(rebuilt(), "Longer name,B,C,F,");
  std::filesystem::remove(folder + "/b.zvp");
  EXPECT_EQ(rebuilt(), "Longer name,C,F,");
}

namespace {

// An editor whose layout attached a graph, a preset menu and the two export selectors.
struct EditorWithControls
{
  Plug plug;
  IGraphControl* graph = nullptr;
  IBPresetMenuZv* menu = nullptr;
  IVFileSelectorControlHiddenZv* csv = nullptr;
  IVFileSelectorControlHiddenZv* log = nullptr;

  EditorWithControls()
  {
    plug.OpenEditor(832, 446);
    // As the layout does: the controls are built on the editor's thread, which the graph's
    // settings are handed over on.
    plug.BeginEditorBuild();
    auto& ui = *plug.GetUI();
    const iplug::igraphics::IRECT bounds(0, 0, 10, 10);
    graph = static_cast<IGraphControl*>(ui.AddControl(new IGraphControl(bounds, kActionGraph)));
    menu = static_cast<IBPresetMenuZv*>(ui.AddControl(
      new IBPresetMenuZv(&plug, bounds, bounds, 0, 0, iplug::igraphics::IText(), iplug::igraphics::IBitmap(), 0, 0,
                         iplug::igraphics::IBitmap(), kActionLoadPresetFile, kActionSavePresetFile,
                         kActionSaveDefaultPreset, kActionRebuildUserPresets, -1, -1, &plug.PresetStore(), nullptr,
                         "zvp", 28, false, false, bounds),
      IBPresetMenuZv::kTag));
    csv = static_cast<IVFileSelectorControlHiddenZv*>(ui.AddControl(
      new IVFileSelectorControlHiddenZv(bounds, kActionExportCsv, 1, nullptr, "csv", kActionCsvFileName)));
    log = static_cast<IVFileSelectorControlHiddenZv*>(ui.AddControl(
      new IVFileSelectorControlHiddenZv(bounds, kActionExportLog, 1, nullptr, "log", kActionLogFileName)));
    plug.ControlPositions().graph = ui.GetControlIdx(graph);
    plug.ControlPositions().csvExport = ui.GetControlIdx(csv);
    plug.ControlPositions().logExport = ui.GetControlIdx(log);
    plug.UpdateGraphSettings();
  }

  void Graph(int command)
  {
    graph->mCommand = command;
    plug.ParameterChanged(kActionGraph, kEditor, -1);
  }
};

}  // namespace

TEST(EditorActions, GraphCommands)
{
  EditorWithControls editor;
  Plug& plug = editor.plug;
  IGraphControl& graph = *editor.graph;
  EXPECT_EQ(graph.History(), &plug.History());

  // 1: dragged by hand, the view stops following and stays at the newest point.
  FillHistory(plug.History(), 7, 1);
  editor.Graph(IGraphControl::kViewMoved);
  EXPECT_EQ(plug.GetParam(kGraphScroll)->Value(), 0.0);
  EXPECT_EQ(graph.mRunning, 0);
  EXPECT_EQ(graph.mFrozenCount, 7);
  EXPECT_EQ(graph.mViewEnd, 7);

  // 2 and 3: the time scale steps, stopping at both ends; "20 min" shows 20 minutes.
  plug.Change(kGraphTimescale, 8);
  editor.Graph(IGraphControl::kLongerTimescale);
  EXPECT_EQ(plug.GetParam(kGraphTimescale)->Value(), 9.0);
  EXPECT_EQ(graph.mTimeScaleFactor * 30.0, 20.0 * 60.0);
  plug.Change(kGraphTimescale, 17);
  editor.Graph(IGraphControl::kLongerTimescale);
  EXPECT_EQ(plug.Settings().graph[0], 17);
  EXPECT_EQ(graph.mTimeScaleFactor, 2880.0);
  plug.Change(kGraphTimescale, 0);
  editor.Graph(IGraphControl::kShorterTimescale);
  EXPECT_EQ(plug.Settings().graph[0], 0);

  // 4 to 7: the loudness range, rounded to whole dB first.
  struct Case
  {
    int command;
    double top, bottom, wantTop, wantBottom;
  };
  const Case cases[] = {
    {IGraphControl::kRangeUp, -10.0, -30.0, -9.0, -29.0},
    {IGraphControl::kRangeUp, 23.6, -30.2, 24.0, -30.0},  // at the top: rounded, not moved
    {IGraphControl::kRangeDown, -10.0, -96.0, -10.0, -96.0},
    {IGraphControl::kRangeDown, -10.0, -30.0, -11.0, -31.0},
    {IGraphControl::kRangeWider, -10.0, -30.0, -9.0, -31.0},
    {IGraphControl::kRangeNarrower, -10.0, -22.0, -10.0, -22.0},
    {IGraphControl::kRangeNarrower, -10.0, -23.0, -11.0, -22.0},
  };
  for (const Case& c : cases)
  {
    plug.Change(kMaxVal_lm, c.top);
    plug.Change(kMinVal_lm, c.bottom);
    editor.Graph(c.command);
    EXPECT_EQ(plug.Settings().lmLevels.front(), c.wantTop) << c.command << " " << c.top;
    EXPECT_EQ(plug.Settings().lmLevels.back(), c.wantBottom) << c.command << " " << c.top;
    if (c.wantTop != std::floor(c.top + 0.5))
    {
      EXPECT_EQ(plug.GetParam(kMaxVal_lm)->Value(), c.wantTop);
      EXPECT_EQ(plug.GetParam(kMinVal_lm)->Value(), c.wantBottom);
    }
  }

  // 0 and 8 change nothing but ask for a refresh.
  for (int command : {IGraphControl::kNone, IGraphControl::kPointerOver})
  {
    plug.TakeRefresh();
    editor.Graph(command);
    EXPECT_TRUE(plug.TakeRefresh());
    EXPECT_EQ(plug.Settings().graph[0], 0);
  }
}

// A clear deferred while the graph drew the list removes only the points it held then.
TEST(EditorActions, DeferredClearKeepsLaterPoints)
{
  EditorWithControls editor;
  Plug& plug = editor.plug;
  FillHistory(plug.History(), 4, 1);
  FillHistory(plug.Memory(), 3, 50);
  plug.Memory().inUse = 1;
  plug.ParameterChanged(kActionStoreMemory, kEditor, -1);
  EXPECT_EQ(plug.Memory().clearPending, 1);
  plug.Memory().inUse = 0;
  editor.graph->Draw(*plug.GetUI());
  ASSERT_EQ(plug.Memory().Size(), 4u);
  EXPECT_EQ(plug.Memory().clearPending, 0);
  EXPECT_EQ(std::memcmp(plug.Memory().Data(), plug.History().Data(), 4 * sizeof(LoudnessHistoryPoint)), 0);
}

TEST(EditorActions, PresetFilesAndExportNames)
{
  const std::string folder = TempFolder();
  EditorWithControls editor;
  Plug& plug = editor.plug;

  // Saved under the file's name without folder and extension.
  for (auto [file, name] : {std::pair{"/My.Preset.zvp", "My.Preset"}, {"/Name", "Name"}, {"/.hidden", ".hidden"}})
  {
    editor.menu->mChosenFile.Set((folder + file).c_str());
    plug.ParameterChanged(kActionSavePresetFile, kEditor, -1);
    EXPECT_NE(ReadFile(folder + file).find(std::string("<Preset name=\"") + name + "\">"), std::string::npos) << file;
  }

  plug.Change(kLoudness_Target, -30.0);
  editor.menu->mChosenFile.Set((folder + "/My.Preset.zvp").c_str());
  plug.ParameterChanged(kActionLoadPresetFile, kEditor, -1);
  EXPECT_EQ(plug.GetParam(kLoudness_Target)->Value(), -18.0);
  EXPECT_STREQ(plug.PresetSlotNameCopy(0).Get(), "My.Preset");

  plug.ParameterChanged(kActionCsvFileName, kEditor, -1);
  plug.ParameterChanged(kActionLogFileName, kEditor, -1);
  // The name proposed is the whole name the file gets, ending and all.
  const std::string csvName = editor.csv->mFileName.Get(), logName = editor.log->mFileName.Get();
  EXPECT_EQ(csvName.rfind("Vantorelix-LMData-", 0), 0u) << csvName;
  EXPECT_EQ(csvName.size(), std::string("Vantorelix-LMData-20261209-235959.csv").size());
  EXPECT_TRUE(csvName.ends_with(".csv")) << csvName;
  EXPECT_EQ(logName.rfind("Vantorelix-Log-", 0), 0u) << logName;
  EXPECT_TRUE(logName.ends_with(".log")) << logName;

  // Exports go to the chosen path only: a cancelled dialog leaves no name and writes nothing.
  editor.csv->mFileName.Set("");
  plug.ParameterChanged(kActionExportCsv, kEditor, -1);
  EXPECT_FALSE(std::filesystem::exists(csvName));
  editor.csv->mFileName.Set((folder + "/out.csv").c_str());
  plug.ParameterChanged(kActionExportCsv, kEditor, -1);
  EXPECT_TRUE(std::filesystem::exists(folder + "/out.csv"));
}

// A loaded colour file writes the mirrors; only the parameters that differ are pushed.
TEST(EditorActions, ColourFileLoadsPushTheChangedParameters)
{
  const std::string folder = TempFolder();
  EditorWithControls editor;
  Plug& plug = editor.plug;
  auto& ui = *plug.GetUI();
  auto* load = static_cast<IVFileSelectorControlHiddenZv*>(ui.AddControl(new IVFileSelectorControlHiddenZv(
    iplug::igraphics::IRECT(0, 0, 1, 1), kActionLoadMeterColorsA, 0, nullptr, "mcls", -1)));
  plug.ControlPositions().meterColorsALoad = ui.GetControlIdx(load);

  plug.ParameterChanged(kActionLoadMeterColorsA, kEditor, -1);  // nothing chosen: nothing done
  WriteFile(folder + "/set.mcls", "mcls\n01\n#FF382D\n#FF382D\n#010203\n#5F85A7\n#386B95\n#205079\n");
  load->mFileName.Set((folder + "/set.mcls").c_str());
  plug.ParameterChanged(kActionLoadMeterColorsA, kEditor, -1);
  EXPECT_EQ(plug.Settings().meterColorsA.packed[2], 0x010203u);
  EXPECT_EQ(plug.GetParam(kColor_MeterPeakLED_lmc + 2)->Value(), 0x010203);
  EXPECT_EQ(plug.GetParam(kColor_MeterPeakLED_lmc + 3)->Value(), 0x5F85A7);
}

// The alert and meter-maximum resets clicked while blocks are measured: both sides touch the
// alert records and the channel meters under the plug-in mutex.
TEST(EditorActions, AlertResetsWhileBlocksAreMeasured)
{
  Plug plug;
  product_test::Prepare(plug, 48000.0, 480, 2);
  for (AlertState& alert : plug.Settings().alerts)
    alert.mode = AlertMode::On;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    product_test::Block block(2, 480, 0.9);
    product_test::PlayUntil(plug, block, done);
  });
  for (int click = 0; click < 200; ++click)
    for (int action = kActionResetIlAlerts; action <= kActionResetPeakAlerts2; ++action)
      plug.ParameterChanged(action, kEditor, -1);
  done = true;
  audio.join();
  plug.ParameterChanged(kActionResetPeakAlerts, kEditor, -1);
  EXPECT_EQ(plug.Engine()->ballistics[0].inputMax, 0.0);
}
