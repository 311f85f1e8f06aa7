// The editor's action ids: buttons, menus and meters call the parameter-change hook with an id
// above the host parameters, and these are what the ids do.

#include "graphics/IGraphics.h"
#include "meter-plugin/HistoryInUse.h"
#include "meter-plugin/Vantorelix.h"
#include "meter-ui/EditorAction.h"
#include "meter-ui/IBPresetMenuZv.h"
#include "meter-ui/IGraphControl.h"
#include "meter-ui/IVFileSelectorControlHiddenZv.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The memory store copies the live history in slices, so that the audio thread, which appends
// to it under the same mutex, never waits for more than one slice.
constexpr size_t kHistorySlice = 8192;
constexpr std::chrono::microseconds kSlicePause{100};

// The alert groups that the reset actions clear, one list for each reset button; ClearAlerts takes
// each list as a span.
constexpr AlertIndex kIlAlerts[] = {kAlertIlMin, kAlertIlMax, kAlertIlDialMin, kAlertIlDialMax};
constexpr AlertIndex kSlAlerts[] = {kAlertSlMin, kAlertSlMax};
constexpr AlertIndex kMlAlerts[] = {kAlertMlMin, kAlertMlMax, kAlertDialogMin};
constexpr AlertIndex kRangeAlerts[] = {kAlertLraMin, kAlertLraDialMin, kAlertPlrMin, kAlertPsrMin};
constexpr AlertIndex kPeakAlerts[] = {kAlertPeakMax, kAlertTpMax};

// The default editor size; kActionTakeEditorSize also uses this width as the minimum.
constexpr int kDefaultEditorWidth = 832, kDefaultEditorHeight = 446;

// Loudness-scale limits the graph's range gestures keep to.
constexpr double kRangeTop = 24.0, kRangeBottom = -96.0, kNarrowestRange = 12.0;

// Rounds half up to a whole dB: -17.5 gives -17 and 3.4 gives 3. The range gestures step from
// these whole values.
double WholeDb(double level)
{
  return std::floor(level + 0.5);
}

// The file name without folder and extension: after the last "/", up to the last "." that
// follows the first character of the name.
WDL_String PresetNameFromPath(const char* path)
{
  // Only '/' counts as a folder separator.
  const char* slash = std::strrchr(path, '/');
  const char* start = slash ? slash + 1 : path;
  const char* dot = std::strrchr(start, '.');
  // "/p/My.Set.zvp" gives "My.Set". For ".hidden" the dot is the name's first character, so the
  // whole ".hidden" is kept. The copied name is capped at 1023 characters.
  const size_t length = dot && dot > start ? static_cast<size_t>(dot - start) : std::strlen(start);
  WDL_String name;
  name.Set(start, static_cast<int>(std::min<size_t>(length, 1023)));
  return name;
}

// "Vantorelix-<word>-<local date and time>" and the ending the export's file gets, so that the
// save dialog proposes the name the file will have.
WDL_String DefaultExportName(const char* word, const char* ending)
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[80];
  // The time is written as year, month, day, then hour, minute, second, all zero-padded, so the
  // names sort by time; two exports in the same second get the same name.
  std::strftime(time, sizeof(time), "%Y%m%d-%H%M%S", &local);
  WDL_String name;
  name.SetFormatted(256, "%s-%s-%s%s", "Vantorelix", word, time, ending);
  return name;
}

}  // namespace

