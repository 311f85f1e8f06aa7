// The parameter-change handler: every change of a host parameter is copied into its settings
// mirror and followed by what it needs (engine or limiter set-up, measurement reset, scale
// refresh, editor resize); every accepted call ends by asking for a display refresh and
// recomputing the latency. Editor action ids are handled in EditorActions.cpp.

#include "meter-engine/LevelScales.h"
#include "meter-plugin/Vantorelix.h"

#include <cmath>
#include <memory>
#include <utility>

using iplug::ParamChangeSource;

namespace {

constexpr int kAlertLevelOffset = 1, kAlertPeriodOffset = 2;

// The record of each alert triple, in parameter order.
constexpr AlertIndex kAlertRecordOfTriple[kAlertParamCount] = {
  kAlertIlMin,     kAlertIlDialMin,  kAlertSlMin,  kAlertMlMin,  kAlertIlMax,
  kAlertIlDialMax, kAlertSlMax,      kAlertMlMax,  kAlertTpMax,  kAlertPeakMax,
  kAlertLraMin,    kAlertLraDialMin, kAlertPlrMin, kAlertPsrMin, kAlertDialogMin};
// The first four minimum alerts share their group with the maximum four triples later.
constexpr int kPairedTriples = 4;

// Hosts told about a latency change as it happens; the others learn it from the idle hook.
bool ReportsLatencyAtOnce(iplug::HostId host, iplug::PluginApi api)
{
  switch (host)
  {
    case 7:
    case 21:
    case 22:
    case 26:
    case 38:
    case 46: return true;
    case 9: return api == iplug::kAPIVST2;
    default: return false;
  }
}

}  // namespace

bool Vantorelix::AcceptsChange(int paramIdx, int source) const
{
  switch (source)
  {
    case iplug::kReset:
    case iplug::kPresetRecall:
    case iplug::kEditor: return true;
    case iplug::kHost:
      // The host reaches only its own parameters, and not those it may not automate.
      return paramIdx >= 0 && paramIdx < kNumHostParams &&
             !(GetParam(paramIdx)->GetFlags() & iplug::kFlagCannotAutomate);
    default: return false;
  }
}

void Vantorelix::ParameterChanged(int paramIdx, ParamChangeSource source, int)
{
  if (!AcceptsChange(paramIdx, source))
    return;
  // The graph reports the pointer at every move over it; that asks for a redraw only, and must
  // not wait for the lock that the audio thread holds.
  if (paramIdx == kActionGraph && GraphReportsPointer())
  {
    mRequests.readoutRefresh = 1;
    mRequests.meterRefresh = 1;
    return;
  }
  if (paramIdx >= 0 && paramIdx < kNumHostParams)
    ApplyHostParameter(paramIdx);
  else if (paramIdx >= kFirstActionId && paramIdx <= kLastActionId)
    RunEditorAction(paramIdx);
  FinishChange();
}

void Vantorelix::ParametersReset(iplug::ParamChangeSource source)
{
  {
    WDL_MutexLock lock(mMutex);
    mRecalling = true;
  }
  IPlugAU::ParametersReset(source);
  bool setupDue = false;
  {
    // Under the lock that another control thread's set-up notes itself under: a set-up is either
    // gathered here or runs on its own thread, never lost between the two.
    WDL_MutexLock lock(mMutex);
    mRecalling = false;
    setupDue = std::exchange(mEngineSetupDue, false);
  }
  if (setupDue)
    SetupEngine();
}

// Integer mirrors take the value truncated toward zero.
int32_t Vantorelix::IntValue(int paramIdx) const
{
  return static_cast<int32_t>(GetParam(paramIdx)->Value());
}

