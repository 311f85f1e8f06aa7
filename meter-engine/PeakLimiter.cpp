#include "meter-engine/PeakLimiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <new>

#include "meter-engine/Lanes.h"
#include "meter-engine/SampleCount.h"
#include "meter-engine/VectorClones.h"

namespace {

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

void Crossfade::Advance(int n, Plan& plan, Gains& gains, Ramps& ramps)
{
  plan.gainA = gains.a;
  plan.gainB = gains.b;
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
      std::copy_n(ramp.gainA + steps, m, gains.a + j);
      std::copy_n(ramp.gainB + steps, m, gains.b + j);
      gainA_ = ramp.gainA[steps + uint32_t(m)];
      gainB_ = ramp.gainB[steps + uint32_t(m)];
      j += m;
      continue;
    }
    // Past them, the steps go on from where the period stands, as the ramp's do.
    double a = gainA_, b = gainB_;
    for (const int end = j + m; j < end; ++j)
    {
      gains.a[j] = Bounded(a);
      gains.b[j] = Bounded(b);
      a += stepA_;
      b += stepB_;
    }
    gainA_ = Bounded(a);
    gainB_ = Bounded(b);
  }
}

bool CrossfadeCycle::Make(const Crossfade& from, Crossfade::Ramps& ramps)
{
  length_ = 0;
  const int d = from.Delay();
  const int length = 2 * d;
  if (length > kLongest)
    return false;
  // A period of at most kLongest / 2 steps takes its gains from its ramp whichever way it is cut,
  // so a run gives the gains and the final state of its single steps.
  Crossfade state = from;
  // Steps n samples on, in runs, with their gains written to `a` and `b`; false where a delay
  // has not settled.
  auto settledRun = [&](int n, double* a, double* b) {
    Crossfade::Plan plan;
    Crossfade::Gains gains;
    for (int done = 0; done < n;)
    {
      const int m = std::min(n - done, Crossfade::kRun);
      state.Advance(m, plan, gains, ramps);
      if (!(plan.count == 1 && plan.stretches[0].delayA == d && plan.stretches[0].delayB == d))
        return false;
      std::copy_n(gains.a, m, a + done);
      std::copy_n(gains.b, m, b + done);
      done += m;
    }
    return true;
  };
  // From the next period's start, where the cycle's place 0 is. A count past the delay (one set
  // mid-period shorter than the count) comes round only after counting round its width.
  if (state.periodCounter_ >= static_cast<uint32_t>(d))
    return false;
  // The gains on the way are written where the cycle's go, over which the cycle's are written.
  if (state.periodCounter_ != 0 && !settledRun(d - static_cast<int>(state.periodCounter_), gainA_, gainB_))
    return false;
  for (int start = 0; start < length; start += d)
  {
    states_[start] = state;
    if (!settledRun(d, gainA_ + start, gainB_ + start))
      return false;
    // Within a period only the count and the gains move, and the gains a state holds are those
    // its next sample takes.
    for (int count = 1; count < d; ++count)
    {
      Crossfade& within = states_[start + count];
      within = state;
      within.periodCounter_ = static_cast<uint32_t>(count);
      within.gainA_ = gainA_[start + count];
      within.gainB_ = gainB_[start + count];
    }
  }
  if (!(state == states_[0]))
    return false;
  for (int place = length; place < length + Crossfade::kRun; ++place)
  {
    gainA_[place] = gainA_[place % length];
    gainB_[place] = gainB_[place % length];
  }
  length_ = length;
  return true;
}

int CrossfadeCycle::PlaceOf(const Crossfade& state) const
{
  // Place 0 starts a period; the toggle flips as each period's first sample is taken, so a
  // state's toggle and count within its period give its place.
  const int d = length_ / 2;
  const auto counter = static_cast<int>(state.periodCounter_);
  if (length_ == 0 || counter >= d)
    return -1;
  const bool firstToggle = state.toggle_ == states_[0].toggle_;
  if (counter == 0)
    return firstToggle ? 0 : d;
  return firstToggle ? d + counter : counter;
}

