#include "meter-engine/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "meter-engine/LevelScales.h"
#include "meter-engine/SampleCount.h"
#include "meter-engine/VectorClones.h"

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

void Crossfade::Prepare(double sampleRate)
{
  crossfadeLimit_ = std::max(1, SampleCount(200.0, sampleRate));
}

void Crossfade::Clear(int delay)
{
  toggle_ = 1;
  periodCounter_ = 0;
  gainA_ = 0.0;
  gainB_ = 1.0;
  stepA_ = stepB_ = 0.0;
  SetDelay(delay);
}

void Crossfade::SetDelay(int delay)
{
  requested_ = delay;
  delayA_ = delayB_ = currentTarget_ = delay;
}

namespace {

// A gain held between 0 and 1, by a minimum and a maximum rather than branches.
[[gnu::always_inline]] inline double Bounded(double gain)
{
  return std::min(std::max(gain, 0.0), 1.0);
}

}  // namespace

const Crossfade::Ramp& Crossfade::Ramps::Of(double startA, double startB, double stepA, double stepB)
{
  for (const Ramp& ramp : ramps_)
    if (ramp.startA == startA && ramp.startB == startB && ramp.stepA == stepA && ramp.stepB == stepB)
      return ramp;
  Ramp& ramp = ramps_[next_];
  next_ = (next_ + 1) % kRamps;
  ramp.startA = startA;
  ramp.startB = startB;
  ramp.stepA = stepA;
  ramp.stepB = stepB;
  // A fade moves one way through a period, so its gain leaves 0 to 1 at most once and stays at
  // the bound it passed: the steps are summed on their own, a chain that waits on nothing else,
  // and held between the bounds after.
  double a = startA, b = startB;
  for (int t = 0; t <= Ramp::kSteps; ++t)
  {
    ramp.gainA[t] = Bounded(a);
    ramp.gainB[t] = Bounded(b);
    a += stepA;
    b += stepB;
  }
  return ramp;
}

void Crossfade::Advance(int n, Plan& plan, Ramps& ramps)
{
  const int d = Delay();
  const double step = 1.0 / std::max(1, std::min(d, crossfadeLimit_));
  plan.count = 0;
  for (int j = 0; j < n;)
  {
    // Each period of d samples swaps the taps and fades from the old delay to the new one.
    if (periodCounter_ == 0)
    {
      toggle_ ^= 1u;
      currentTarget_ = d;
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
      startA_ = gainA_;
      startB_ = gainB_;
    }
    if (plan.count == 0 || plan.stretches[plan.count - 1].delayA != delayA_ ||
        plan.stretches[plan.count - 1].delayB != delayB_)
      plan.stretches[plan.count++] = {j, delayA_, delayB_};
    // The rest of the period, or of the run. The counter starts again where it comes to the
    // target, counting round its width where it has passed it (a delay set mid-period).
    const uint32_t left = static_cast<uint32_t>(currentTarget_) - 1u - periodCounter_;
    const int m = static_cast<int>(std::min<uint64_t>(uint64_t(left) + 1, uint64_t(n - j)));
    const uint32_t steps = periodCounter_;
    periodCounter_ = m == int64_t(left) + 1 ? 0 : periodCounter_ + static_cast<uint32_t>(m);
    if (uint64_t{steps} + uint64_t(m) <= uint64_t{Ramp::kSteps})
    {
      // Within the first steps of the period: its ramp has them.
      const Ramp& ramp = ramps.Of(startA_, startB_, stepA_, stepB_);
      std::copy_n(ramp.gainA + steps, m, plan.gainA + j);
      std::copy_n(ramp.gainB + steps, m, plan.gainB + j);
      gainA_ = ramp.gainA[steps + uint32_t(m)];
      gainB_ = ramp.gainB[steps + uint32_t(m)];
      j += m;
      continue;
    }
    // Past them, the steps go on from where the period stands, as the ramp's do.
    double a = gainA_, b = gainB_;
    for (const int end = j + m; j < end; ++j)
    {
      plan.gainA[j] = Bounded(a);
      plan.gainB[j] = Bounded(b);
      a += stepA_;
      b += stepB_;
    }
    gainA_ = Bounded(a);
    gainB_ = Bounded(b);
  }
}

