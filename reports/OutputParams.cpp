/*
 * Reads the loudness engine's results, turns them into the values of the output parameters under
 * the meter settings, and writes those to the host. WriteOutputParams reads the engine and
 * computes the values under the plug-in mutex, and returns early while there is no engine. It
 * pushes the values one by one after the lock is released. PushOutputValue writes each value
 * through its parameter's normalisation and, for a few host ids, wraps the write in gesture
 * notifications.
 */
#include "reports/OutputParams.h"

#include "meter-engine/LevelScales.h"
#include "meter-engine/LoudnessEngine.h"
#include "meter-plugin/Vantorelix.h"
#include "framework/WDLMutex.h"

#include <algorithm>

namespace {

using levels::RoundToTenth;
using levels::ShownLoudness;

// The hosts that record written values as automation only between gesture notifications.
bool HostWantsGestures(iplug::HostId host)
{
  // The host id is compared with four fixed ids; any other host, unknown ones included, gets plain
  // writes.
  return host == 5 || host == 21 || host == 22 || host == 34;
}

}  // namespace

MeasurementReading ReadMeasurement(const LoudnessEngine& engine)
{
  MeasurementReading r;
  r.gateMode = static_cast<int32_t>(engine.gateMode);
  r.integratedLoudness = engine.integratedGate.integrated;
  r.speechMeanPower = engine.dialogueGate.MeanSpeechPower();
  r.slPower = engine.shortTerm.mean;
  r.slMaxPower = engine.shortTerm.maximum;
  r.mlPower = engine.momentary.mean;
  r.mlMaxPower = engine.momentary.maximum;
  // In Dial mode the range figures come from the speech histogram; in every other mode they come
  // from the main histogram.
  const LoudnessHistogram& histogram = r.gateMode == kDialGate ? engine.speechHistogram : engine.mainHistogram;
  r.lra = histogram.range;
  r.lraLow = histogram.low;
  r.lraHigh = histogram.high;
  r.plr = engine.plr;
  r.psr = engine.psr;
  r.blockCount = engine.dialogueGate.BlockCount();
  r.speechBlockCount = engine.dialogueGate.SpeechBlockCount();
  r.speechPresent = engine.dialoguePresent;
  r.samplePeak = engine.samplePeak;
  r.samplePeakMax = engine.samplePeakMax;
  // The readings start at 0.0, so the largest value over all oversamplers is kept; with no
  // oversamplers both stay 0.0.
  for (const TruePeakOversampler& oversampler : engine.oversamplers)
  {
    r.truePeak = std::max(r.truePeak, oversampler.truePeak);
    r.truePeakMax = std::max(r.truePeakMax, oversampler.truePeakMax);
  }
  return r;
}

OutputValues ComputeOutputValues(const MeasurementReading& r, const MeterSettings& s)
{
  // The engine's gate mode is checked here, not the settings' one. A negative mode or one above
  // Dial counts as neither, so IL shows the silence level and LRA shows 0.
  const bool programme = r.gateMode >= 0 && r.gateMode < kDialGate;
  const bool dial = r.gateMode == kDialGate;
  const double ref = s.refOffset;
  // A range level of the gate's histogram, or no level when nothing is measured.
  const auto rangeLevel = [&](double level) {
    // The result is made relative to the reference offset. For example, a level of -23.0 with ref
    // 2.0 gives -25.0.
    return (programme || dial ? RoundToTenth(level) : levels::kSilenceLevel) - ref;
  };

  OutputValues out;
  if (programme)
    out.Add(kOutIL, RoundToTenth(r.integratedLoudness + levels::kLoudnessOffset) - ref);
  else if (dial)
    out.Add(kOutIL, RoundToTenth(ShownLoudness(r.speechMeanPower)) - ref);
  else
    out.Add(kOutIL, levels::kSilenceLevel - ref);
  out.Add(kOutSL, RoundToTenth(ShownLoudness(r.slPower)) - ref);
  out.Add(kOutML, RoundToTenth(ShownLoudness(r.mlPower)) - ref);
  // LRA is a difference between levels, so the reference offset does not shift it.
  out.Add(kOutLRA, programme || dial ? RoundToTenth(r.lra) : 0.0);
  out.Add(kOutPLR, RoundToTenth(r.plr - levels::kLoudnessOffset));
  out.Add(kOutPSR, RoundToTenth(r.psr));
  // This checks the settings' gate mode, unlike the engine mode used above; the two can differ.
  if (s.gateMode == kDialGate)
  {
    // Dividing is skipped when no blocks are counted. For example, 30 speech blocks of 120 give
    // 25.
    out.Add(kOutDialogPercentage, r.blockCount == 0 ? 0.0 : double(r.speechBlockCount) / r.blockCount * 100.0);
    out.Add(kOutDialogPresence, r.speechPresent);
  }
  // A peak mode other than 0 or 1 leaves all three peak rows out, so count falls short of the
  // array size.
  const bool truePeak = s.peakMode == 1;
  const bool samplePeak = s.peakMode == 0;
  if (truePeak || samplePeak)
    out.Add(kOutPeak, RoundToTenth(levels::AmplitudeLevel(truePeak ? r.truePeak : r.samplePeak)));
  out.Add(kOutSLMax, RoundToTenth(ShownLoudness(r.slMaxPower)) - ref);
  out.Add(kOutMLMax, RoundToTenth(ShownLoudness(r.mlMaxPower)) - ref);
  out.Add(kOutLRALow, rangeLevel(r.lraLow));
  out.Add(kOutLRAHigh, rangeLevel(r.lraHigh));
  if (truePeak || samplePeak)
    out.Add(kOutPeakMax, RoundToTenth(levels::AmplitudeLevel(truePeak ? r.truePeakMax : r.samplePeakMax)));
  out.Add(kOutILMaxAlert, s.alerts[kAlertIlMax].active);
  out.Add(kOutSLMaxAlert, s.alerts[kAlertSlMax].active);
  out.Add(kOutMLMaxAlert, s.alerts[kAlertMlMax].active);
  if (truePeak || samplePeak)
    out.Add(kOutPeakMaxAlert, s.alerts[truePeak ? kAlertTpMax : kAlertPeakMax].active);
  return out;
}

// The reading and the alert flags are taken under the plug-in mutex, so that all values come
// from one block; the parameters are written after it is released.
void Vantorelix::WriteOutputParams()
{
  OutputValues values;
  {
    WDL_MutexLock lock(mMutex);
    if (!mEngine)
      return;
    values = ComputeOutputValues(ReadMeasurement(*mEngine), mSettings);
  }
  for (int i = 0; i < values.count; ++i)
    PushOutputValue(values.items[i].paramIdx, values.items[i].value);
}

void Vantorelix::PushOutputValue(int paramIdx, double value)
{
  const iplug::IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  const bool gestures = HostWantsGestures(GetHost());
  if (gestures)
    NotifyHostGestureBegin(paramIdx);
  // Values outside the parameter's range would normalise past 0..1, so they are clamped.
  SetValueFromEditor(paramIdx, std::clamp(param->ToNormalised(value), 0.0, 1.0), false);
  if (gestures)
    NotifyHostGestureEnd(paramIdx);
}

void Vantorelix::PushOutputValueInt(int paramIdx, int value)
{
  PushOutputValue(paramIdx, value);
}