bool CrossfadeCycle::Follow(Crossfade& state, int n, Crossfade::Plan& plan) const
{
  const int place = PlaceOf(state);
  if (place < 0 || !(state == states_[place]))
    return false;
  const int d = length_ / 2;
  plan.gainA = gainA_ + place;
  plan.gainB = gainB_ + place;
  plan.stretches[0] = {0, d, d};
  plan.count = 1;
  state = states_[(place + n) % length_];
  return true;
}

const Crossfade::Plan& SharedCrossfade::Follow(Crossfade& state, int n)
{
  if (cycle_.Follow(state, n, plan_))
    return plan_;
  // Off the cycle: the first run, or a new delay. Once the delay has settled, its cycle is kept.
  if (retryIn_ > 0)
    --retryIn_;
  else if (cycle_.Make(state, ramps_) && cycle_.Follow(state, n, plan_))
    return plan_;
  else
    retryIn_ = kRetryAfter;
  state.Advance(n, plan_, gains_, ramps_);
  return plan_;
}

bool DelayLines::Prepare(int length, double sampleRate)
{
  rows_ = length + 4 * Crossfade::kRun;
  // Cleared below, once it is had.
  ring_.reset(new (std::nothrow) double[rows_ * kChannels]);
  if (!ring_)
    return false;
  length_ = length;
  for (Crossfade& fade : fades_)
    fade.Prepare(sampleRate);
  Clear();
  return true;
}

void DelayLines::Clear()
{
  std::fill(ring_.get(), ring_.get() + rows_ * kChannels, 0.0);
  std::fill_n(write_, kChannels, 0);
  for (Crossfade& fade : fades_)
    fade.Clear(std::clamp(requested_, 0, length_));
}

void DelayLines::SetDelay(int requested)
{
  requested_ = requested;
  for (Crossfade& fade : fades_)
    fade.SetDelay(std::clamp(requested, 0, length_));
}

DelayLines::Run DelayLines::Start(int k, int column, int n, SharedCrossfade& plans)
{
  return {ring_.get() + column, rows_, length_, write_[k], &plans.Follow(fades_[k], n)};
}

