#pragma once
// The sample-exact windows and the block history behind the loudness figures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "meter-engine/LevelScales.h"
#include "meter-engine/VectorClones.h"
#include "meter-engine/ZeroedPages.h"

// The sum of n powers. A running sum keeps the rounding of every value it ever held: a value far
// larger than the rest takes the small ones' digits with it when it leaves, for good. The holders
// of running sums recount them with this whenever values have left, so that a value affects
// only the sums that hold it.
double SumOf(const double* values, size_t n);

// SumOf of a ring's lap, kept as the lap's values are written in order, so that the recount at
// the end of a lap costs one add a value spread over the lap instead of a pass over it at once.
// SumOf adds value i to partial sum i % 8 and the values after the last whole eight to the
// first; taking the values in the same order gives the same partial sums and the same total.
class LapSum
{
public:
  void Clear() { std::fill(std::begin(part_), std::end(part_), 0.0); }
  // Takes n values in order as the lap's values first, first + 1, ... (value i of a lap whose
  // whole eights end at w goes to part i % 8 where i < w, and to part 0 after), with `cycling`
  // set where they lie before w and clear where they lie after it. Each part takes its values in
  // the same order as one at a time, eight side by side where they are whole.
  void Add(uint32_t first, const double* values, uint32_t n, bool cycling)
  {
    uint32_t j = 0;
    if (cycling)
    {
      for (; j < n && (first + j) % 8 != 0; ++j)
        part_[(first + j) % 8] += values[j];
      double parts[8];  // apart from the values, so that the compiler keeps them in vectors
      std::copy(std::begin(part_), std::end(part_), parts);
      for (; j + 8 <= n; j += 8)
      {
        const double* const eight = values + j;
        for (int p = 0; p < 8; ++p)
          parts[p] += eight[p];
      }
      std::copy(parts, parts + 8, part_);
      for (; j < n; ++j)
        part_[(first + j) % 8] += values[j];
    }
    else
    {
      for (; j < n; ++j)
        part_[0] += values[j];
    }
  }
  // SumOf the lap's values; the next lap starts from nothing.
  double Take()
  {
    const double total = Combine(part_);
    Clear();
    return total;
  }

  static double Combine(const double (&part)[8])
  {
    return ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
  }

private:
  double part_[8] = {};
};

// The sum of a fixed number of values, any of which may be replaced at any time, kept as a tree of
// pairwise sums: a replacement adds again only the sums on its path to the root (log2 n adds),
// and the total depends on nothing but the values held, never on values replaced before them.
class PairwiseSum
{
public:
  // Returns false, leaving the sum as it was, when n is 0 or the tree cannot be allocated.
  bool Prepare(uint32_t n);
  // Sets every value to 0.
  void Clear();
  void Set(uint32_t index, double value)
  {
    uint32_t node = n_ + index;
    node_[node] = value;
    for (node /= 2; node > 0; node /= 2)
      node_[node] = node_[2 * node] + node_[2 * node + 1];
  }
  double Total() const { return node_[1]; }

private:
  // Value i at node n + i; node k (from 1) holds the sum of nodes 2k and 2k + 1, so node 1 holds
  // them all. With one value, node 1 is that value.
  std::unique_ptr<double[]> node_;
  uint32_t n_ = 0;
};

// The powers the sliding windows have taken, as many of the latest as the longest window holds.
// Each window reads the power that leaves it from here, its own length back, so the windows share
// one ring instead of each keeping a copy of the same powers.
struct PowerHistory
{
  ZeroedArray<double> ring;
  int32_t length = 0;
  uint32_t writeIndex = 0;

  // Returns false, leaving the history as it was, when the length is empty or the ring cannot be
  // allocated.
  bool Prepare(int32_t ringLength);
  // Starts writing at the ring's start again. The powers written before stay where they are: a
  // window cleared with the history reads the ring only once it has taken its length of powers
  // since, all of them written anew, and a reset on the audio thread is spared a pass over a ring
  // that holds 60 s of samples.
  void Clear() { writeIndex = 0; }
};

// The measurement's step: the windows tick, the speech detector takes a block and the history and
// the alerts take a point once every hop.
inline constexpr double kHopMs = 100.0;

// Mean power over the last `length` samples as a running sum, with a tick every hop from
// the first sample on. The powers it holds are those of a PowerHistory at least as long; the sum
// is recounted at the end of every lap of `length` samples.
struct SlidingPowerWindow
{
  int32_t length = 0;
  uint32_t writeIndex = 0;  // the place in the current lap
  double sum = 0.0;
  LapSum lap;  // of the values written in the current lap
  double leaving = 0.0;
  double mean = 0.0;
  double maximum = 0.0;  // of the mean since the last clearing
  int32_t full = 0;
  int32_t hopTick = 0;
  int32_t hasData = 0;
  int32_t hopCounter = 0;
  int32_t hopLength = 0;