const Crossfade::Plan& SharedCrossfade::Follow(Crossfade& state, int n)
{
  // The plan made last first: every line after the first of a run follows it.
  for (int back = 1; back <= kPlans; ++back)
  {
    const Made& made = made_[(next_ + kPlans - back) % kPlans];
    if (n == made.frames && state == made.from)
    {
      state = made.to;
      return made.plan;
    }
  }
  Made& made = made_[next_];
  next_ = (next_ + 1) % kPlans;
  made.from = state;
  state.Advance(n, made.plan, ramps_);
  made.to = state;
  made.frames = n;
  return made.plan;
}

bool CrossfadeDelay::Prepare(int capacity, double sampleRate)
{
  ring_ = ClearedArray(capacity);
  if (!ring_)
    return false;
  length_ = capacity;
  fade_.Prepare(sampleRate);
  Clear();
  return true;
}

void CrossfadeDelay::Clear()
{
  std::fill(ring_.get(), ring_.get() + length_, 0.0);
  writePos_ = 0;
  fade_.Clear(std::clamp(requested_, 0, length_));
}

void CrossfadeDelay::SetDelay(int requested)
{
  requested_ = requested;
  fade_.SetDelay(std::clamp(requested, 0, length_));
}

template <class Use>
[[gnu::always_inline]] inline void CrossfadeDelay::Tap(int delay, const double* in, int from, int to, Use use) const
{
  const int back = delay == 0 ? length_ : delay;
  // Inputs of earlier runs, from the ring (which this run has not yet written), then this run's.
  const int fromRing = std::max(0, std::min(to, back) - from);
  if (fromRing > 0)
  {
    int i = writePos_ + from - back;
    if (i < 0)
      i += length_;
    const int first = std::min(fromRing, length_ - i);
    use(ring_.get() + i, from, from + first);
    use(ring_.get(), from + first, from + fromRing);
  }
  const int j = from + fromRing;
  if (j < to)
    use(in + j - back, j, to);
}

[[gnu::always_inline]] inline void CrossfadeDelay::Run(const double* in, double* out, int n, SharedCrossfade& plans)
{
  const Crossfade::Plan& plan = plans.Follow(fade_, n);
  const double* gainA = plan.gainA;
  const double* gainB = plan.gainB;
  for (int s = 0; s < plan.count; ++s)
  {
    const Crossfade::Plan::Stretch& stretch = plan.stretches[s];
    const int from = stretch.from;
    const int to = s + 1 < plan.count ? plan.stretches[s + 1].from : n;
    if (stretch.delayA == stretch.delayB)
    {
      // Both taps read the same samples, as they do once the delay has settled.
      Tap(stretch.delayA, in, from, to, [&](const double* tap, int j0, int j1) {
        for (int j = j0; j < j1; ++j)
          out[j] = tap[j - j0] * gainA[j] + tap[j - j0] * gainB[j];
      });
      continue;
    }
    double tapA[Crossfade::kRun];
    Tap(stretch.delayA, in, from, to,
        [&](const double* tap, int j0, int j1) { std::copy(tap, tap + j1 - j0, tapA + j0); });
    Tap(stretch.delayB, in, from, to, [&](const double* tap, int j0, int j1) {
      for (int j = j0; j < j1; ++j)
        out[j] = tapA[j] * gainA[j] + tap[j - j0] * gainB[j];
    });
  }
  // The run's inputs into the ring; only the last length_ of them stay.
  const int kept = std::min(n, length_);
  const int pos = (writePos_ + n - kept) % length_;
  const int first = std::min(kept, length_ - pos);
  std::copy_n(in + n - kept, first, ring_.get() + pos);
  std::copy_n(in + n - kept + first, kept - first, ring_.get());
  writePos_ = (writePos_ + n) % length_;
}

