#include "meter-engine/LoudnessEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "meter-engine/LevelScales.h"

namespace {

struct GatePair
{
  double absolute, relative;
};
constexpr GatePair kGateTable[4] = {{levels::kSilenceLevel, levels::kSilenceLevel},
                                    {-70.0, -8.0},
                                    {-70.0, -10.0},
                                    {-70.0, -10.0}};

double ClampWindowMs(double ms)
{
  return std::clamp(ms, 10.0, 60000.0);
}

// The window-peak smoother steps twice per 100 ms hop, not once per sample, so its coefficient
// is set per step: the distance to the windowed peak shrinks tenfold in 48 steps (2.4 s) at every
// sample rate, as it does at 48 kHz. Derived from the rate, it made PSR of a steady tone depend on
// the rate (-0.1 at 48 kHz, -3.1 at 192 kHz five seconds in).
constexpr double kWindowPeakStepsPerDecade = 48.0;

// The Leq(M) smoother steps once per momentary hop as well: its release shrinks the distance
// tenfold in 3.6 steps at every rate, as at 48 kHz. Derived from the rate, it made the integrated
// Leq(M) loudness of one programme read 1.1 dB apart at 48 and 192 kHz.
constexpr double kLeqMStepsPerDecade = 7.5e-5 * 48000.0;

}  // namespace

EngineSetup LoudnessEngine::Setup(GateMode gate, MeasurementMode mode, double sampleRate, double shortTermWindowMs,
                                  double momentaryWindowMs)
{
  // Built aside and moved in whole, so that a failure leaves the running engine untouched.
  EngineSetup result = EngineSetup::kOk;
  std::unique_ptr<LoudnessEngine> fresh = Create(gate, mode, sampleRate, shortTermWindowMs, momentaryWindowMs, &result,
                                                 dialogueGate.Detector());
  if (fresh)
    *this = std::move(*fresh);
  return result;
}

std::unique_ptr<LoudnessEngine> LoudnessEngine::Create(GateMode gate, MeasurementMode mode, double sampleRate,
                                                       double shortTermWindowMs, double momentaryWindowMs,
                                                       EngineSetup* result, const SpeechDetectorCalls& detector)
{
  std::unique_ptr<LoudnessEngine> engine(new (std::nothrow) LoudnessEngine);
  if (engine)
    engine->dialogueGate.UseDetector(detector);
  const EngineSetup built = engine ? engine->Build(gate, mode, sampleRate, shortTermWindowMs, momentaryWindowMs)
                                   : EngineSetup::kNoMemory;
  if (result)
    *result = built;
  if (built != EngineSetup::kOk)
    return nullptr;
  return engine;
}

