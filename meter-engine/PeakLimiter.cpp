#include "meter-engine/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "meter-engine/LevelScales.h"
#include "meter-engine/SampleCount.h"

namespace {

double GainOfDb(double db)
{
  return db <= levels::kSilenceLevel ? 0.0 : std::pow(10.0, db / 20.0);
}

std::unique_ptr<double[]> ClearedArray(int n)
{
  std::unique_ptr<double[]> a(new (std::nothrow) double[n]);
  if (a)
    std::fill(a.get(), a.get() + n, 0.0);
  return a;
}

// Whether channel k goes through the lines rather than straight out.
bool ThroughLines(const uint8_t enabled[PeakLimiter::kChannels], int k, int delayedChannels)
{
  return enabled[k] || k < delayedChannels;
}

}  // namespace

bool CrossfadeDelay::Prepare(int capacity, double sampleRate)
{
  ring_ = ClearedArray(capacity);
  if (!ring_)
    return false;
  length_ = capacity;
  crossfadeLimit_ = std::max(1, SampleCount(200.0, sampleRate));
  smoothing_ = std::exp(-2.0 * std::numbers::pi / crossfadeLimit_);
  oneMinusSmoothing_ = 1.0 - smoothing_;
  Clear();
  return true;
}

void CrossfadeDelay::Clear()
{
  std::fill(ring_.get(), ring_.get() + length_, 0.0);
  writePos_ = 0;
  lastTap_ = 0.0;
  toggle_ = 1;
  periodCounter_ = 0;
  gainA_ = 0.0;
  gainB_ = 1.0;
  stepA_ = stepB_ = 0.0;
  running_ = false;
  SetDelay(requested_);
}

void CrossfadeDelay::SetDelay(int requested)
{
  requested_ = requested;
  if (running_)
    return;
  // Both taps at the delay, so that the first period's crossfade is between equal samples.
  delayA_ = delayB_ = currentTarget_ = requested;
  smoothedDelay_ = requested;
}

double CrossfadeDelay::Step(double in)
{
  running_ = false;
  // A changed delay glides there; a settled one is used exactly.
  smoothedDelay_ = smoothedDelay_ * smoothing_ + requested_ * oneMinusSmoothing_;
  const int t = static_cast<int>(smoothedDelay_);
  int d = std::abs(t - requested_) < 2 ? requested_ : t;
  if (d == 0)
    d = 1;
  const double out = Read(d);
  ring_[writePos_] = in;
  if (++writePos_ == length_)
    writePos_ = 0;
  return out;
}

double CrossfadeDelay::Read(int d)
{
  // Each period of d samples swaps the taps and fades from the old delay to the new one.
  if (periodCounter_ == 0)
  {
    toggle_ ^= 1u;
    currentTarget_ = d;
    const double step = 1.0 / std::max(1, std::min(d, crossfadeLimit_));
    if (toggle_ == 1)
    {
      delayB_ = d;
      stepB_ = step;
      stepA_ = -step;
    }
    else
    {
      delayA_ = d;
      stepA_ = step;
      stepB_ = -step;
    }
  }
  else
  {
    d = currentTarget_;
  }
  periodCounter_ = static_cast<int>(periodCounter_ + 1) == d ? 0 : periodCounter_ + 1;

  auto tap = [this](int delay, double fallback) {
    if (delay < 0 || delay > length_)
      return fallback;
    const int i = writePos_ - delay;
    return ring_[i < 0 ? i + length_ : i];
  };
  const double tapA = tap(delayA_, lastTap_);
  const double tapB = tap(delayB_, tapA);
  lastTap_ = tapB;
  const double result = tapA * gainA_ + tapB * gainB_;
  gainA_ = std::clamp(gainA_ + stepA_, 0.0, 1.0);
  gainB_ = std::clamp(gainB_ + stepB_, 0.0, 1.0);
  return result;
}

bool LimiterChannel::Prepare(int bufferLength, double sampleRate)
{
  sampleRate_ = sampleRate;
  window_ = ClearedArray(bufferLength);
  firstHalf_ = ClearedArray(bufferLength / 2);
  secondHalf_ = ClearedArray(bufferLength / 2);
  if (!window_ || !firstHalf_ || !secondHalf_)
    return false;
  if (!delayA.Prepare(bufferLength, sampleRate) || !delayC.Prepare(bufferLength, sampleRate))
    return false;
  bufferLength_ = bufferLength;
  windowLength_ = 1;
  smoothingMode_ = 0;
  ceilingGain_ = inputGain_ = release_ = 1.0;
  Clear();
  return true;
}