void Vantorelix::RunEditorAction(int id)
{
  // ui is null when no editor is open. Actions that need the editor check it, while the alert
  // resets, default colours, markers and memory actions also run without one.
  iplug::igraphics::IGraphics* ui = AvailableGraphics();
  switch (id)
  {
    case kActionInfoText:
      // This only sets a request flag; nothing is shown here.
      if (ui)
        mRequests.infoText = 1;
      break;
    case kActionUpdateCheck:
      if (ui)
        mRequests.updateCheck = 1;
      break;
    case kActionDumpPresets:
      // A failed dump is reported only while an editor is open, because TellIfNotSaved checks for
      // one.
      TellIfNotSaved(DumpPresetsAsSource(PresetParamKeys, DataFolder()), "Dump presets", "The preset source",
                     PresetSourcePath(DataFolder()).Get());
      break;
    case kActionLoadPresetFile:
      // PresetMenu returns null when there is no editor, so *ui below is reached only when both
      // the editor and the menu exist.
      if (IBPresetMenuZv* menu = PresetMenu();
          menu && menu->mChosenFile.GetLength() &&
          !LoadPresetFile(menu->mChosenFile.Get(), nullptr, false, false, false, nullptr))
        TellFailure(*ui, "Load preset", "The preset file", "loaded", menu->mChosenFile.Get());
      break;
    case kActionSavePresetFile:
      if (IBPresetMenuZv* menu = PresetMenu(); menu && menu->mChosenFile.GetLength())
      {
        const char* path = menu->mChosenFile.Get();
        // The saved preset takes its name from the chosen file's name.
        TellIfNotSaved(SavePresetFile(path, PresetNameFromPath(path).Get()), "Save preset", "The preset file", path);
      }
      break;
    case kActionSaveDefaultPreset:
      if (ui)
        TellIfNotSaved(SaveDefaultPreset(AUFolder()), "Save as default", "The default preset",
                       DefaultPresetPath(AUFolder()).Get());
      break;
    case kActionRebuildUserPresets:
      if (ui)
        RebuildUserPresets();
      break;
    case kActionTakeEditorSize:
      if (ui)
        SetEditorSize(std::max(ui->Width(), kDefaultEditorWidth), ui->Height());
      break;
    case kActionDefaultEditorSize:
      if (ui)
        SetEditorSize(kDefaultEditorWidth, kDefaultEditorHeight);
      break;
    case kActionTakeGuiScale:
      if (ui)
        SetGuiScale(ui->GetDrawScale(), false);
      break;
    case kActionDefaultGuiScale:
      if (ui)
        SetGuiScale(1.0, true);
      break;
    case kActionMinimumGuiScale:
      if (ui)
        SetGuiScale(GetParam(kGuiScale)->GetMin(), true);
      break;
    case kActionCsvFileName:
    case kActionLogFileName:
    {
      const bool csv = id == kActionCsvFileName;
      // Puts a fresh timestamped name into the matching hidden file selector, so the next save
      // dialog proposes it.
      if (auto* selector = ControlAt<IVFileSelectorControlHiddenZv>(csv ? mControlPositions.csvExport
                                                                        : mControlPositions.logExport))
        SetDefaultFileName(*selector, DefaultExportName(csv ? "LMData" : "Log", csv ? ".csv" : ".log").Get());
      break;
    }
    case kActionResetIlAlerts: ClearAlerts(kIlAlerts); break;
    case kActionResetSlAlerts: ClearAlerts(kSlAlerts); break;
    case kActionResetMlAlerts: ClearAlerts(kMlAlerts); break;
    case kActionResetRangeAlerts: ClearAlerts(kRangeAlerts); break;
    case kActionResetPeakAlerts:
    // Both peak reset ids also clear the channel meters' maxima.
    case kActionResetPeakAlerts2: ClearAlerts(kPeakAlerts, true); break;
    case kActionExportCsv:
      // ChosenPath is null when no file was chosen or no editor is open; in that case nothing is
      // exported.
      if (const WDL_String* path = ChosenPath(mControlPositions.csvExport))
        TellIfNotSaved(ExportCsv(*path), "Export CSV", "The CSV file", path->Get());
      break;
    case kActionExportLog:
      if (const WDL_String* path = ChosenPath(mControlPositions.logExport))
        TellIfNotSaved(ExportLog(*path), "Export log", "The log file", path->Get());
      break;
    case kActionLoadReadoutColors:
      if (const WDL_String* path = ChosenPath(mControlPositions.readoutColorsLoad))
      {
        LoadReadoutColors(*path);
        // Sends the readout palette to the host parameters and reconfigures the meter scales.
        PushReadoutColors();
      }
      break;
    case kActionSaveReadoutColors:
      SaveColorsToChosenPath(mControlPositions.readoutColorsSave, &Vantorelix::SaveReadoutColors);
      break;
    case kActionDefaultReadoutColors:
      SetDefaultReadoutColors();
      PushReadoutColors();
      break;
    case kActionLoadMeterColorsA:
      if (const WDL_String* path = ChosenPath(mControlPositions.meterColorsALoad))
      {
        LoadMeterColorsA(*path);
        // The palette is read back through SettingsCopy after the load, so the pushed words are
        // the ones now stored.
        PushMeterColours(kColor_MeterPeakLED_lmc, SettingsCopy().meterColorsA);
      }
      break;
    case kActionSaveMeterColorsA:
      SaveColorsToChosenPath(mControlPositions.meterColorsASave, &Vantorelix::SaveMeterColorsA);
      break;
    case kActionDefaultMeterColorsA:
      SetDefaultMeterColorsA();
      PushMeterColours(kColor_MeterPeakLED_lmc, SettingsCopy().meterColorsA);
      break;
    case kActionLoadMeterColorsB:
      if (const WDL_String* path = ChosenPath(mControlPositions.meterColorsBLoad))
      {
        LoadMeterColorsB(*path);
        PushMeterColours(kColor_MeterPeakLED_pkc, SettingsCopy().meterColorsB);
      }
      break;
    case kActionSaveMeterColorsB:
      SaveColorsToChosenPath(mControlPositions.meterColorsBSave, &Vantorelix::SaveMeterColorsB);
      break;
    case kActionDefaultMeterColorsB:
      SetDefaultMeterColorsB();
      PushMeterColours(kColor_MeterPeakLED_pkc, SettingsCopy().meterColorsB);
      break;
    case kActionSetMarker: MarkNewestPoint(); break;
    case kActionClearMarkers: UnmarkPoints(); break;
    case kActionStoreMemory: StoreMemory(); break;
    case kActionClearMemory:
    {
      // mMemory is cleared under the same mutex that StoreMemory fills it under, slice by slice.
      WDL_MutexLock lock(mMutex);
      mMemory.Clear();
      break;
    }
    case kActionGraph:
      if (auto* graph = ControlAt<IGraphControl>(mControlPositions.graph))
        RunGraphCommand(*graph);
      break;
    case kFixedGuiScale:
      // The extra parameter holds an index; FixedGuiScaleValue turns it into a scale, and a resize
      // is requested.
      SetGuiScale(FixedGuiScaleValue(static_cast<int>(GetExtraParam(kFixedGuiScale)->Value())), true);
      break;
    default: break;  // ids no control carries
  }
}