EngineSetup LoudnessEngine::Build(GateMode gate, MeasurementMode mode, double fs, double shortTermWindowMs,
                                  double momentaryWindowMs)
{
  using enum EngineSetup;
  gateMode = gate;
  gateAbsolute = gateRelative = levels::kSilenceLevel;
  const auto gateIndex = static_cast<int32_t>(gate);
  if (gateIndex >= 0 && gateIndex < 4)
  {
    gateAbsolute = kGateTable[gateIndex].absolute;
    gateRelative = kGateTable[gateIndex].relative;
  }
  measurementMode = mode;

  momentaryMs = ClampWindowMs(momentaryWindowMs);
  shortTermMs = ClampWindowMs(shortTermWindowMs);
  // The windows take no memory: they refuse only a rate at which one of them or the hop would hold
  // no whole sample, or more than 32 bits count. A part that fails past them was refused its memory.
  if (!momentary.Prepare(momentaryMs, fs) || !shortTerm.Prepare(shortTermMs, fs))
    return kRateOutOfRange;
  leqMSmoother = Smoother{0.0, std::pow(10.0, -1.0 / kLeqMStepsPerDecade), 0.0};  // instant attack
  if (!powerHistory.Prepare(std::max(momentary.length, shortTerm.length)))
    return kNoMemory;
  if (!hopBuffer.Prepare(kHopMs, fs))
    return kNoMemory;
  if (!integratedGate.Prepare(IntegratedGate::kCapacity, gateAbsolute, gateRelative))
    return kNoMemory;
  // A rate the detector does not support leaves the gate disabled, not the engine unbuilt (memory
  // it is refused does, as any part's). Only
  // "Dial" feeds the gate; the other modes leave it unprepared and empty, which spares priming
  // the detector at every rebuild (a gate mode change rebuilds the engine).
  if (gateMode == GateMode::Dial && !dialogueGate.Prepare(IntegratedGate::kCapacity, hopBuffer.count, fs))
    return kNoMemory;
  if (!mainHistogram.Prepare(IntegratedGate::kCapacity, rangeAbsoluteGate, rangeRelativeGate, rangeLowPercentile,
                             rangeHighPercentile))
    return kNoMemory;
  if (!speechHistogram.Prepare(IntegratedGate::kCapacity, rangeAbsoluteGate, levels::kSilenceLevel, rangeLowPercentile,
                               rangeHighPercentile))
    return kNoMemory;
  plr = levels::kSilenceLevel;
  if (!peakTracker.Init(shortTermMs, fs))
    return kNoMemory;
  const double peakCoefficient = std::pow(10.0, -1.0 / kWindowPeakStepsPerDecade);
  windowPeakSmoother = Smoother{peakCoefficient, peakCoefficient, 0.0};
  for (auto& o : oversamplers)
    o.Prepare(fs);
  for (auto& b : ballistics)
    b.Setup(fs);
  Reset();
  return kOk;
}

void LoudnessEngine::Reset()
{
  samplePeak = samplePeakMax = samplePeakPeriodMax = 0.0;
  powerHistory.Clear();
  shortTerm.Clear();
  momentary.Clear();
  hopBuffer.Clear();
  integratedGate.Clear();
  dialogueGate.Reset();
  mainHistogram.Clear();
  speechHistogram.Clear();
  plr = levels::kSilenceLevel;
  psr = psrMin = 0.0;
  peakTracker.Clear();
  for (auto& o : oversamplers)
    o.Clear();
  for (auto& b : ballistics)
    b.Clear();
  dialoguePresent = 0;
  windowPeakSmoother.state = 0.0;
  leqMSmoother.state = 0.0;
}

namespace {

// peaks[i] = std::max(peaks[i], values[i]) for i < n, written four at a time so that the compiler
// takes four in one vector.
[[gnu::always_inline]] inline void RaiseTo(double* peaks, const double* values, int n)
{
  int i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k)
      peaks[i + k] = std::max(peaks[i + k], values[i + k]);
  for (; i < n; ++i)
    peaks[i] = std::max(peaks[i], values[i]);
}

// The largest of n magnitudes, four at a time, 0 for none; a NaN among them is passed over, as a
// running maximum passes it.
[[gnu::always_inline]] inline double LargestOf(const double* values, int n)
{
  using Quad = double __attribute__((vector_size(4 * sizeof(double))));
  Quad top = {};
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    Quad four;
    std::memcpy(&four, values + i, sizeof four);
    top = top < four ? four : top;  // std::max lane by lane
  }
  for (; i < n; ++i)
    top[0] = std::max(top[0], values[i]);
  return std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
}

// One or two meters through a run, in a function of their own so that the loop keeps its
// pointers and counts in registers rather than sharing them with the whole peak stage.
VECTOR_CLONES void FollowMeters(PeakBallistics* const* meters, const double* const* inputs, int count, int n)
{
  if (count == 2)
    SideBySideMeters<2>::Run(meters, inputs, n);
  else if (count == 1)
    SideBySideMeters<1>::Run(meters, inputs, n);
}

}  // namespace