void Vantorelix::ApplyHostParameter(int idx)
{
  const iplug::IParam* param = GetParam(idx);
  if (!param)
    return;
  const double value = param->Value();
  // Stores a mirror; false when it already held the value. The audio thread reads the mirrors
  // under the plug-in mutex, so each is stored under it: a block sees a setting as it was before
  // the change or after it, never half written. What follows a store takes the lock itself.
  MeterSettings& s = MirrorsToStore();
  auto store = [&]<class T>(T& mirror, T v) {
    WDL_MutexLock lock(mMutex);
    if (v == mirror)
      return false;
    mirror = v;
    return true;
  };
  auto storeInt = [&](int32_t& mirror) { return store(mirror, IntValue(idx)); };
  auto storeReal = [&](double& mirror) { return store(mirror, value); };
  auto storeWord = [&](uint32_t& mirror) { return store(mirror, static_cast<uint32_t>(IntValue(idx))); };
  if (idx >= kIL_Min_Mode && idx <= kDialog_Min_Period)
    return ApplyAlertGroup((idx - kIL_Min_Mode) / 3);
  if (idx >= kGraphTimescale && idx <= kGraphPSR)
  {
    for (int i = kGraphTimescale; i < kGraphTimescale + kGraphSettingCount; ++i)
      StoreGraphSetting(i, IntValue(i));
    return UpdateGraphSettings();
  }
  if (idx >= kMaxVal_lm && idx <= kMinVal_lm)
    storeReal(s.lmLevels[idx - kMaxVal_lm]);
  else if (idx >= kColor_MeterPeakLED_lmc && idx < kColor_MeterPeakLED_lmc + kMeterColorCount)
    storeWord(s.meterColorsA.packed[idx - kColor_MeterPeakLED_lmc]);
  else if (idx >= kMaxVal_pk && idx <= kMinVal_pk)
    storeReal(s.peakLevels[idx - kMaxVal_pk]);
  else if (idx >= kColor_MeterPeakLED_pkc && idx < kColor_MeterPeakLED_pkc + kMeterColorCount)
    storeWord(s.meterColorsB.packed[idx - kColor_MeterPeakLED_pkc]);
  else if (idx == kColor_BG_Readoutc)
    storeWord(s.readoutColors.base);
  else if (idx >= kColor_BG_ILc && idx < kColor_BG_ILc + kReadoutGroupCount * kReadoutGroupSize)
  {
    const int k = idx - kColor_BG_ILc;
    storeWord(s.readoutColors.groups[k / kReadoutGroupSize][k % kReadoutGroupSize]);
  }
  else if (idx >= kCsvExportIL && idx < kCsvExportIL + kCsvExportCount)
  {
    storeInt(s.csvExport[idx - kCsvExportIL]);
    return;
  }

  switch (idx)
  {
    case kGuiScale:
    case kGuiWidth:
    case kGuiHeight:
    case kGuiLayout: return UpdateEditorGeometry();
    // The scale refresh switches the editor's tooltips, on the editor's thread.
    case kToggleTooltips: storeInt(s.tooltips); break;
    case kDisplayMode: storeInt(s.displayMode); break;
    case kSetup: storeInt(s.setup); break;
    case kSetupPage: storeInt(s.setupPage); break;
    case kSync: storeInt(s.sync); return;
    case kReset:
      if (storeInt(s.reset) && s.reset == 1)
        ResetMeasurementLocked();
      return;
    case kPlay: storeInt(s.play); return;
    case kWriteAutomationData: storeInt(s.writeAutomationData); return;
    case kPreGain: storeReal(s.preGain); return;
    case kMatchIL:
    case kMatchSL:
    case kMatchML:
      if (storeInt(s.match[idx - kMatchIL]) && s.match[idx - kMatchIL] == 1)
        MatchGain(idx);
      return;
    case kLoudness_Target: storeReal(s.loudnessTarget); break;
    case kPeak_Limit:
    case kTruePeak_mode:
    {
      // Hosts and recalls send values again that did not change: those leave the limiter alone.
      const bool ceiling = store(s.maxPeakTarget, GetParam(kPeak_Limit)->Value());
      const bool mode = store(s.peakMode, IntValue(kTruePeak_mode));
      if (ceiling || mode)
        UpdateLimiterLocked();
      break;
    }
    case kEnableLimiter: storeInt(s.enableLimiter); return;
    case kGate_mode:
      storeInt(s.gateMode);
      SetupEngine();
      break;
    case kSL_IntWindow: storeReal(s.slWindowMs); return SetupEngine();
    case kML_IntWindow: storeReal(s.mlWindowMs); return SetupEngine();
    case kChannelConfig: storeInt(s.channelConfig); return ResetMeasurementLocked();
    case kChannelRouting: storeInt(s.channelRouting); break;
    case kUnitMode: storeInt(s.unitMode); break;
    // The mirror keeps the offset on its 0.1 dB step, as the levels shown against it are kept: a
    // host sends it as a 32-bit float (-12.2 arrives as -12.19999981), and a level equal to it
    // must read 0, not the float's error, whose sign would show as "-0.0".
    case kRefOffset: store(s.refOffset, levels::RoundToTenth(value)); break;
    // A new weighting sets the engine up again too, so that no measurement mixes two weightings.
    case kWFilterMode: storeInt(s.weightingMode); return SetupEngine();
    case kWFilterLCFreq: storeReal(s.lowCutFreq); return SetupEngine();
    case kWFilterLCSlope: storeInt(s.lowCutSlope); return SetupEngine();
    case kWFilterHCFreq: storeReal(s.highCutFreq); return SetupEngine();
    case kWFilterHCSlope: storeInt(s.highCutSlope); return SetupEngine();
    case kLRange_mode: storeInt(s.rangeMode); break;
    case kTimerMode:
      storeInt(s.timerMode);
      ResetMeasurementLocked();
      break;
    case kScaleLabelMode_lm: storeInt(s.lmScale); break;
    case kScaleLabelMode_pk: storeInt(s.peakScale); break;
    case kExportDecimalFormat: storeInt(s.exportDecimalFormat); return;
    case kExportCsvSeparator: storeInt(s.exportCsvSeparator); return;
    case kAutoExportLogCSV: storeInt(s.autoExportLogCSV); return;
    case kOnlineUpdateCheck: storeInt(s.updateCheck); return;
    case kMeasurementMode: storeInt(s.measurementMode); return SetupEngine();
    default:
      // The output parameters and "RVC11"/"RVC13" mirror nothing; the scale and colour
      // mirrors stored above refresh the scales.
      if ((idx >= kOutIL && idx <= kOutPeakMaxAlert) || idx == kColor_RVC11 || idx == kColor_RVC13)
        return;
      break;
  }
  ConfigureMeterScales();
}