void Vantorelix::PushIntParameter(int paramIdx, int value)
{
  // Pushing a value the parameter already holds does nothing, so repeated pushes of an unchanged
  // size or colour are free.
  if (IntValue(paramIdx) != value)
    PushParameterValue(paramIdx, false, value);
}

void Vantorelix::SetEditorSize(int width, int height)
{
  {
    // A settings copy on another of the host's threads reads the geometry under the lock.
    WDL_MutexLock lock(mMutex);
    mSettings.guiWidth = width;
    mSettings.guiHeight = height;
  }
  // The parameters are pushed after the lock is released; the resize itself is only requested
  // through the flag.
  PushIntParameter(kGuiWidth, width);
  PushIntParameter(kGuiHeight, height);
  mRequests.editorResize = 1;
}

void Vantorelix::SetGuiScale(double scale, bool resize)
{
  {
    WDL_MutexLock lock(mMutex);
    mSettings.guiScale = scale;
  }
  PushParameterValue(kGuiScale, false, scale);
  if (resize)
    mRequests.editorResize = 1;
}

void Vantorelix::ClearAlerts(std::span<const AlertIndex> alerts, bool channelMaxima)
{
  // Block processing advances these records and the read-out update latches them, both under
  // the plug-in mutex.
  WDL_MutexLock lock(mMutex);
  for (AlertIndex index : alerts)
    mSettings.alerts[index].ClearRunState();
  // Only the channel meters' maxima: the true-peak and sample-peak maxima behind PLR and the
  // history stay.
  if (channelMaxima && mEngine)
    for (PeakBallistics& meter : mEngine->ballistics)
      meter.ClearMaximum();
}