namespace {

constexpr std::ptrdiff_t kStride = PeakLimiter::kChannels;

// One kind of line through frames in which none of its rows wraps round the ring: frame i reads
// its taps from rows taps[0] and taps[1] and writes its input to row `write`, each i rows on,
// and takes tap 0 times gainA[i] plus tap 1 times gainB[i].
struct LineStretch
{
  const double* taps[2];
  double* write;
  const double* gainA;
  const double* gainB;
};

// Lanes of one frame side by side: four, two or one.
using lanes::Pair;
using lanes::Quad;
template <int W>
using LaneGroup = std::conditional_t<W == 4, Quad, std::conditional_t<W == 2, Pair, double>>;
// A lane of all ones or all zeros for each lane of a group of two or four.
using lanes::PairBits;
using lanes::QuadBits;
template <int W>
using LaneBits = std::conditional_t<W == 4, QuadBits, PairBits>;

template <class V>
[[gnu::always_inline]] inline void LoadLanes(V& v, const double* p)
{
  __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void StoreLanes(double* p, const V& v)
{
  __builtin_memcpy(p, &v, sizeof v);
}

// Frame i of one kind of line in lanes from `lane` on: tap 0 times gainA[i] plus tap 1 times
// gainB[i]; where both taps read the same row (`SameTaps`), it is read once.
template <class V, bool SameTaps>
[[gnu::always_inline]] inline void Through(V& out, const LineStretch& line, std::ptrdiff_t row, int lane, int i)
{
  V first, second;
  LoadLanes(first, line.taps[0] + row + lane);
  if constexpr (SameTaps)
    second = first;
  else
    LoadLanes(second, line.taps[1] + row + lane);
  out = first * line.gainA[i] + second * line.gainB[i];
}

// The width of the group of lanes that starts at `From`: four while there are, then two, then one.
template <int Lanes, int From>
constexpr int kGroupWidth = Lanes - From >= 4   ? 4
                            : Lanes - From >= 2 ? 2
                                                : 1;

// Frame i through the look-ahead in the lanes from `From` to `Lanes`: the input goes into the
// look-ahead, what leaves it into the extra delay.
template <int Lanes, int From, bool SameTaps>
[[gnu::always_inline]] inline void LookAheadStep(const LineStretch (&line)[3], std::ptrdiff_t row, int i,
                                                 const double* x)
{
  if constexpr (From < Lanes)
  {
    using V = LaneGroup<kGroupWidth<Lanes, From>>;
    V in, a;
    LoadLanes(in, x + From);
    Through<V, SameTaps>(a, line[0], row, From, i);
    StoreLanes(line[0].write + row + From, in);
    StoreLanes(line[1].write + row + From, a);
    LookAheadStep<Lanes, From + kGroupWidth<Lanes, From>, SameTaps>(line, row, i, x);
  }
}

// Frame i through the extra delay and the gain: gain[i] in the lanes whose `takes` is all
// ones, else 1; the result goes into the last line.
template <int Lanes, int From, bool SameTaps>
[[gnu::always_inline]] inline void GainStep(const LineStretch (&line)[3], std::ptrdiff_t row, int i, const double* gain,
                                            const int64_t (&takes)[Lanes])
{
  if constexpr (From < Lanes)
  {
    constexpr int kWidth = kGroupWidth<Lanes, From>;
    using V = LaneGroup<kWidth>;
    V b, gained;
    Through<V, SameTaps>(b, line[1], row, From, i);
    if constexpr (kWidth == 1)
      gained = b * (takes[From] != 0 ? gain[i] : 1.0);
    else
    {
      LaneBits<kWidth> take;
      __builtin_memcpy(&take, takes + From, sizeof take);
      gained = take != 0 ? b * gain[i] : b * 1.0;
    }
    StoreLanes(line[2].write + row + From, gained);
    GainStep<Lanes, From + kGroupWidth<Lanes, From>, SameTaps>(line, row, i, gain, takes);
  }
}

// Frame i out of the last line.
template <int Lanes, int From, bool SameTaps>
[[gnu::always_inline]] inline void LastStep(const LineStretch (&line)[3], std::ptrdiff_t row, int i, double* out)
{
  if constexpr (From < Lanes)
  {
    using V = LaneGroup<kGroupWidth<Lanes, From>>;
    V y;
    Through<V, SameTaps>(y, line[2], row, From, i);
    StoreLanes(out + From, y);
    LastStep<Lanes, From + kGroupWidth<Lanes, From>, SameTaps>(line, row, i, out);
  }
}

// Lanes 0 and 1 of two frames in one vector of four: those of row p, then those of the row after.
[[gnu::always_inline]] inline void LoadFramePair(Quad& v, const double* p)
{
  Pair first, second;
  LoadLanes(first, p);
  LoadLanes(second, p + kStride);
  v = __builtin_shufflevector(first, second, 0, 1, 2, 3);
}

[[gnu::always_inline]] inline void StoreFramePair(double* p, const Quad& v)
{
  StoreLanes(p, Pair(__builtin_shufflevector(v, v, 0, 1)));
  StoreLanes(p + kStride, Pair(__builtin_shufflevector(v, v, 2, 3)));
}

// Each of two frames' factors in both of its lanes.
[[gnu::always_inline]] inline void LoadFactorPair(Quad& v, const double* factor)
{
  Pair two;
  LoadLanes(two, factor);
  v = __builtin_shufflevector(two, two, 0, 0, 1, 1);
}

// Frames i and i + 1 of one kind of line, in lanes 0 and 1, as Through takes each.
template <bool SameTaps>
[[gnu::always_inline]] inline void ThroughPair(Quad& out, const LineStretch& line, std::ptrdiff_t row, int i)
{
  Quad first, second, gainA, gainB;
  LoadFramePair(first, line.taps[0] + row);
  if constexpr (SameTaps)
    second = first;
  else
    LoadFramePair(second, line.taps[1] + row);
  LoadFactorPair(gainA, line.gainA + i);
  LoadFactorPair(gainB, line.gainB + i);
  out = first * gainA + second * gainB;
}

// m frames of `Lanes` channels, side by side, through each kind of line in turn. A line's taps
// read rows that earlier frames wrote, never one a later frame of the m writes (the ring has more
// rows than m and the delay), so each kind can take all m frames before the next kind: each
// loop then keeps its few rows and gains at hand. The output may be the input: every input is
// read before the first output is written.
// Two lanes fill only half a vector of four, so they go two frames at a time, each lane with
// exactly its own steps, where `framePairs` is set: where no look-ahead tap reads the row that
// the frame before writes, which a pair would read before writing.
template <int Lanes, bool SameTaps>
[[gnu::always_inline]] inline void LanesThrough(const LineStretch (&line)[3], const double* x, double* out,
                                                const double* gain, const int64_t (&takes)[Lanes], int m,
                                                bool framePairs)
{
  const int paired = Lanes == 2 && framePairs ? m / 2 * 2 : 0;
  for (int i = 0; i < paired; i += 2)
  {
    Quad in, a;
    LoadFramePair(in, x + i * kStride);
    ThroughPair<SameTaps>(a, line[0], i * kStride, i);
    StoreFramePair(line[0].write + i * kStride, in);
    StoreFramePair(line[1].write + i * kStride, a);
  }
  for (int i = paired; i < m; ++i)
    LookAheadStep<Lanes, 0, SameTaps>(line, i * kStride, i, x + i * kStride);
  if constexpr (Lanes == 2)
  {
    const QuadBits take = {takes[0], takes[1], takes[0], takes[1]};
    for (int i = 0; i < paired; i += 2)
    {
      Quad b, factor;
      ThroughPair<SameTaps>(b, line[1], i * kStride, i);
      LoadFactorPair(factor, gain + i);
      StoreFramePair(line[2].write + i * kStride, take != 0 ? b * factor : b * 1.0);
    }
  }
  for (int i = paired; i < m; ++i)
    GainStep<Lanes, 0, SameTaps>(line, i * kStride, i, gain, takes);
  for (int i = 0; i < paired; i += 2)
  {
    Quad y;
    ThroughPair<SameTaps>(y, line[2], i * kStride, i);
    StoreFramePair(out + i * kStride, y);
  }
  for (int i = paired; i < m; ++i)
    LastStep<Lanes, 0, SameTaps>(line, i * kStride, i, out + i * kStride);
}

// n frames of `Lanes` channels through the three kinds of line, in stretches in which each line
// keeps its delays and no row wraps round a ring.
template <int Lanes>
[[gnu::always_inline]] inline void RunLanesOf(DelayLines::Run (&run)[3], const double* x, double* out,
                                              const double* gain, uint16_t takes, int n)
{
  int64_t take[Lanes];
  for (int l = 0; l < Lanes; ++l)
    take[l] = (takes >> l & 1u) != 0 ? -1 : 0;
  int stretch[3] = {};
  for (int j = 0; j < n;)
  {
    int end = n;
    LineStretch line[3];
    for (int kind = 0; kind < 3; ++kind)
    {
      DelayLines::Run& r = run[kind];
      const Crossfade::Plan& plan = *r.plan;
      int& s = stretch[kind];
      while (s + 1 < plan.count && plan.stretches[s + 1].from <= j)
        ++s;
      if (s + 1 < plan.count)
        end = std::min(end, plan.stretches[s + 1].from);
      const int delays[2] = {plan.stretches[s].delayA, plan.stretches[s].delayB};
      for (int t = 0; t < 2; ++t)
      {
        // A delay of 0 reads the oldest sample the line holds.
        int row = r.write - (delays[t] == 0 ? r.length : delays[t]);
        if (row < 0)
          row += r.rows;
        end = std::min(end, j + r.rows - row);
        line[kind].taps[t] = r.ring + row * kStride;
      }
      end = std::min(end, j + r.rows - r.write);
      line[kind].write = r.ring + r.write * kStride;
      line[kind].gainA = plan.gainA + j;
      line[kind].gainB = plan.gainB + j;
    }
    const bool framePairs = line[0].taps[0] + kStride != line[0].write && line[0].taps[1] + kStride != line[0].write;
    if (line[0].taps[0] == line[0].taps[1] && line[1].taps[0] == line[1].taps[1] && line[2].taps[0] == line[2].taps[1])
      LanesThrough<Lanes, true>(line, x + j * kStride, out + j * kStride, gain + j, take, end - j, framePairs);
    else
      LanesThrough<Lanes, false>(line, x + j * kStride, out + j * kStride, gain + j, take, end - j, framePairs);
    for (DelayLines::Run& r : run)
    {
      r.write += end - j;
      if (r.write == r.rows)
        r.write = 0;
    }
    j = end;
  }
}

}  // namespace

bool PeakLimiter::Prepare(uint32_t bufferLength, int32_t unitA, uint32_t unitB, double sampleRate)
{
  ready_ = false;
  if (!(sampleRate > 0.0 && std::isfinite(sampleRate)) || bufferLength < 2 || bufferLength > 65536)
    return false;
  const uint32_t units = std::min(static_cast<uint32_t>(std::max(unitA, 1)), std::max(unitB, 1u));
  const int length = static_cast<int>(bufferLength * units);
  if (!gainComputer_.Prepare(length, sampleRate) || !lookAhead_.Prepare(length, sampleRate) ||
      !last_.Prepare(length, sampleRate))
    return false;
  for (auto& o : oversamplers_)
    o.Prepare(sampleRate);
  extraDelay_ = kExtraDelayCapacity;
  if (!extra_.Prepare(kExtraDelayCapacity, sampleRate))
    return false;
  inStep_ = kAllChannels;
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
  gainComputer_.Setup(static_cast<int>(windowLength), inputGainDb, thresholdDb, ceilingDb, releaseMs);
  // The look-ahead and the last line together delay by the length.
  const int length = gainComputer_.BufferLength();
  const int held = gainComputer_.WindowLength() - 1;
  lookAhead_.SetDelay(std::min(held, length));
  last_.SetDelay(std::min(length - held, length));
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
  // Both peak modes take the rate's delay: a delay that grew with a change of mode would play the
  // frames it adds a second time, ungained.
  extraDelay_ = detectionMode_ <= 1 ? std::max(kExtraDelay, oversamplers_[0].Lag()) : 0;
  extra_.SetDelay(std::min(extraDelay_, kExtraDelayCapacity));
  gainStageDelay_ = lookAhead_.Delay() + extra_.Delay();
}

namespace {

// Raises each frame's samplePeak to the magnitude of channel k, from 0 where not `raise`.
template <bool raise>
[[gnu::always_inline]] inline void ChannelPeaks(const double (*x)[kStride], int k, int n, double* samplePeak)
{
  for (int i = 0; i < n; ++i)
    samplePeak[i] = std::max(raise ? samplePeak[i] : 0.0, std::abs(x[i][k]));
}

// The same for channels k and k + 1. The pair's samples of four frames are loaded two at a time
// and sorted into each channel's four.
template <bool raise>
[[gnu::always_inline]] inline void PairPeaks(const double (*x)[kStride], int k, int n, double* samplePeak)
{
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    Pair frame[4];
    for (int f = 0; f < 4; ++f)
      __builtin_memcpy(&frame[f], &x[i + f][k], sizeof(Pair));
    // Frames i and i + 2 side by side, and i + 1 and i + 3.
    const Quad even = __builtin_shufflevector(frame[0], frame[2], 0, 1, 2, 3);
    const Quad odd = __builtin_shufflevector(frame[1], frame[3], 0, 1, 2, 3);
    Quad first = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    Quad second = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
    lanes::ClearSigns(first);
    lanes::ClearSigns(second);
    Quad peak = {};
    if constexpr (raise)
      __builtin_memcpy(&peak, samplePeak + i, sizeof peak);
    lanes::Raise(peak, first);
    lanes::Raise(peak, second);
    __builtin_memcpy(samplePeak + i, &peak, sizeof peak);
  }
  ChannelPeaks<raise>(x + i, k, n - i, samplePeak + i);
  ChannelPeaks<true>(x + i, k + 1, n - i, samplePeak + i);
}

}  // namespace