bool LimiterChannel::Prepare(int bufferLength, double sampleRate)
{
  sampleRate_ = sampleRate;
  window_ = ClearedArray(bufferLength);
  envelopes_ = ClearedArray(bufferLength);
  if (!window_ || !envelopes_)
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

namespace {

// The largest magnitude of n values that are numbers, in four maxima side by side rather than
// one chain of compares.
double LargestMagnitude(const double* v, int n)
{
  double m[4] = {};
  int j = 0;
  for (; j + 4 <= n; j += 4)
    for (int l = 0; l < 4; ++l)
      m[l] = std::max(m[l], std::abs(v[j + l]));
  for (; j < n; ++j)
    m[0] = std::max(m[0], std::abs(v[j]));
  return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

}  // namespace

void LimiterChannel::ComputeGains(const double* level, int n, double* gain)
{
  // The state and the settings in locals for the run, where the stores to the window and the
  // gains cannot reach them.
  const double r = ReleaseCoefficient();
  const double inputGain = inputGain_, threshold = threshold_;
  const int w = windowLength_;
  const int averaged = w / 2 * 2;
  double* const window = window_.get();
  double* const envelopes = envelopes_.get();
  double windowMax = windowMax_, envelope = envelope_, smoothSum = smoothSum_;
  int countdown = countdown_, windowPos = windowPos_, smoothPos = smoothPos_;
  // What the envelope rises to while the held maximum stands, worked out when it changes: the
  // held level's reduction where it is above the threshold, else nothing that lifts it.
  const auto reductionOf = [&](double held) {
    const double m = inputGain * held;
    return m > threshold ? (m - threshold) / m : -HUGE_VAL;
  };
  double target = reductionOf(windowMax);
  for (int i = 0; i < n; ++i)
  {
    const double a = std::abs(level[i]);
    if (a >= windowMax)
    {
      windowMax = a;
      countdown = w;
      target = reductionOf(windowMax);
    }
    else if (countdown < 1)
    {
      const Held held = Rescan(a, windowPos);
      windowMax = held.level;
      countdown = held.countdown;
      target = reductionOf(windowMax);
    }
    else
    {
      --countdown;
    }
    window[windowPos] = level[i];
    if (++windowPos == w)
      windowPos = 0;

    // The envelope decays and is raised to the target, by a branch: the same side is taken for
    // long, and the next frame's envelope then waits on neither the decay nor the compare.
    const double decayed = envelope * r;
    if (decayed < target)
    {
      envelope = target;
      KeepBranch();
    }
    else
      envelope = decayed;

    // Moving sum of the envelope over the last w frames (w - 1 for an odd w), and in gain[i]
    // for now.
    smoothSum += envelope - envelopes[smoothPos];
    envelopes[smoothPos] = envelope;
    if (++smoothPos == averaged)
      smoothPos = 0;
    gain[i] = smoothSum;
  }
  windowMax_ = windowMax;
  envelope_ = envelope;
  smoothSum_ = smoothSum;
  countdown_ = countdown;
  windowPos_ = windowPos;
  smoothPos_ = smoothPos;
  // The gains from the sums, in vectors.
  const double scale = gainScale_, reciprocal = reciprocalWindow_;
  for (int i = 0; i < n; ++i)
    gain[i] = scale * (1.0 - gain[i] * reciprocal);
  if (n > 0)
    gainReduction_ = std::min(1.0 - smoothSum * reciprocal, 1.0);
}

LimiterChannel::Held LimiterChannel::Rescan(double a, int windowPos) const
{
  // The held maximum has left the window: find the new one and how long it stays.
  const int w = windowLength_;
  const double* const window = window_.get();
  const double best = LargestMagnitude(window, w);
  // The first slot that holds it (the last, w - 1, where none before does): four at a time to
  // the four that hold it, then one by one.
  int slot = 0;
  while (slot + 4 < w && (std::abs(window[slot]) != best) & (std::abs(window[slot + 1]) != best) &
                           (std::abs(window[slot + 2]) != best) & (std::abs(window[slot + 3]) != best))
    slot += 4;
  while (slot + 1 < w && std::abs(window[slot]) != best)
    ++slot;
  const int next = slot == 0 ? 0 : slot + 1;
  if (a > best)
    return {a, w};
  return {best, next - windowPos + (next < windowPos ? w : 0)};
}

void LimiterChannel::Clear()
{
  std::fill(window_.get(), window_.get() + bufferLength_, 0.0);
  std::fill(envelopes_.get(), envelopes_.get() + bufferLength_, 0.0);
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

VECTOR_CLONES void PeakLimiter::DetectPeaks(const uint8_t enabled[kChannels], const double (*x)[kChannels], int n,
                                            double* samplePeak, double* truePeak)
{
  std::fill_n(samplePeak, n, 0.0);
  std::fill_n(truePeak, n, 0.0);
  double channelPeaks[kRun];
  for (int k = 0; k < kChannels; ++k)
  {
    if (!enabled[k])
      continue;
    for (int i = 0; i < n; ++i)
      samplePeak[i] = std::max(samplePeak[i], std::abs(x[i][k]));
    if (detectionMode_ != 1)
      continue;
    oversamplers_[k].Process(&x[0][k], kChannels, n, channelPeaks);
    for (int i = 0; i < n; ++i)
      truePeak[i] = std::max(truePeak[i], channelPeaks[i]);
  }
}

VECTOR_CLONES void PeakLimiter::ProcessRun(const uint8_t enabled[kChannels], const double (*x)[kChannels],
                                           double (*out)[kChannels], int n, int delayedChannels, bool limit)
{
  if (!ready_)
  {
    std::copy_n(&x[0][0], n * kChannels, &out[0][0]);
    return;
  }
  uint16_t entering = limit ? kGainOn : 0;
  for (int k = 0; k < kChannels; ++k)
    if (enabled[k])
      entering |= static_cast<uint16_t>(1u << k);
  double framePeak[kRun], truePeak[kRun];
  DetectPeaks(enabled, x, n, framePeak, truePeak);

  // The sample peak is delayed by as much as the audio is delayed beyond the look-ahead (the
  // true-peak interpolator's own delay), so that a peak meets the full reduction when it
  // reaches the gain. A true peak is never below the sample peak it contains.
  double level[kRun];
  DelaySamplePeaks(framePeak, level, n);
  if (detectionMode_ == 1)
    for (int i = 0; i < n; ++i)
      level[i] = std::max(truePeak[i], level[i]);
  else if (detectionMode_ != 0)
    std::fill_n(level, n, 0.0);
  double g[kRun];
  channels_[0].ComputeGains(level, n, g);

  // Which channels take it: the gain goes to the samples the detector saw enter, if it applied
  // then or applies now, so that one that entered gained and limited leaves limited though "Play"
  // has gone off or its channel out of the measurement since, and one the detector never saw
  // leaves unchanged.
  uint16_t gained[kRun];
  {
    uint16_t entries[kRun];
    std::fill_n(entries, n, entering);
    entries_.Run(entries, gained, n, gainStageDelay_);
  }
  // The channels that take the gain on every frame of the run, as they do while nothing changes.
  uint16_t allGained = 0xFFFF, arriving = 0;
  for (int i = 0; i < n; ++i)
  {
    arriving = gained[i];
    gained[i] = limit || (arriving & kGainOn) ? arriving : 0;
    allGained &= gained[i];
  }
  // On the frame the gain comes on, a sample past the gain stage that went in at 1 though the
  // detector saw it leaves with the gain of its frame instead, as every later one does. While
  // the gain is on no sample goes in at 1, so only the first frame of a run can have one.
  const uint16_t regained = limit ? ungained_ : 0;
  const double regain = lastGain_;
  if (n > 0)
  {
    ungained_ = static_cast<uint16_t>(arriving & ~gained[n - 1] & ~kGainOn);
    lastGain_ = g[n - 1];
    std::fill(gain, gain + kChannels, g[n - 1]);
    std::fill(gainReduction, gainReduction + kChannels, channels_[0].GainReduction());
  }

  // Channel by channel through the lines.
  for (int k = 0; k < kChannels; ++k)
  {
    if (!ThroughLines(enabled, k, delayedChannels))
      continue;
    LimiterChannel& c = channels_[k];
    double a[kRun], b[kRun];
    for (int i = 0; i < n; ++i)
      a[i] = x[i][k];
    c.delayA.Run(a, b, n, lookAheadFades_);
    delayB_[k].Run(b, a, n, extraFades_);
    if ((allGained >> k & 1u) != 0)
      for (int i = 0; i < n; ++i)
        a[i] *= g[i];
    else
      for (int i = 0; i < n; ++i)
        a[i] *= (gained[i] >> k & 1u) != 0 ? g[i] : 1.0;
    c.delayC.Run(a, b, n, lastFades_);
    if ((regained >> k & 1u) != 0)
      b[0] *= regain;
    for (int i = 0; i < n; ++i)
      out[i][k] = b[i];
  }
}

// After ProcessRun: clang builds a function for several instruction sets only where no call to it
// comes before its definition.
void PeakLimiter::Process(const uint8_t enabled[kChannels], const double (*x)[kChannels], double (*out)[kChannels],
                          int n, int delayedChannels, bool limit)
{
  for (int start = 0; start < n; start += kRun)
    ProcessRun(enabled, x + start, out + start, std::min(kRun, n - start), delayedChannels, limit);
}

void PeakLimiter::DelaySamplePeaks(const double* framePeak, double* delayed, int n)
{
  if (extraDelay_ == 0)
    std::copy_n(framePeak, n, delayed);
  else
    peakDelay_.Run(framePeak, delayed, n, extraDelay_);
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