VECTOR_CLONES LoudnessEngine::MetersToFollow LoudnessEngine::PeakStage(const uint8_t enabled[kChannels],
                                                                       int32_t peakMode, const double (*x)[kChannels],
                                                                       int n, bool leaveMeters)
{
  // The enabled channels are listed once so that the walks below skip the others freely.
  int measured[kChannels], idle[kChannels];
  int count = 0, idleCount = 0;
  for (int k = 0; k < kChannels; ++k)
  {
    if (enabled[k])
      measured[count++] = k;
    else
      idle[idleCount++] = k;
  }
  double framePeak[kPeakRun];  // what the windowed peak registers: the sample or the true peak
  double(&magnitudes)[kChannels][kPeakRun] = runMagnitudes_;
  double(&truePeaks)[kChannels][kPeakRun] = runTruePeaks_;
  const double* meterInput[kChannels];  // what each channel's meter reads
  double largestInput[kChannels];       // of what each measured channel's meter reads in the run
  MetersToFollow left;
  for (int start = 0; start < n; start += kPeakRun)
  {
    const int run = std::min(kPeakRun, n - start);
    const double(*frames)[kChannels] = x + start;
    // Channel by channel, so that the frames' maxima do not wait on one another. A NaN sample
    // raises no maximum (it is passed over), so the order of the compares does not matter; the
    // maxima take each channel's largest once, in vectors, in true-peak mode in the interpolator's
    // own pass over the samples.
    double runPeak = 0.0;
    samplePeak = 0.0;
    for (int j = 0; j < count; ++j)
    {
      const int k = measured[j];
      samplePeak = std::max(samplePeak, std::abs(frames[run - 1][k]));
      if (peakMode != 0)
      {
        const auto largest = oversamplers[k].Process(&frames[0][k], kChannels, run, truePeaks[j]);
        largestInput[j] = largest.truePeak;
        runPeak = std::max(runPeak, largest.magnitude);
        meterInput[j] = truePeaks[j];
      }
      else
      {
        for (int i = 0; i < run; ++i)
          magnitudes[j][i] = std::abs(frames[i][k]);
        largestInput[j] = LargestOf(magnitudes[j], run);
        runPeak = std::max(runPeak, largestInput[j]);
        meterInput[j] = magnitudes[j];
      }
    }
    samplePeakMax = std::max(samplePeakMax, runPeak);
    samplePeakPeriodMax = std::max(samplePeakPeriodMax, runPeak);

    // Channels that are not enabled keep their last true peak in every frame's maximum. No true
    // peak is ever a NaN, so the order in which the maxima are taken does not matter.
    double idlePeak = 0.0;
    if (peakMode != 0)
      for (int j = 0; j < idleCount; ++j)
        idlePeak = std::max(idlePeak, oversamplers[idle[j]].truePeak);
    std::fill_n(framePeak, run, idlePeak);
    for (int j = 0; j < count; ++j)
      RaiseTo(framePeak, meterInput[j], run);
    peakTracker.Update(framePeak, run);
    // One or two meters run as plain code, side by side; more run in the lanes of vectors, four
    // a vector, where the branches become selections.
    PeakBallistics* meters[kChannels];
    for (int j = 0; j < count; ++j)
      meters[j] = &ballistics[measured[j]];
    if (count > 2)
    {
      if (count <= 4)
        PeakBallistics::RunSideBySide<1>(meters, meterInput, count, run);
      else if (count <= 8)
        PeakBallistics::RunSideBySide<2>(meters, meterInput, count, run);
      else
        PeakBallistics::RunSideBySide<3>(meters, meterInput, count, run);
    }
    else
    {
      for (int j = 0; j < count; ++j)
        meters[j]->RaiseMaxima(largestInput[j]);
      if (!leaveMeters)
        FollowMeters(meters, meterInput, count, run);
      else if (count > 0)
        left = {count, {meters[0], meters[count - 1]}, {meterInput[0], meterInput[count - 1]}};
    }
  }
  return left;
}