void Vantorelix::ApplyAlertGroup(int triple)
{
  int triples[2] = {triple, -1};
  if (triple < kPairedTriples)
    triples[1] = triple + kPairedTriples;
  else if (triple < 2 * kPairedTriples)
    triples[0] = triple - kPairedTriples, triples[1] = triple;
  {
    // Blocks advance the alert records under the plug-in mutex: the new settings and the cleared
    // run state reach the next block together, and no block's update outlives the clear.
    WDL_MutexLock lock(mMutex);
    for (int t : triples)
    {
      if (t < 0)
        continue;
      const int mode = kIL_Min_Mode + 3 * t;
      AlertState& alert = mSettings.alerts[kAlertRecordOfTriple[t]];
      alert.mode = static_cast<AlertMode>(IntValue(mode));
      // On its 0.1 step, as the readings it is compared with: the float a host sends would put a
      // reading equal to the threshold on one side of it or the other.
      alert.level = levels::RoundToTenth(GetParam(mode + kAlertLevelOffset)->Value());
      alert.period = GetParam(mode + kAlertPeriodOffset)->Value();
      alert.ClearRunState();
    }
  }
  const AlertIndex record = kAlertRecordOfTriple[triple];
  if (record == kAlertPlrMin || record == kAlertPsrMin)
    ConfigureMeterScales();
}

void Vantorelix::UpdateEditorGeometry()
{
  // A layout the host schedules on its audio thread waits for the idle tick, which takes it in on
  // the main thread with the resize it asks for.
  if (OnAudioThreadNow())
  {
    mRequests.editorGeometry = 1;
    return;
  }
  MeterSettings& s = mSettings;
  const double scale = GetParam(kGuiScale)->Value();
  const int32_t width = IntValue(kGuiWidth), height = IntValue(kGuiHeight), layout = IntValue(kGuiLayout);
  {
    // Stored under the lock that the main thread reads the geometry under, and a settings copy on
    // another thread is taken under.
    WDL_MutexLock lock(mMutex);
    if (scale == s.guiScale && width == s.guiWidth && height == s.guiHeight && layout == s.layout)
      return;
    s.guiScale = scale;
    s.guiWidth = width;
    s.guiHeight = height;
    s.layout = layout;
  }
  mRequests.editorResize = 1;
}

// The new engine is built aside and swapped in, so the audio thread waits only for the swap and
// the filter design, not for windows of up to a minute to be allocated. The measurement is not
// reset: it starts again in the new engine. A value sent again unchanged, as hosts do when they
// replay automation or initialise, rebuilds nothing and keeps the measurement.
void Vantorelix::SetupEngine()
{
  // The audio thread, where nothing is allocated, leaves the set-up to the idle hook, recall or not.
  if (OnAudioThreadNow())
  {
    mRequests.engineSetup = 1;
    return;
  }
  // The audio thread and the host's other threads may store settings, recall a state or change
  // the sample rate meanwhile: what the engine is built from is read whole, under the lock.
  EngineDesign design;
  {
    WDL_MutexLock lock(mMutex);
    if (mRecalling)
    {
      mEngineSetupDue = true;
      return;
    }
    design = EngineDesign::Of(mSettings, mChain.sampleRate);
    if (mEngine && design == mEngineDesign)
      return;
  }
  std::unique_ptr<LoudnessEngine> engine = LoudnessEngine::Create(
    design.gateMode, design.measurementMode, design.sampleRate, design.slWindowMs, design.mlWindowMs);
  if (!engine)
    return;  // the running engine and filters stay
  WDL_MutexLock lock(mMutex);
  // A setting or the sample rate that changed while the engine was built brought a set-up of its
  // own, which builds for it: this engine, built for what was, is dropped.
  if (EngineDesign::Of(mSettings, mChain.sampleRate) != design)
    return;
  mEngine.swap(engine);
  DesignFilters(design.sampleRate);
  mEngineDesign = design;
}