void Vantorelix::PushColours(int firstParam, const uint32_t* packed, int count)
{
  // Packed colour i goes to parameter firstParam + i, cast to int.
  for (int i = 0; i < count; ++i)
    PushIntParameter(firstParam + i, static_cast<int>(packed[i]));
}

void Vantorelix::PushMeterColours(int firstParam, const MeterColorSet& colours)
{
  PushColours(firstParam, colours.packed.data(), kMeterColorCount);
  ConfigureMeterScales();
}

void Vantorelix::PushReadoutColors()
{
  const ReadoutColorSet colors = SettingsCopy().readoutColors;
  PushIntParameter(kColor_BG_Readoutc, static_cast<int>(colors.base));
  for (int row = 0; row < kReadoutGroupCount; ++row)
    PushColours(kColor_BG_ILc + row * kReadoutGroupSize, colors.groups[row].data(), kReadoutGroupSize);
  ConfigureMeterScales();
}

void Vantorelix::MarkNewestPoint()
{
  // The edit lock is taken before mMutex, here and in UnmarkPoints, so these edits never hold the
  // two locks in opposite order.
  WDL_MutexLock edits(mHistoryEdits);
  WDL_MutexLock lock(mMutex);
  const size_t n = mHistory.Size();
  // With an empty history nothing is marked, but the history is still noted as edited.
  if (n > 0)
    mHistory.At(n - 1).marked = 1;
  mHistory.NoteEdited();
}

// A day of points takes tens of milliseconds to walk: it is done without the plug-in mutex.
void Vantorelix::UnmarkPoints()
{
  WDL_MutexLock edits(mHistoryEdits);
  // HistoryInUse is given the mutex and the history, and the loop reaches the points through it
  // rather than through mHistory.
  HistoryInUse history(mMutex, &mHistory);
  for (size_t i = 0; i < history.Size(); ++i)
    history.At(i).marked = 0;
  history.NoteEdited();
}

// Copies the points the history holds now into the memory; a reset that empties the history
// meanwhile ends the copy where it finds it.
void Vantorelix::StoreMemory()
{
  size_t count;
  {
    WDL_MutexLock lock(mMutex);
    mMemory.Clear();
    // The memory is emptied and the count read in one locked step, so points appended after this
    // are not copied.
    count = mHistory.Size();
  }
  for (size_t done = 0; done < count;)
  {
    {
      WDL_MutexLock lock(mMutex);
      // The end of each slice is the least of the count, one slice further, and the current size.
      // With a count of 20000, slices end at 8192, 16384 and 20000. If the history shrank to done
      // or below, end <= done and the copy stops.
      const size_t end = std::min({count, done + kHistorySlice, mHistory.Size()});
      if (end <= done)
        break;
      for (; done < end; ++done)
        if (!mMemory.AppendCopy(mHistory.At(done)))
          return;
    }
    // Released, the mutex would be taken again at once, before a waiting audio thread wakes.
    std::this_thread::sleep_for(kSlicePause);
  }
}