void LimiterChannel::Setup(int windowLength, double inputGainDb, double thresholdDb, double ceilingDb, double releaseMs)
{
  const int length = std::max(2, std::min(windowLength, bufferLength_));
  const bool changed = length != windowLength_ || smoothingMode_ != 1;
  windowLength_ = length;
  smoothingMode_ = 1;
  inputGain_ = GainOfDb(inputGainDb);
  threshold_ = GainOfDb(thresholdDb);
  ceilingGain_ = GainOfDb(ceilingDb);
  // A ceiling at or below -144 dB gives a zero threshold: the limiter then outputs silence
  // instead of dividing by zero.
  gainScale_ = threshold_ > 0.0 ? ceilingGain_ * inputGain_ / threshold_ : 0.0;
  release_ = std::pow(2.0, -1.0 / (sampleRate_ * std::max(releaseMs, 0.001) / 1000.0));
  reciprocalWindow_ = 1.0 / windowLength_;
  delayA.SetDelay(std::min(windowLength_ - 1, bufferLength_));
  delayC.SetDelay(std::min(bufferLength_ - (windowLength_ - 1), bufferLength_));
  if (changed)
    Clear();
}

double LimiterChannel::ComputeGain(double v)
{
  const double a = std::abs(v);
  const double r = ReleaseCoefficient();
  const int w = windowLength_;
  if (a >= windowMax_)
  {
    windowMax_ = a;
    countdown_ = w;
  }
  else if (countdown_ < 1)
  {
    // The held maximum has left the window: find the new one and how long it stays.
    int slot = 0;
    double best = std::abs(window_[0]);
    for (int i = 1; i < w; ++i)
    {
      if (std::abs(window_[i]) > best)
      {
        best = std::abs(window_[i]);
        slot = i;
      }
    }
    const int next = slot == 0 ? 0 : slot + 1;
    countdown_ = next - windowPos_ + (next < windowPos_ ? w : 0);
    windowMax_ = best;
    if (a > best)
    {
      windowMax_ = a;
      countdown_ = w;
    }
  }
  else
  {
    --countdown_;
  }
  window_[windowPos_] = v;
  if (++windowPos_ == w)
    windowPos_ = 0;

  const double m = inputGain_ * windowMax_;
  envelope_ *= r;
  if (m > threshold_)
    envelope_ = std::max(envelope_, (m - threshold_) / m);

  // Moving average of the last w envelope values, kept in two halves.
  const int half = w / 2;
  const double oldest = secondHalf_[smoothPos_];
  secondHalf_[smoothPos_] = firstHalf_[smoothPos_];
  firstHalf_[smoothPos_] = envelope_;
  smoothSum_ += envelope_ - oldest;
  if (++smoothPos_ >= half)
    smoothPos_ = 0;

  const double reduction = smoothSum_ * reciprocalWindow_;
  gain_ = gainScale_ * (1.0 - reduction);
  gainReduction_ = std::min(1.0 - reduction, 1.0);
  return gain_;
}

void LimiterChannel::Clear()
{
  std::fill(window_.get(), window_.get() + bufferLength_, 0.0);
  std::fill(firstHalf_.get(), firstHalf_.get() + bufferLength_ / 2, 0.0);
  std::fill(secondHalf_.get(), secondHalf_.get() + bufferLength_ / 2, 0.0);
  gain_ = 1.0;
  countdown_ = 0;
  envelope_ = windowMax_ = 0.0;
  windowPos_ = smoothPos_ = 0;
  smoothSum_ = 0.0;
}

bool PeakLimiter::Prepare(uint32_t bufferLength, int32_t unitA, uint32_t unitB, double sampleRate)
{
  ready_ = false;
  if (!(sampleRate > 0.0 && std::isfinite(sampleRate)) || bufferLength < 2 || bufferLength > 65536)
    return false;
  const uint32_t units = std::min(static_cast<uint32_t>(std::max(unitA, 1)), std::max(unitB, 1u));
  for (auto& c : channels_)
    if (!c.Prepare(static_cast<int>(bufferLength * units), sampleRate))
      return false;
  for (auto& o : oversamplers_)
    o.Prepare(sampleRate);
  extraDelay_ = kExtraDelayCapacity;
  for (auto& d : delayB_)
    if (!d.Prepare(kExtraDelayCapacity, sampleRate))
      return false;
  if (!peakDelay_.Prepare(kExtraDelayCapacity) ||
      !entries_.Prepare(static_cast<int>(bufferLength * units) + kExtraDelayCapacity))
    return false;
  Reset();
  ready_ = true;
  return true;
}