VECTOR_CLONES void PeakLimiter::DetectPeaks(const uint8_t enabled[kChannels], const double (*x)[kChannels], int n,
                                            double* samplePeak, double* truePeak)
{
  // Channels that stand side by side go in pairs; the largest of numbers is the same in any order
  // of compares. The first channel's peaks are the largest so far: a true peak is a number and
  // at least 0, as the sample peaks are raised from.
  bool first = true;
  for (int k = 0; k < kChannels; ++k)
  {
    if (!enabled[k])
      continue;
    if (k + 1 < kChannels && enabled[k + 1])
    {
      if (first)
        PairPeaks<false>(x, k, n, samplePeak);
      else
        PairPeaks<true>(x, k, n, samplePeak);
      ++k;
    }
    else if (first)
      ChannelPeaks<false>(x, k, n, samplePeak);
    else
      ChannelPeaks<true>(x, k, n, samplePeak);
    first = false;
  }
  if (first)
    std::fill_n(samplePeak, n, 0.0);
  if (detectionMode_ != 1)
    return;
  first = true;
  double channelPeaks[kRun];
  for (int k = 0; k < kChannels; ++k)
  {
    if (!enabled[k])
      continue;
    oversamplers_[k].Process(&x[0][k], kChannels, n, first ? truePeak : channelPeaks);
    if (!first)
      for (int i = 0; i < n; ++i)
        truePeak[i] = std::max(truePeak[i], channelPeaks[i]);
    first = false;
  }
  if (first)
    std::fill_n(truePeak, n, 0.0);
}