  // Returns false, leaving the window as it was, when the lengths are empty.
  bool Prepare(double windowMs, double sampleRate);
  // Empties the window; the history it reads must be cleared with it.
  void Clear();

  // Takes n powers into the history and into each of the windows, as n single steps of each
  // would; the means, their maxima and the hop ticks are those after the last. A hop may end only
  // at the last power. No window may be longer than the history, and the history must have been
  // cleared with the windows. The windows go side by side, so that their running sums, each a
  // chain of dependent adds, overlap instead of waiting on one another. After each power i the
  // caller's own work for it, alongside(i), runs in the same loop, where its steps overlap the
  // sums as well. Always inlined, so that it takes the instruction set of the loop that calls it.
  template <int N, class Alongside>
  [[gnu::always_inline]] static void Step(PowerHistory& history, SlidingPowerWindow* const (&windows)[N],
                                          const double* powers, int n, Alongside alongside)
  {
    bool filling = false;
    for (const SlidingPowerWindow* window : windows)
      filling = filling || !window->full;
    if (filling)
      Run<N, true>(history, windows, powers, n, alongside);
    else
      Run<N, false>(history, windows, powers, n, alongside);
  }
  template <int N>
  [[gnu::always_inline]] static void Step(PowerHistory& history, SlidingPowerWindow* const (&windows)[N],
                                          const double* powers, int n)
  {
    Step(history, windows, powers, n, [](int) {});
  }

private:
  // Step, with kFilling set while a window has not yet held its length of powers since it was
  // cleared. What leaves such a window is zero and is not read: it would be read from the part of
  // the history not written since the clearing, which holds powers from before it, or pages that a
  // measurement shorter than the longest window never needs to touch.
  template <int N, bool kFilling, class Alongside>
  [[gnu::always_inline]] static void Run(PowerHistory& history, SlidingPowerWindow* const (&windows)[N],
                                         const double* powers, int n, Alongside& alongside)
  {
    using Sums = typename Lanes<N>::Type;
    Sums s, out, top;
    double* const ring = history.ring.get();
    const auto ringLength = static_cast<uint32_t>(history.length);
    uint32_t h = history.writeIndex;
    uint32_t r[N], w[N], length[N], wholeEights[N];
    bool full[N];
    for (int k = 0; k < N; ++k)
    {
      s[k] = windows[k]->sum;
      out[k] = windows[k]->leaving;
      top[k] = 0.0;
      length[k] = static_cast<uint32_t>(windows[k]->length);
      r[k] = h >= length[k] ? h - length[k] : h + ringLength - length[k];  // the power written `length` ago
      w[k] = windows[k]->writeIndex;
      wholeEights[k] = length[k] / 8 * 8;
      full[k] = windows[k]->full != 0;
    }
    // The powers go in stretches that end where an index comes round, a window's lap ends or its
    // whole eights do, so that within a stretch every step only moves its places on by one.
    for (int i = 0; i < n;)
    {
      auto stretch = static_cast<uint32_t>(n - i);
      stretch = std::min(stretch, ringLength - h);
      for (int k = 0; k < N; ++k)
      {
        stretch = std::min({stretch, ringLength - r[k], length[k] - w[k]});
        if (w[k] < wholeEights[k])
          stretch = std::min(stretch, wholeEights[k] - w[k]);
      }
      const double* const in = powers + i;
      double* const written = ring + h;
      const double* leaving[N];
      for (int k = 0; k < N; ++k)
        leaving[k] = ring + r[k];
      for (size_t j = 0; j < stretch; ++j)
      {
        const double p = in[j];
        for (int k = 0; k < N; ++k)
          out[k] = kFilling && !full[k] ? 0.0 : leaving[k][j];
        // The windows side by side in the lanes of a vector, each lane stepping as its window
        // alone; rounding must not drive a sum negative.
        s = AtLeastZero<N>((s + p) - out);
        top = top < s ? s : top;  // std::max lane by lane
        // Written after every window has read: the longest reads the very slot.
        written[j] = p;
        alongside(i + static_cast<int>(j));
      }
      for (int k = 0; k < N; ++k)
        windows[k]->lap.Add(w[k], in, stretch, w[k] < wholeEights[k]);
      i += static_cast<int>(stretch);
      h = h + stretch == ringLength ? 0 : h + stretch;
      for (int k = 0; k < N; ++k)
      {
        r[k] = r[k] + stretch == ringLength ? 0 : r[k] + stretch;
        w[k] += stretch;
        if (w[k] == length[k])
        {
          w[k] = 0;
          full[k] = true;
          windows[k]->full = 1;
          s[k] = windows[k]->lap.Take();
        }
      }
    }
    history.writeIndex = h;
    for (int k = 0; k < N; ++k)
      windows[k]->Finish(s[k], out[k], top[k], w[k], n);
  }

  // N doubles in one vector.
  template <int N>
  struct Lanes
  {
    typedef double Type __attribute__((vector_size(N * sizeof(double))));
  };

