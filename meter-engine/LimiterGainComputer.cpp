// The limiter's gain computer: from the detected peaks to the gain that keeps them under the
// ceiling, through the look-ahead window's maximum, the envelope and its smoothing.
#include "meter-engine/PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "meter-engine/Lanes.h"
#include "meter-engine/LevelScales.h"
#include "meter-engine/VectorClones.h"

namespace {

double GainOfDb(double db)
{
  return db <= levels::kSilenceLevel ? 0.0 : std::pow(10.0, db / 20.0);
}

}  // namespace

bool GainComputer::Prepare(int bufferLength, double sampleRate)
{
  sampleRate_ = sampleRate;
  // Cleared below, once both are had.
  window_.reset(new (std::nothrow) double[bufferLength]);
  envelopes_.reset(new (std::nothrow) double[bufferLength]);
  if (!window_ || !envelopes_)
    return false;
  bufferLength_ = bufferLength;
  windowLength_ = 1;
  smoothingMode_ = 0;
  ceilingGain_ = inputGain_ = release_ = 1.0;
  Clear();
  return true;
}

void GainComputer::Setup(int windowLength, double inputGainDb, double thresholdDb, double ceilingDb, double releaseMs)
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
  if (changed)
    Clear();
}

namespace {

// The largest magnitude in the window and the first slot that holds it.
struct WindowPeak
{
  double level;
  int slot;
};

using lanes::Quad;
using lanes::QuadBits;

// The magnitudes of the four values from v on.
[[gnu::always_inline]] inline void LoadMagnitudes(Quad& magnitudes, const double* v)
{
  __builtin_memcpy(&magnitudes, v, sizeof magnitudes);
  lanes::ClearSigns(magnitudes);
}

// The largest magnitude of the w values that are numbers (0 for none), and the first slot that
// holds it (w - 1 where none before does). Sixteen maxima side by side: the largest of numbers is
// the same whichever order they are compared in. Built for each instruction set, and before its
// callers, as clang needs.
VECTOR_CLONES WindowPeak LargestInWindow(const double* v, int w)
{
  Quad m[4] = {};
  int j = 0;
  for (; j + 16 <= w; j += 16)
    for (int g = 0; g < 4; ++g)
    {
      Quad a;
      LoadMagnitudes(a, v + j + 4 * g);
      lanes::Raise(m[g], a);
    }
  lanes::Raise(m[0], m[1]);
  lanes::Raise(m[2], m[3]);
  lanes::Raise(m[0], m[2]);
  for (; j + 4 <= w; j += 4)
  {
    Quad a;
    LoadMagnitudes(a, v + j);
    lanes::Raise(m[0], a);
  }
  double best = std::max(std::max(m[0][0], m[0][1]), std::max(m[0][2], m[0][3]));
  for (; j < w; ++j)
    best = std::max(best, std::abs(v[j]));
  // Its first slot: sixteen at a time to the sixteen that hold it, then one by one.
  int slot = 0;
  for (; slot + 16 < w; slot += 16)
  {
    QuadBits holds = {};
    for (int g = 0; g < 4; ++g)
    {
      Quad a;
      LoadMagnitudes(a, v + slot + 4 * g);
      holds |= a == best;
    }
    if ((holds[0] | holds[1] | holds[2] | holds[3]) != 0)
      break;
  }
  while (slot + 1 < w && std::abs(v[slot]) != best)
    ++slot;
  return {best, slot};
}

}  // namespace

void GainComputer::ComputeGains(const double* level, int n, double* gain)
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
  // held level's reduction where it is above the threshold, else nothing that lifts it. An
  // infinite level (a sample that passed unmeasured, with "Play" off) is reduced whole: its
  // quotient, not a number, would lift nothing while it is held.
  const auto reductionOf = [&](double held) {
    const double m = inputGain * held;
    return m > threshold ? (std::isinf(m) ? 1.0 : (m - threshold) / m) : -HUGE_VAL;
  };
  double target = reductionOf(windowMax);
  // The frames go in stretches in which neither ring comes round, so that a frame only moves
  // its places on by one.
  for (int i = 0; i < n;)
  {
    const int end = i + std::min({n - i, w - windowPos, averaged - smoothPos});
    for (; i < end; ++i, ++windowPos, ++smoothPos)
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

      // The envelope decays and is raised to the target, by a branch: the same side is taken
      // for long, and the next frame's envelope then waits on neither the decay nor the compare.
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
      gain[i] = smoothSum;
    }
    if (windowPos == w)
      windowPos = 0;
    if (smoothPos == averaged)
      smoothPos = 0;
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

GainComputer::Held GainComputer::Rescan(double a, int windowPos) const
{
  // The held maximum has left the window: find the new one and how long it stays.
  const int w = windowLength_;
  const auto [best, slot] = LargestInWindow(window_.get(), w);
  const int next = slot == 0 ? 0 : slot + 1;
  if (a > best)
    return {a, w};
  return {best, next - windowPos + (next < windowPos ? w : 0)};
}

void GainComputer::Clear()
{
  std::fill(window_.get(), window_.get() + bufferLength_, 0.0);
  std::fill(envelopes_.get(), envelopes_.get() + bufferLength_, 0.0);
  countdown_ = 0;
  envelope_ = windowMax_ = 0.0;
  windowPos_ = smoothPos_ = 0;
  smoothSum_ = 0.0;
}