void Vantorelix::RebuildUserPresets()
{
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  // increment(error) is the non-throwing form, so a listing error ends the loop with the error
  // set.
  for (fs::directory_iterator it(DataFolder(), error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  if (error)
  {
    // If the folder cannot be listed, the user presets are emptied and the stamps forgotten, so
    // the next call reads the folder afresh.
    mPresetStore.user.Empty(true);
    mPresetStore.userFiles.reset();
    return;
  }
  // Sorting by file name makes the stamp list of an unchanged folder compare equal whatever the
  // listing order, and puts the menu in name order.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename() < b.path().filename();
  });
  // Reading every preset file is slow with many: the list is read again only when a preset
  // file of the folder was added, removed, replaced or written since it was last read.
  std::vector<PresetMenuStore::FileStamp> files;
  for (const fs::directory_entry& entry : entries)
  {
    const std::string name = entry.path().filename().string();
    // A name qualifies if it contains ".zvp" anywhere, so "set.zvp.bak" is included too.
    if (entry.is_regular_file(error) && name.size() >= 4 && name.find(".zvp") != std::string::npos)
      files.push_back({entry.path().filename(), entry.file_size(error), entry.last_write_time(error)});
  }
  // Equal stamp lists (names, sizes and write times) mean nothing changed, and the menu is kept as
  // it is.
  if (mPresetStore.userFiles == files)
    return;
  mPresetStore.user.Empty(true);
  mPresetStore.userFiles = files;
  for (const PresetMenuStore::FileStamp& file : files)
  {
    const std::string path = std::string(DataFolder()) + "/" + file.name.string();
    // A file that LoadPresetFile rejects gets no menu entry but stays in the stamp list, so it is
    // not retried until the folder changes.
    if (!LoadPresetFile(path.c_str(), nullptr, false, true, false, nullptr))
      continue;
    auto record = std::make_unique<iplug::IPreset>();
    LoadPresetRecord(*record, path.c_str());
    // The store takes ownership only when Add succeeds; otherwise the unique_ptr deletes the
    // record.
    if (mPresetStore.user.Add(record.get()))
      record.release();
  }
}

iplug::igraphics::IControl* Vantorelix::ControlAtPosition(int position) const
{
  const iplug::igraphics::IGraphics* ui = AvailableGraphics();
  return ui ? ui->GetControl(position) : nullptr;
}

const WDL_String* Vantorelix::ChosenPath(int selectorPosition) const
{
  const auto* selector = ControlAt<IVFileSelectorControlHiddenZv>(selectorPosition);
  // An empty file name counts as no choice.
  return selector && selector->mFileName.GetLength() ? &selector->mFileName : nullptr;
}

void Vantorelix::SaveColorsToChosenPath(int selectorPosition, bool (Vantorelix::*save)(const WDL_String&) const)
{
  if (const WDL_String* path = ChosenPath(selectorPosition))
    TellIfNotSaved((this->*save)(*path), "Save colours", "The colour file", path->Get());
}

void Vantorelix::TellIfNotSaved(bool saved, const char* caption, const char* what, const char* path)
{
  if (iplug::igraphics::IGraphics* ui = AvailableGraphics(); ui && !saved)
    TellFailure(*ui, caption, what, "saved", path);
}

IBPresetMenuZv* Vantorelix::PresetMenu() const
{
  const iplug::igraphics::IGraphics* ui = AvailableGraphics();
  if (!ui)
    return nullptr;
  try
  {
    // dynamic_cast yields null if the control carrying the tag is of another type.
    return dynamic_cast<IBPresetMenuZv*>(ui->FindControlByTag(IBPresetMenuZv::kTag));
  }
  catch (const std::out_of_range&)
  {
    return nullptr;  // a layout without a preset menu
  }
}

void Vantorelix::SetDefaultFileName(IVFileSelectorControlHiddenZv& selector, const char* text)
{
  // A null text clears the name.
  selector.mFileName.Set(text ? text : "");
}

bool Vantorelix::GraphReportsPointer() const
{
  const auto* graph = ControlAt<IGraphControl>(mControlPositions.graph);
  return graph && graph->mCommand == IGraphControl::kPointerOver;
}