void LoudnessEngine::ProcessPeaks(const uint8_t enabled[kChannels], int32_t peakMode, const double (*x)[kChannels],
                                  int n)
{
  if (IsSetUp())
    PeakStage(enabled, peakMode, x, n, false);
}

ChannelList::ChannelList(const ChannelConfig& config)
{
  for (int k = 0; k < kMeterChannels; ++k)
    if (config.enabled[k])
      index[count++] = k;
}

int LoudnessEngine::FramesToHop() const
{
  if (gateMode == GateMode::Dial)
    return 1;
  return std::max(1, std::min(momentary.hopLength - momentary.hopCounter, shortTerm.hopLength - shortTerm.hopCounter));
}

VECTOR_CLONES void LoudnessEngine::LoudnessStage(const ChannelList& channels, bool truePeak, bool leqM,
                                                 const double (*y)[kChannels], const double* speech, int n,
                                                 const MetersToFollow& meters)
{
  // The windows take the frames in runs that end at the end of a hop at the latest, so that
  // the hop's work sees the windows as they are at its last frame. Frame i of a run that starts
  // at `start` is frame start + i of the stage's n.
  auto runs = [&](auto alongside) __attribute__((always_inline))
  {
    constexpr int kRun = 64;
    double power[kRun];
    for (int start = 0; start < n;)
    {
      const int run = std::min({n - start, FramesToHop(), kRun});
      const int count = channels.count;
      // A frame's power sums its channels' squares in channel order, from 0; taken channel by
      // channel, the frames' sums do not wait on one another. A square is never -0, so adding the
      // first to 0 leaves it as it is.
      const double(*frames)[kChannels] = y + start;
      if (count == 0)
        std::fill_n(power, run, 0.0);
      for (int j = 0; j < count; ++j)
      {
        const int k = channels.index[j];
        if (j == 0)
          for (int i = 0; i < run; ++i)
            power[i] = frames[i][k] * frames[i][k];
        else
          for (int i = 0; i < run; ++i)
            power[i] += frames[i][k] * frames[i][k];
      }
      if (count > 0 && measurementMode == MeasurementMode::AES17)
        for (int i = 0; i < run; ++i)
          power[i] = 2.0 * power[i] / count;
      else if (count > 0 && measurementMode == MeasurementMode::Avg)
        for (int i = 0; i < run; ++i)
          power[i] = power[i] / count;
      SlidingPowerWindow* const windows[] = {&momentary, &shortTerm};
      SlidingPowerWindow::Step(powerHistory, windows, power, run, [&, start](int i) { alongside(start + i); });
      start += run;
      FinishFrame(truePeak, leqM, speech[start - 1]);
    }
  };
  // The meters the peak stage left follow in the windows' loop.
  if (meters.count == 2)
  {
    SideBySideMeters<2> follow(meters.meters, meters.inputs);
    runs([&](int i) { follow.Follow(i); });
    follow.Finish(n);
  }
  else if (meters.count == 1)
  {
    SideBySideMeters<1> follow(meters.meters, meters.inputs);
    runs([&](int i) { follow.Follow(i); });
    follow.Finish(n);
  }
  else
    runs([](int) {});
}

void LoudnessEngine::Measure(const ChannelConfig& config, int32_t peakMode, bool active, bool leqM,
                             const double (*x)[kChannels], const double (*y)[kChannels], const double* speech, int n)
{
  if (!(active && gateMode >= GateMode::Off && gateMode <= GateMode::Dial))
  {
    ProcessPeaks(config.enabled, peakMode, x, n);
    return;
  }
  if (!IsSetUp())
    return;
  const ChannelList channels(config);
  for (int start = 0; start < n; start += kPeakRun)
  {
    const int run = std::min(kPeakRun, n - start);
    const MetersToFollow meters = PeakStage(config.enabled, peakMode, x + start, run, true);
    LoudnessStage(channels, peakMode != 0, leqM, y + start, speech + start, run, meters);
  }
}