VECTOR_CLONES void PeakLimiter::RunLanes(int k, int column, int lanes, uint16_t takes, const double* gain,
                                         const double (*x)[kChannels], double (*out)[kChannels], int n)
{
  DelayLines::Run run[3] = {lookAhead_.Start(k, column, n, lookAheadFades_), extra_.Start(k, column, n, extraFades_),
                            last_.Start(k, column, n, lastFades_)};
  const double* in = &x[0][column];
  double* to = &out[0][column];
  switch (lanes)
  {
    case 1: RunLanesOf<1>(run, in, to, gain, takes, n); break;
    case 2: RunLanesOf<2>(run, in, to, gain, takes, n); break;
    case 3: RunLanesOf<3>(run, in, to, gain, takes, n); break;
    case 4: RunLanesOf<4>(run, in, to, gain, takes, n); break;
    case 5: RunLanesOf<5>(run, in, to, gain, takes, n); break;
    case 6: RunLanesOf<6>(run, in, to, gain, takes, n); break;
    case 7: RunLanesOf<7>(run, in, to, gain, takes, n); break;
    case 8: RunLanesOf<8>(run, in, to, gain, takes, n); break;
    case 9: RunLanesOf<9>(run, in, to, gain, takes, n); break;
    default: RunLanesOf<10>(run, in, to, gain, takes, n); break;
  }
  lookAhead_.Finish(k, run[0]);
  extra_.Finish(k, run[1]);
  last_.Finish(k, run[2]);
}