int32_t Vantorelix::HistorySize() const
{
  WDL_MutexLock lock(mMutex);
  return static_cast<int32_t>(mHistory.Size());
}

void Vantorelix::RunGraphCommand(IGraphControl& graph)
{
  switch (graph.mCommand)
  {
    case IGraphControl::kNone: return;
    case IGraphControl::kViewMoved:
    {
      // Moving the view turns scrolling off; the stored setting and mRunning then take the value
      // the parameter holds after the push.
      if (IntValue(kGraphScroll) != 0)
        PushParameterValue(kGraphScroll, false, 0.0);
      const int32_t scroll = IntValue(kGraphScroll);
      StoreGraphSetting(kGraphScroll, scroll);
      graph.mRunning = scroll;
      if (scroll == 0)
        graph.mFrozenCount = graph.mViewEnd = HistorySize();
      break;
    }
    case IGraphControl::kLongerTimescale:
    case IGraphControl::kShorterTimescale:
    {
      // Steps one timescale up or down. The value read back after the push, not the sum, is what
      // gets stored and turned into the graph's factor.
      PushIntParameter(kGraphTimescale,
                       IntValue(kGraphTimescale) + (graph.mCommand == IGraphControl::kLongerTimescale ? 1 : -1));
      const int32_t timescale = IntValue(kGraphTimescale);
      StoreGraphSetting(kGraphTimescale, timescale);
      graph.mTimeScaleFactor = GraphTimeFactor(timescale);
      break;
    }
    case IGraphControl::kRangeUp:
    case IGraphControl::kRangeDown:
    case IGraphControl::kRangeWider:
    // Range commands return without marking the graph dirty here.
    case IGraphControl::kRangeNarrower: ShiftGraphRange(graph.mCommand); return;
    default: return;  // the pointer over the graph only asks for a refresh
  }
  // Only the view and timescale commands reach this redraw.
  graph.SetDirty(true, -1);
}

void Vantorelix::ShiftGraphRange(int command)
{
  // The mirrors are stored under the lock, as the audio thread stores them for the host and copies
  // them with the rest of the settings.
  const auto storeRange = [this](double top, double bottom) {
    WDL_MutexLock lock(mMutex);
    mSettings.lmLevels.front() = top;
    mSettings.lmLevels.back() = bottom;
  };
  // The current ends are rounded to whole dB and stored first, so the mirrors match the parameters
  // even when no step is taken.
  const double top = WholeDb(GetParam(kMaxVal_lm)->Value());
  const double bottom = WholeDb(GetParam(kMinVal_lm)->Value());
  storeRange(top, bottom);
  double step = 0.0, spread = 0.0;  // shift of both ends, and widening
  switch (command)
  {
    case IGraphControl::kRangeUp: step = top < kRangeTop ? 1.0 : 0.0; break;
    case IGraphControl::kRangeDown: step = bottom > kRangeBottom ? -1.0 : 0.0; break;
    case IGraphControl::kRangeWider: spread = top < kRangeTop && bottom > kRangeBottom ? 1.0 : 0.0; break;
    // Narrower shrinks each end by 1 dB while the span exceeds 12 dB: with top 0 and bottom -12
    // the span is exactly 12, so nothing changes.
    default: spread = top - bottom > kNarrowestRange ? -1.0 : 0.0; break;
  }
  if (step == 0.0 && spread == 0.0)
    return;
  // Wider from top 0 and bottom -60 gives 1 and -61; Up from a top of 23 gives 24, after which Up
  // does nothing.
  const double newTop = top + step + spread;
  const double newBottom = bottom + step - spread;
  PushParameterValue(kMaxVal_lm, false, newTop);
  PushParameterValue(kMinVal_lm, false, newBottom);
  // The mirrors are stored again, rounded, from what the parameters hold after the push.
  storeRange(WholeDb(GetParam(kMaxVal_lm)->Value()), WholeDb(GetParam(kMinVal_lm)->Value()));
  ConfigureMeterScales();
}
