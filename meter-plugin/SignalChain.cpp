#include "meter-plugin/Vantorelix.h"

#include "meter-plugin/WallClock.h"

#include <atomic>
#include <ctime>

namespace {

constexpr double kBroadcastSurroundWeight = 1.189207;  // +1.5 dB on the power
constexpr double kCinemaSurroundWeight = 0.707;
constexpr uint32_t kLimiterLookAhead = 122;
constexpr uint32_t kLimiterHalfLength = 61;
static_assert(kLimiterLookAhead + PeakLimiter::kLongestExtraDelay == Vantorelix::kMaxChainLatency);

}  // namespace

bool Vantorelix::PrepareDsp()
{
  const double fs = GetSampleRate();
  const EngineDesign design = EngineDesign::Of(mSettings, fs);
  // Built aside: an engine that cannot be had leaves the running chain whole.
  std::unique_ptr<LoudnessEngine> engine = LoudnessEngine::Create(design.gateMode, design.measurementMode, fs,
                                                                  design.slWindowMs, design.mlWindowMs);
  if (!engine)
    return false;

  mRunning = 0;
  mActive = 0;
  mReadoutCounter.Prepare(50.0, fs);
  mMeterCounter.Prepare(50.0, fs);
  mOutputCounter.Prepare(50.0, fs);
  mHistoryCounter.Prepare(kHopMs, fs);
  mHistory.Clear();
  mMemory.Clear();
  // A limiter whose buffers cannot be had passes the audio through, undelayed: the latency then
  // counts none for it (UpdateLatency), and the meter runs on without it.
  mLimiter.Prepare(kLimiterLookAhead, 1, 1, fs);
  mEngine = std::move(engine);
  mClockRate = fs;
  mElapsedFrames = 0;
  FillChannelWeightTable(mBroadcastWeights, 0.0, kBroadcastSurroundWeight);
  FillChannelWeightTable(mCinemaWeights, 1.0, kCinemaSurroundWeight);
  DesignFilters(fs);
  mEngineDesign = design;
  UpdateLimiter();
  RefreshUtcOffset();
  return true;
}

void Vantorelix::RefreshUtcOffset()
{
  mUtcOffset.store(LocalUtcOffset(std::time(nullptr)), std::memory_order_relaxed);
}

WallReading Vantorelix::DisplayClock() const
{
  return ReadWallClock(mUtcOffset.load(std::memory_order_relaxed));
}

EngineDesign EngineDesign::Of(const MeterSettings& s, double sampleRate)
{
  // The settings hold the modes as the parameters do, as plain integers; the engine takes its own.
  return {sampleRate,
          static_cast<GateMode>(s.gateMode),
          static_cast<MeasurementMode>(s.measurementMode),
          s.slWindowMs,
          s.mlWindowMs,
          s.weightingMode,
          s.lowCutFreq,
          s.lowCutSlope,
          s.highCutFreq,
          s.highCutSlope};
}

void Vantorelix::DesignFilters(double sampleRate)
{
  const MeterSettings& s = mSettings;
  for (WeightingFilter& filter : mFilters)
    filter.Design(static_cast<uint32_t>(s.weightingMode), static_cast<uint32_t>(s.lowCutSlope),
                  static_cast<uint32_t>(s.highCutSlope), sampleRate, s.lowCutFreq, s.highCutFreq);
}

void Vantorelix::UpdateLimiter()
{
  const MeterSettings& s = mSettings;
  mLimiter.Setup(0, 1, 4, kLimiterHalfLength, static_cast<uint32_t>(s.peakMode), 1, 0.0, s.maxPeakTarget,
                 s.maxPeakTarget, 0.0, 0.0, 0.0);
  mChain.latency = static_cast<int32_t>(UpdateLatency());
}

uint32_t Vantorelix::UpdateLatency()
{
  if (!mSettings.enableLimiter || !mLimiter.Ready())
    return 0;
  mLimiter.latency = mLimiter.LookAheadLength() + mLimiter.ExtraDelay();
  return mLimiter.latency;
}

void Vantorelix::ResetMeasurement()
{
  ClearMeasurement();
  RestoreGraphScroll();
}

void Vantorelix::ClearMeasurement()
{
  mHistory.Clear();
  if (mEngine)
    mEngine->Reset();
  mElapsedFrames = 0;
  mFirstPointDue = true;
  // The limiter is left alone: its detector has seen the audio in its lines, which must still
  // leave under the ceiling.
  for (WeightingFilter& filter : mFilters)
    filter.ClearState();
  for (AlertState& alert : mSettings.alerts)
    alert.ClearRunState();
  mRequests.graphReset = 1;
}

void Vantorelix::RestoreGraphScroll()
{
  StoreGraphSetting(kGraphScroll, 1);
  iplug::IParam* scroll = GetParam(kGraphScroll);
  if (static_cast<int>(scroll->Value()) == 1)
    return;
  SetParameterValue(kGraphScroll, scroll->ToNormalised(1.0), true);
  DeliverValueToEditor(kGraphScroll, 1.0, false);
}

void Vantorelix::StoreGraphSetting(int paramIdx, int32_t value)
{
  WDL_MutexLock lock(mMutex);
  std::atomic_ref(mSettings.graph[static_cast<size_t>(paramIdx - kGraphTimescale)])
    .store(value, std::memory_order_relaxed);
}