void LoudnessEngine::FinishFrame(bool truePeak, bool leqM, double speechSample)
{
  if (gateMode != GateMode::Dial)
  {
    if (momentary.hopTick)
    {
      const double block = leqM ? leqMSmoother.Step(std::abs(momentary.mean)) : momentary.mean;
      integratedGate.AddBlock(block);
    }
    if (shortTerm.full && shortTerm.hopTick)
      mainHistogram.Add(shortTerm.mean);
    if (momentary.full && momentary.hopTick)
      UpdatePlr(levels::RoundToTenth(integratedGate.integrated), truePeak);
    if (shortTerm.hopTick)
      UpdatePsr();
    return;
  }

  // Dial: the hop's samples go to the speech detector and blocks are not smoothed.
  hopBuffer.Push(static_cast<float>(speechSample));
  if (momentary.hopTick)
    integratedGate.AddBlock(momentary.mean);
  if (hopBuffer.complete)
  {
    // The short-term power is delayed as the block power is, so both meet the decision about
    // their own block; one whose window was not yet full stays out, as in the main histogram.
    const bool speech = dialogueGate.ProcessBlock(hopBuffer.samples.get(), momentary.mean) == 1;
    const DelayedShortTerm delayed = dialogueGate.DelayShortTerm({shortTerm.mean, shortTerm.full != 0});
    dialoguePresent = speech ? 1 : 0;
    if (speech && delayed.windowFull)
      speechHistogram.Add(delayed.power);
  }
  if (shortTerm.full && shortTerm.hopTick)
    mainHistogram.Add(shortTerm.mean);
  if (momentary.full && dialogueGate.HasSpeech())
    UpdatePlr(levels::RoundToTenth(levels::Loudness(dialogueGate.MeanSpeechPower())), truePeak);
  if (shortTerm.hopTick)
    UpdatePsr();
}

void LoudnessEngine::UpdatePlr(double reference, bool truePeak)
{
  const double peak = truePeak ? TruePeakMax() : samplePeakMax;
  const double peakLevel = levels::RoundToTenth(levels::AmplitudeLevel(peak));
  // The reference is the loudness as measured, which is shown kLoudnessOffset higher, and PLR is
  // shown as much lower: its floor lies there, so that no ratio, none either without loudness,
  // shows below 0.
  constexpr double floor = levels::kLoudnessOffset;
  plr = reference < -141.0 ? floor : std::max(floor, peakLevel - reference);
}

void LoudnessEngine::UpdatePsr()
{
  const double shortTermLoudness = levels::Loudness(shortTerm.mean);
  peakTracker.level = peakTracker.Maximum();
  const double a = peakTracker.level > levels::kSilenceLevel ? levels::DbToAmplitude(peakTracker.level) : 0.0;
  double peakLevel = levels::kSilenceLevel;
  if (std::abs(windowPeakSmoother.Step(a)) > levels::kAmplitudeFloor)
  {
    // Above the floor the smoother advances a second time with the same windowed peak.
    peakLevel = levels::UnflooredAmplitudeLevel(windowPeakSmoother.Step(a));
  }
  psr = peakLevel - shortTermLoudness - levels::kLoudnessOffset;
  psrMin = shortTerm.full ? std::min(psrMin, psr) : psr;
}

void LoudnessEngine::ClearPeriodMaxima()
{
  samplePeakPeriodMax = 0.0;
  for (auto& o : oversamplers)
    o.truePeakPeriodMax = 0.0;
}

double LoudnessEngine::TruePeakMax() const
{
  double peak = 0.0;
  for (const auto& o : oversamplers)
    peak = std::max(peak, o.truePeakMax);
  return peak;
}

double LoudnessEngine::TruePeakPeriodMax() const
{
  double peak = 0.0;
  for (const auto& o : oversamplers)
    peak = std::max(peak, o.truePeakPeriodMax);
  return peak;
}