// After RunLanes, for the reason given at Process.
void PeakLimiter::RunLines(uint16_t through, const uint16_t* gained, const double* g, const double (*x)[kChannels],
                           double (*out)[kChannels], int n)
{
  // The channels that take the gain at every frame of the run, as they do while nothing changes,
  // and those that take it at none.
  uint16_t always = 0xFFFF, never = 0xFFFF;
  for (int i = 0; i < n; ++i)
  {
    always &= gained[i];
    never &= static_cast<uint16_t>(~gained[i]);
  }
  const int lanes = std::popcount(through);
  if (lanes == 0)
    return;
  if (through == (1u << lanes) - 1 && (inStep_ & through) == through && ((always | never) & through) == through)
  {
    // Channels from 0 on, at channel 0's place in the lines, side by side; those in step that
    // stay behind take their own places.
    for (int k = 1; k < kChannels; ++k)
      if (((inStep_ & ~through) >> k & 1u) != 0)
        for (DelayLines* lines : {&lookAhead_, &extra_, &last_})
          lines->Share(0, k);
    inStep_ &= through;
    RunLanes(0, 0, lanes, always, g, x, out, n);
    return;
  }
  // Otherwise each channel at its own place, with the gain of each of its frames.
  for (int k = 1; k < kChannels; ++k)
    if ((inStep_ >> k & 1u) != 0)
      for (DelayLines* lines : {&lookAhead_, &extra_, &last_})
        lines->Share(0, k);
  for (int k = 0; k < kChannels; ++k)
  {
    if ((through >> k & 1u) == 0)
      continue;
    double own[kRun];
    for (int i = 0; i < n; ++i)
      own[i] = (gained[i] >> k & 1u) != 0 ? g[i] : 1.0;
    RunLanes(k, k, 1, 1, own, x, out, n);
  }
  inStep_ = 0;
  for (int k = 0; k < kChannels; ++k)
    if (lookAhead_.SameAs(k, 0) && extra_.SameAs(k, 0) && last_.SameAs(k, 0))
      inStep_ = static_cast<uint16_t>(inStep_ | 1u << k);
}