void PeakLimiter::Setup(uint32_t, uint32_t, uint32_t blockMode, uint32_t halfLength, uint32_t detectionMode,
                        uint32_t unit, double inputGainDb, double thresholdDb, double ceilingDb, double,
                        double releaseMs, double)
{
  const uint32_t units = std::max(unit, 1u);
  const uint32_t windowLength = blockMode == 4 && halfLength > 0 ? 2 * halfLength * units : 2 * units;
  for (auto& c : channels_)
    c.Setup(static_cast<int>(windowLength), inputGainDb, thresholdDb, ceilingDb, releaseMs);
  // The oversamplers are fed in true-peak mode only: after another mode they hold the audio of
  // the last time it ran. Clearing them cannot lift the gain, whose level is never below the
  // sample peak; the gain computers and the delayed sample peaks stay, so that the audio already
  // in the lines leaves at the reduction planned for it.
  if (detectionMode != detectionMode_)
    ClearOversamplers();
  detectionMode_ = detectionMode;
  UpdateDelays();
}

void PeakLimiter::UpdateDelays()
{
  extraDelay_ = detectionMode_ < 2 ? kExtraDelay : 0;
  for (auto& d : delayB_)
    d.SetDelay(std::min(extraDelay_, kExtraDelayCapacity));
  gainStageDelay_ = channels_[0].delayA.Delay() + delayB_[0].Delay();
}

double PeakLimiter::DelayedSamplePeak(double framePeak)
{
  if (extraDelay_ == 0)
    return framePeak;
  return peakDelay_.Step(framePeak, extraDelay_);
}

void PeakLimiter::Process(const uint8_t enabled[kChannels], const double x[kChannels], int delayedChannels, bool limit)
{
  if (!ready_)
  {
    std::copy(x, x + kChannels, output);
    return;
  }
  double framePeak = 0.0;
  double truePeak = 0.0;
  uint16_t entering = limit ? kGainOn : 0;
  for (int k = 0; k < kChannels; ++k)
  {
    if (!enabled[k])
      continue;
    entering |= static_cast<uint16_t>(1u << k);
    framePeak = std::max(framePeak, std::abs(x[k]));
    if (detectionMode_ == 1)
      truePeak = std::max(truePeak, oversamplers_[k].Process(x[k]));
  }
  // The sample peak is delayed by as much as the audio is delayed beyond the look-ahead (the
  // true-peak interpolator's own delay), so that a peak meets the full reduction when it
  // reaches the gain. A true peak is never below the sample peak it contains.
  const double samplePeak = DelayedSamplePeak(framePeak);
  const double level = detectionMode_ == 0 ? samplePeak : detectionMode_ == 1 ? std::max(truePeak, samplePeak) : 0.0;

  const double g = channels_[0].ComputeGain(level);
  const double reduction = channels_[0].GainReduction();
  // The gain goes to the samples the detector saw enter, if it applied then or applies now: one
  // that entered gained and limited leaves limited though "Play" has gone off or its channel out
  // of the measurement since, and one the detector never saw leaves unchanged.
  const uint16_t arriving = entries_.Step(entering, gainStageDelay_);
  const uint16_t gained = limit || (arriving & kGainOn) ? arriving : 0;
  // Unrolled, as the compiler does by itself for a plainer loop: each channel's lines are then
  // reached at fixed offsets.
#pragma GCC unroll 10
  for (int k = 0; k < kChannels; ++k)
  {
    gain[k] = g;
    gainReduction[k] = reduction;
    if (!ThroughLines(enabled, k, delayedChannels))
    {
      output[k] = x[k];
      continue;
    }
    output[k] = Delay(k, x[k], (gained >> k & 1u) != 0 ? g : 1.0);
  }
  // The sample in the last line took its gain a frame ago. On the frame the gain comes on, one
  // that went in at 1 though the detector saw it leaves with the gain of its frame instead, as
  // every later one does.
  if (limit && ungained_ != 0)
    for (int k = 0; k < kChannels; ++k)
      if ((ungained_ >> k & 1u) != 0 && ThroughLines(enabled, k, delayedChannels))
        output[k] *= lastGain_;
  ungained_ = static_cast<uint16_t>(arriving & ~gained & ~kGainOn);
  lastGain_ = g;
}

void PeakLimiter::Reset()
{
  for (auto& c : channels_)
    c.Clear();
  lastGain_ = 1.0;
  ClearOversamplers();
  peakDelay_.Clear();
}

void PeakLimiter::Restart()
{
  if (!ready_)
    return;
  Reset();
  for (int k = 0; k < kChannels; ++k)
  {
    channels_[k].delayA.Clear();
    channels_[k].delayC.Clear();
    delayB_[k].Clear();
  }
  entries_.Clear();
  ungained_ = 0;
}

void PeakLimiter::ClearOversamplers()
{
  for (auto& o : oversamplers_)
    o.Clear();
}