  // std::max(0.0, sum) lane by lane, by a branch: a window's sum is a chain of adds that each step
  // extends, which a selection would make wait on the compare at every step.
  template <int N>
  [[gnu::always_inline]] static typename Lanes<N>::Type AtLeastZero(typename Lanes<N>::Type sums)
  {
    const auto positive = sums > 0.0;
    bool all = true;
    for (int k = 0; k < N; ++k)
      all = all && positive[k] != 0;
    if (!all) [[unlikely]]
    {
      sums = positive ? sums : 0.0;
      KeepBranch();
    }
    return sums;
  }

  // Stores what a run of n steps ends with.
  void Finish(double runSum, double lastLeaving, double largestSum, uint32_t index, int n)
  {
    sum = runSum;
    leaving = lastLeaving;
    writeIndex = index;
    mean = sum / length;
    // The sums are never negative nor NaN, and dividing by the length keeps their order, so the
    // largest sum gives the largest of the means.
    maximum = std::max(maximum, largestSum / length);
    hasData = n > 0 ? 1 : hasData;
    hopCounter += n;
    hopTick = 0;
    if (hopCounter >= hopLength)
    {
      hopCounter = 0;
      hopTick = 1;
    }
  }
};

// The samples of the current hop, for the speech detector.
struct HopSampleBuffer
{
  std::unique_ptr<float[]> samples;
  int32_t count = 0;
  int32_t writeIndex = 0;
  uint8_t complete = 0;  // 1 only on the sample that fills the last slot

  bool Prepare(double lengthMs, double sampleRate);
  void Clear();

  void Push(float sample)
  {
    samples[writeIndex] = sample;
    complete = 0;
    if (++writeIndex == count)
    {
      writeIndex = 0;
      complete = 1;
    }
  }
};

// The blocks an IntegratedGate holds, sorted into 0.1 LU bins of their loudness from the absolute
// gate up (the top bin takes everything above). Each bin keeps its count, the sum of its powers
// and its blocks oldest first, so that the relative pass adds up whole bins above the threshold
// and looks at single blocks only in the bin the threshold falls in: its cost does not grow with
// the number of blocks held. A bin's sum starts again from zero whenever the bin empties, so a
// block leaves no rounding behind in bins it never was in.
class GateBins
{
public:
  struct Gated
  {
    double sum = 0.0;
    uint32_t count = 0;
  };

  bool Prepare(uint32_t capacity, double lowest);
  void Clear();
  // Files the block in ring slot `slot`, which must not be filed already.
  void Insert(uint32_t slot, double loudness, double power);
  // Takes out the block in ring slot `slot`, which must be the oldest of its bin.
  void Remove(uint32_t slot, double loudness, double power);
  // The sum of the powers held, bin by bin.
  double Total() const;
  // The blocks whose loudness is at or above the threshold, given every slot's loudness and power.
  Gated AtOrAbove(double threshold, const double* loudness, const double* power) const;

private:
  static constexpr double kBinsPerLu = 10.0;
  static constexpr int kBinCount = 1940;  // 194 LU: from the lowest gate, -144 LUFS, up to +50
  static constexpr uint32_t kNone = UINT32_MAX;

  // The bin of a loudness, -1 below the lowest; comparing bins keeps the order of the loudness.
  int BinOf(double loudness) const;

  // All zeros is an empty bin; an empty bin's ends are never read.
  struct Bin
  {
    double sum = 0.0;
    uint32_t count = 0;
    uint32_t oldest = 0, newest = 0;
  };
  ZeroedArray<Bin> bins_;
  ZeroedArray<uint32_t> next_;  // the next newer slot in the same bin
  uint32_t capacity_ = 0;
  double lowest_ = 0.0;
  // The bins filed in since the last clearing lie between these; the rest are empty.
  int lowestUsed_ = kBinCount;
  int highestUsed_ = -1;
};

// Two-stage gated loudness of the last hour of 100 ms blocks: an absolute gate on entry, then a
// relative gate below the mean of the blocks held.
struct IntegratedGate
{
  static constexpr uint32_t kCapacity = 36000;

  double sum = 0.0;  // of the stored powers
  double gatedMean = levels::kSilenceLevel;
  ZeroedArray<double> ring;
  // Loudness of each stored power, computed once when it is stored so that the relative pass
  // compares without a logarithm per entry (the same values the pass would compute).
  ZeroedArray<double> ringLoudness;
  uint32_t capacity = 0;
  uint32_t writeIndex = 0;
  int32_t full = 0;
  double integrated = levels::kSilenceLevel;
  double absoluteGate = levels::kSilenceLevel;
  double relativeGate = levels::kSilenceLevel;
  GateBins bins;

  bool Prepare(uint32_t blocks, double absolute, double relative);
  void Clear();
  void AddBlock(double power);
  bool HasBlocks() const { return full != 0 || writeIndex > 0; }
};