VECTOR_CLONES void PeakLimiter::ProcessRun(const uint8_t enabled[kChannels], const double (*x)[kChannels],
                                           double (*out)[kChannels], int n, int delayedChannels, bool limit)
{
  if (!ready_)
  {
    if (&out[0][0] != &x[0][0])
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
  gainComputer_.ComputeGains(level, n, g);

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
  uint16_t arriving = 0;
  for (int i = 0; i < n; ++i)
  {
    arriving = gained[i];
    gained[i] = limit || (arriving & kGainOn) ? arriving : 0;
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
    std::fill(gainReduction, gainReduction + kChannels, gainComputer_.GainReduction());
  }

  uint16_t through = 0;
  for (int k = 0; k < kChannels; ++k)
    if (ThroughLines(enabled, k, delayedChannels))
      through = static_cast<uint16_t>(through | 1u << k);
  RunLines(through, gained, g, x, out, n);
  for (int k = 0; k < kChannels; ++k)
    if (((through & regained) >> k & 1u) != 0)
      out[0][k] *= regain;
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
  gainComputer_.Clear();
  lastGain_ = 1.0;
  ClearOversamplers();
  peakDelay_.Clear();
}

void PeakLimiter::Restart()
{
  if (!ready_)
    return;
  Reset();
  lookAhead_.Clear();
  extra_.Clear();
  last_.Clear();
  inStep_ = kAllChannels;
  entries_.Clear();
  ungained_ = 0;
}

void PeakLimiter::ClearOversamplers()
{
  for (auto& o : oversamplers_)
    o.Clear();
}