void Vantorelix::ResetMeasurementLocked()
{
  WDL_MutexLock lock(mMutex);
  if (OnAudioThreadNow())
  {
    // The host and the editor hear of it from the idle hook, not from this thread, which leaves
    // the recall flags to the control thread even while it recalls.
    ClearMeasurement();
    mRequests.graphScrollRestore = 1;
  }
  // A recall brings "Graph Scroll" with the rest of its settings: the reset that a recalled
  // "Channel Config" or "Timer Mode" makes must not switch it back on.
  else if (mRecalling)
    ClearMeasurement();
  else
    ResetMeasurement();
}

// The audio thread runs the limiter under the plug-in mutex, so its set-up waits for the block.
// The limiter keeps its state: a reset would put the gain back to 1 while its lines hold audio
// that the detector has already seen, which would then leave above the ceiling.
void Vantorelix::UpdateLimiterLocked()
{
  WDL_MutexLock lock(mMutex);
  UpdateLimiter();
}

void Vantorelix::MatchGain(int matchIdx)
{
  if (OnAudioThreadNow())
  {
    mRequests.gainMatch = static_cast<uint8_t>(1 + matchIdx - kMatchIL);
    return;
  }
  double level = 0.0, target = 0.0, preGain = 0.0;
  {
    WDL_MutexLock lock(mMutex);
    // Taken under the lock: a set-up on another thread swaps the engine and frees the old one.
    const LoudnessEngine* engine = mEngine.get();
    if (!engine)
      return;
    target = mSettings.loudnessTarget;
    preGain = mSettings.preGain;
    // Only a window or gate that holds measured audio gives a level to match: an empty one
    // reads silence and would drive the gain to its maximum.
    switch (matchIdx)
    {
      case kMatchIL:
        if (engine->gateMode == GateMode::Dial)
        {
          if (!engine->dialogueGate.HasSpeech())
            return;
          level = levels::Loudness(engine->dialogueGate.MeanSpeechPower());
        }
        else if (engine->gateMode == GateMode::Off || engine->gateMode == GateMode::G8 ||
                 engine->gateMode == GateMode::G10)
        {
          if (!engine->integratedGate.HasBlocks())
            return;
          level = engine->integratedGate.integrated;
        }
        else
          return;
        break;
      case kMatchSL:
        if (!engine->shortTerm.hasData)
          return;
        level = levels::Loudness(engine->shortTerm.maximum);
        break;
      default:
        if (mSettings.gateMode < 0 || mSettings.gateMode > static_cast<int32_t>(GateMode::G10) ||
            !engine->momentary.hasData)
          return;
        level = levels::Loudness(engine->momentary.maximum);
        break;
    }
  }
  const double rounded = levels::RoundToTenth(level + levels::kLoudnessOffset);
  // The target is a level in dBFS, as the graph's target line and the log read it; the reference
  // offset only moves what the read-outs show (each "LU" factory preset sets both to the same
  // level), so it takes no part here: counted in, it left the audio that far below the target.
  const double gain = target - (rounded - preGain);
  PushParameterValue(kPreGain, false, gain);
  WDL_MutexLock lock(mMutex);
  mSettings.preGain = GetParam(kPreGain)->Value();
  ResetMeasurement();
}

void Vantorelix::FinishChange()
{
  mRequests.readoutRefresh = 1;
  mRequests.meterRefresh = 1;
  int latency = 0;
  {
    WDL_MutexLock lock(mMutex);
    latency = static_cast<int>(UpdateLatency());
    mChain.latency = latency;
    mPDCLatency = latency;
  }
  // The host's listeners hear of it without the plug-in mutex, which the audio thread waits on.
  if (ReportsLatencyAtOnce(GetHost(), GetAPI()) && GetLatency() != latency)
    NotifyLatency(*this, latency);
}

void Vantorelix::PushParameterValue(int paramIdx, bool isNormalised, double value)
{
  iplug::IParam* param = GetParam(paramIdx);
  if (isNormalised)
  {
    if (param->ToNormalised(param->Value()) == value)
      return;
    SetParameterValue(paramIdx, value, false);
    DeliverValueToEditor(paramIdx, value, true);
    return;
  }
  if (param->Value() == value)
    return;
  SetParameterValue(paramIdx, param->ToNormalised(param->Constrain(value)), false);
  DeliverValueToEditor(paramIdx, value, false);
}
