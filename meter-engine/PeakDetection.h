#pragma once
// Peak detection blocks: the true-peak interpolator, the windowed peak tracker behind PSR, and
// the per-channel peak-meter ballistics with their hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "meter-engine/Lanes.h"
#include "meter-engine/VectorClones.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "meter-engine/ZeroedPages.h"

// The interpolators' filters. Prototype order: entry p + 4*i is tap i of phase p.
struct TruePeakTables
{
  static constexpr int kTaps = 48;
  static const std::array<double, kTaps> TruePeakTable4x;
  static const std::array<double, kTaps> TruePeakTable2x;
};

// One channel's polyphase interpolator: 4x at rates up to 48 kHz, 2x up to 96 kHz, none above.
// Its sums are taken in `Sample`s: doubles for what is measured; floats for the limiter's
// detector, whose level needs no more than their 24 bits and which then runs twice the lanes.
template <class Sample>
class BasicTruePeakOversampler : public TruePeakTables
{
public:
  void Prepare(double sampleRate);
  // Returns the new true peak (linear) and raises both maxima. Always inlined, so that it takes
  // the instruction set of the loop that calls it.
  [[gnu::always_inline]] double Process(double x)
  {
    switch (factor_)
    {
      case 4: return Step<4>(x);
      case 2: return Step<2>(x);
      default: return Step<1>(x);
    }
  }
  // The largest true peak and the largest input magnitude of a run of inputs, 0 for none; an input
  // that is not a number raises neither.
  struct RunPeaks
  {
    double truePeak = 0.0;
    double magnitude = 0.0;
  };
  // Runs n inputs, read stride doubles apart, and writes their true peaks to out: the same as n
  // calls of Process, with the maxima kept in registers until the end.
  [[gnu::always_inline]] RunPeaks Process(const double* x, std::ptrdiff_t stride, int n, double* out)
  {
    switch (factor_)
    {
      case 4: return Run<4>(x, stride, n, out);
      case 2: return Run<2>(x, stride, n, out);
      default: return Run<1>(x, stride, n, out);
    }
  }
  // Forgets the signal and the maxima; the design stays.
  void Clear();
  // How runs of inputs go: in vectors of 64 bytes (eight doubles, sixteen floats), of 32, both
  // where the processor has such vectors and fused multiply-adds, or of 32 in plain code, whose
  // multiply-adds the library computes lane by lane (slowly where the processor has no such
  // instruction). The results are the same.
  enum class Vectors { Wide, Fused, Plain };
  // Takes the first of the kinds from `widest` on that the processor runs; Prepare takes Wide.
  void UseVectors(Vectors widest);

  int Factor() const { return factor_; }
  // Whole inputs by which a true peak trails the input it rises from: half the span of a phase's
  // taps, none where the magnitude is the true peak.
  int Lag() const { return factor_ == 1 ? 0 : (kTaps / factor_ - 1) / 2; }
  // The longest lag of any rate: that of twice oversampling.
  static constexpr int kLongestLag = (kTaps / 2 - 1) / 2;
  double Normalisation() const { return normalisation_; }
  // The magnitude of an input as a run reports it: that of the input as the sums take it.
  static double Magnitude(double x) { return std::abs(double(ToSample(x))); }

  double truePeak = 0.0;
  double truePeakMax = 0.0;        // since the last clearing
  double truePeakPeriodMax = 0.0;  // of the current 100 ms period, cleared by the caller
  double accumulator = 0.0;        // the last phase output

private:
  // Vectors of samples of 32 and 64 bytes; each lane takes its own fused multiply-adds,
  // exactly as scalar code.
  typedef Sample Quad __attribute__((vector_size(32)));
  typedef Sample Wide __attribute__((vector_size(64)));
  template <class V>
  static constexpr int kLanes = sizeof(V) / sizeof(Sample);
  // An input as the sums take it. Floats are held within a sixteenth of the largest float, so
  // that no sum of taps (at most about eight times the input) overflows into an infinite level;
  // the limiter takes the exact sample peak beside it. A NaN stays one.
  static constexpr double kLargestInput = double(std::numeric_limits<Sample>::max()) / 16;
  static Sample ToSample(double x)
  {
    if constexpr (std::is_same_v<Sample, double>)
      return x;
    else
      return Sample(x < -kLargestInput ? -kLargestInput : x > kLargestInput ? kLargestInput : x);
  }
  // ToSample of m inputs read stride doubles apart, into `to`: for floats four at a time, where
  // the holding is a vector maximum and minimum rather than branches.
  static void ToSamples(const double* in, std::ptrdiff_t stride, int m, Sample* to)
  {
    int j = 0;
    if constexpr (!std::is_same_v<Sample, double>)
    {
      typedef double Inputs __attribute__((vector_size(4 * sizeof(double))));
      typedef Sample Samples __attribute__((vector_size(4 * sizeof(Sample))));
      for (; j + 4 <= m; j += 4)
      {
        Inputs v = {in[j * stride], in[(j + 1) * stride], in[(j + 2) * stride], in[(j + 3) * stride]};
        v = v < -kLargestInput ? -kLargestInput : v;
        v = v > kLargestInput ? kLargestInput : v;
        const Samples samples = __builtin_convertvector(v, Samples);
        __builtin_memcpy(to + j, &samples, sizeof samples);
      }
    }
    for (; j < m; ++j)
      to[j] = ToSample(in[j * stride]);
  }

  // Each phase output is a_p = sum over i of L * table[47 - p - L*i] * x(n - i), summed in order
  // of i, each term after the first added with its product in one rounding. The L phases run side by
  // side in the lanes of one vector (their sums are independent), which keeps every sum's order
  // and so its result while the phases share each history load.
  template <int L>
  [[gnu::always_inline]] double Step(double x)
  {
    truePeak = Interpolate<L>(ToSample(x));
    truePeakMax = std::max(truePeakMax, truePeak);
    truePeakPeriodMax = std::max(truePeakPeriodMax, truePeak);
    return truePeak;
  }

  // The same as n steps. The inputs are laid out in one line after the history, so that the
  // outputs of neighbouring inputs share a register: each lane of a vector holds one input's sum
  // for a phase, and the sums of a run, each a chain of dependent multiply-adds, overlap instead
  // of waiting on one another and on the history's stores.
  template <int L>
  [[gnu::always_inline]] RunPeaks Run(const double* x, std::ptrdiff_t stride, int n, double* out)
  {
    if constexpr (L == 1)
    {
      RunPeaks largest;
      for (int i = 0; i < n; ++i)
      {
        out[i] = Step<1>(x[i * stride]);
        largest.truePeak = std::max(largest.truePeak, out[i]);
        largest.magnitude = std::max(largest.magnitude, Magnitude(x[i * stride]));
      }
      return largest;
    }
    else
    {
      switch (vectors_)
      {
        case Vectors::Wide: return RunWide<L>(x, stride, n, out);
        case Vectors::Fused: return RunFused<L>(x, stride, n, out);
        default: return RunVectors<L, Quad, false>(x, stride, n, out);
      }
    }
  }

  // Run on vectors of eight doubles, and on vectors of four with fused multiply-adds, built for
  // processors that have them; called only where vectors_ says so.
  template <int L>
  WIDE_VECTORS RunPeaks RunWide(const double* x, std::ptrdiff_t stride, int n, double* out)
  {
    return RunVectors<L, Wide, true>(x, stride, n, out);
  }
  template <int L>
  FUSED_VECTORS RunPeaks RunFused(const double* x, std::ptrdiff_t stride, int n, double* out)
  {
    return RunVectors<L, Quad, true>(x, stride, n, out);
  }

  // Run on vectors V, 64 inputs at a time, their multiply-adds by the instruction where `fused`.
  template <int L, class V, bool fused>
  [[gnu::always_inline]] RunPeaks RunVectors(const double* x, std::ptrdiff_t stride, int n, double* out)
  {
    constexpr int taps = kTaps / L;
    constexpr int kChunk = 64;
    constexpr int kBlock = kLanes<V>;
    // line[taps - 1 + j] is input j of a chunk; before it, the inputs that came earlier, oldest
    // first; after the chunk, zeros up to a whole block.
    Sample line[taps - 1 + kChunk + kBlock];
    for (int i = 0; i < taps - 1; ++i)
      line[taps - 2 - i] = history_[pos_ + i];
    V largestPeak = {}, largestMagnitude = {};
    for (int start = 0; start < n; start += kChunk)
    {
      const int m = std::min(kChunk, n - start);
      const double* in = x + start * stride;
      ToSamples(in, stride, m, line + taps - 1);
      std::fill(line + taps - 1 + m, line + taps - 1 + m + kBlock, Sample(0));
      InterpolateChunk<L, fused>(line, out + start, m, largestPeak, largestMagnitude);
      std::copy(line + m, line + m + taps - 1, line);
    }
    // Back into the ring, newest first at position 0.
    pos_ = 0;
    for (int i = 0; i < taps - 1; ++i)
      history_[i] = history_[i + taps] = line[taps - 2 - i];
    const RunPeaks largest = {Largest(largestPeak), Largest(largestMagnitude)};
    if (n > 0)
    {
      truePeak = out[n - 1];
      truePeakMax = std::max(truePeakMax, largest.truePeak);
      truePeakPeriodMax = std::max(truePeakPeriodMax, largest.truePeak);
    }
    return largest;
  }

  // The true peak of the next input; only the history and the last phase output change.
  template <int L>
  [[gnu::always_inline]] double Interpolate(Sample x)
  {
    constexpr int taps = L == 1 ? 1 : kTaps / L;
    pos_ = pos_ == 0 ? taps - 1 : pos_ - 1;
    history_[pos_] = x;
    history_[pos_ + taps] = x;
    const Sample* h = history_ + pos_;
    if constexpr (L == 1)
    {
      const Sample a = coefficients_[0] * h[0];
      accumulator = a;
      return std::max(double(std::max(Sample(0), std::abs(a)) * normalisation_), double(std::abs(x)));
    }
    else
    {
      Lanes<L> sums;
#pragma GCC unroll 24
      for (int i = 0; i < taps; ++i)
      {
        Lanes<L> c;
        __builtin_memcpy(&c, coefficients_ + i * L, sizeof c);
        if (i == 0)
          sums = c * h[i];
        else
          MultiplyAdd(sums, c, h[i]);
      }
      accumulator = sums[L - 1];
      return Peak<L>(sums, x);
    }
  }

  // Blocks of vectors of a kind go kGroups<V> at a time: as many sums as the registers hold, so
  // that enough chains of multiply-adds run side by side to keep the processor's units busy.
  template <class V>
  static constexpr int kGroups = sizeof(V) == 64 ? 4 : 2;

  // The true peaks of m inputs laid out in a line as RunVectors lays them, in blocks of vectors V.
  // Raises the lanes of largestPeak and largestMagnitude to the true peaks and input magnitudes.
  template <int L, bool fused, class V>
  [[gnu::always_inline]] void InterpolateChunk(const Sample* line, double* out, int m, V& largestPeak,
                                               V& largestMagnitude)
  {
    constexpr int kBlock = kLanes<V>;
    constexpr int kGroup = kGroups<V> * kBlock;
    int j = 0;
    for (; j + kGroup <= m; j += kGroup)
      InterpolateBlock<L, kGroups<V>, fused>(line + j, out + j, kGroup, largestPeak, largestMagnitude);
    for (; j < m; j += kBlock)
      InterpolateBlock<L, 1, fused>(line + j, out + j, std::min(kBlock, m - j), largestPeak, largestMagnitude);
  }

  // The true peaks of the first `count` of kLanes<V> * G inputs, which stand at line[taps - 1 + k]
  // after the inputs that came before them, zeros past the count: the same sums as single steps,
  // each in its own order, with the inputs in the lanes of a vector and the phases in vectors of
  // their own. Raises the lanes of largestPeak to the true peaks stored, and those of
  // largestMagnitude to the input magnitudes.
  template <int L, int G, bool fused, class V>
  [[gnu::always_inline]] void InterpolateBlock(const Sample* line, double* out, int count, V& largestPeak,
                                               V& largestMagnitude)
  {
    constexpr int taps = kTaps / L;
    constexpr int kBlock = kLanes<V>;
    V sums[G][L];
    // Each sum starts from its first product; the rest are not unrolled: the sums stay in
    // registers and each coefficient is fetched where it is used.
    AddTap<L, true, fused>(line, 0, sums);
#pragma GCC unroll 1
    for (int i = 1; i < taps; ++i)
      AddTap<L, false, fused>(line, i, sums);
    accumulator = sums[G - 1][L - 1][count - kBlock * (G - 1) - 1];
    V lane;
    for (int k = 0; k < kBlock; ++k)
      lane[k] = k;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
    {
      // A phase that is not a number does not raise the peak, as in Peak.
      V peak = {};
#pragma GCC unroll 4
      for (int p = 0; p < L; ++p)
      {
        lanes::ClearSigns(sums[g][p]);
        lanes::Raise(peak, sums[g][p]);
      }
      V input;
      __builtin_memcpy(&input, line + taps - 1 + kBlock * g, sizeof(V));
      lanes::ClearSigns(input);
      // As in Peak: an input that is not a number does not count.
      peak *= normalisation_;
      peak = peak < input ? input : peak;
      const int stored = std::min(kBlock, count - kBlock * g);
      StorePeaks(out + kBlock * g, peak, stored);
      // The lanes past the inputs stored hold no true peak; every true peak is at least 0. Their
      // inputs are zeros.
      lanes::Raise(largestPeak, lane < Sample(stored) ? peak : V{});
      lanes::Raise(largestMagnitude, input);
    }
  }

  // Adds tap i's products to the sums of a block laid out as InterpolateBlock lays them; the first
  // tap starts them.
  template <int L, bool first, bool fused, int G, class V>
  [[gnu::always_inline]] void AddTap(const Sample* line, int i, V (&sums)[G][L]) const
  {
    constexpr int taps = kTaps / L;
    constexpr int kBlock = kLanes<V>;
    V inputs[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
      __builtin_memcpy(&inputs[g], line + taps - 1 + kBlock * g - i, sizeof(V));
#pragma GCC unroll 4
    for (int p = 0; p < L; ++p)
    {
      const Sample c = coefficients_[i * L + p];
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g)
      {
        if constexpr (first)
          sums[g][p] = c * inputs[g];
        else if constexpr (fused)
          FusedMultiplyAdd(sums[g][p], inputs[g], c);
        else
          MultiplyAdd(sums[g][p], inputs[g], c);
      }
    }
  }

  // The L phases of one step.
  template <int L>
  struct PhaseLanes
  {
    typedef Sample Type __attribute__((vector_size(L * sizeof(Sample))));
  };
  template <int L>
  using Lanes = typename PhaseLanes<L>::Type;

  // The first `count` lanes of peaks to out, as doubles.
  template <class V>
  [[gnu::always_inline]] static void StorePeaks(double* out, const V& peaks, int count)
  {
    typedef double Doubles __attribute__((vector_size(kLanes<V> * sizeof(double))));
    const Doubles wide = __builtin_convertvector(peaks, Doubles);
    __builtin_memcpy(out, &wide, count * sizeof(double));
  }

  // sum + lanes * factor lane by lane, rounded once: the same in vectors of every width and on
  // every processor. Here the library computes each lane, slowly where the processor has no fused
  // multiply-add; FusedMultiplyAdd takes the instruction for the whole vector, for the loops built
  // for processors that have it.
  template <class V>
  [[gnu::always_inline]] static void MultiplyAdd(V& sum, const V& lanes, Sample factor)
  {
    for (int k = 0; k < kLanes<V>; ++k)
      sum[k] = std::fma(lanes[k], factor, sum[k]);
  }
#if defined(__x86_64__)
  // Named apart, not overloaded: overloads built for different instruction sets in a template
  // would be taken for versions of one function.
  [[gnu::target("avx512f")]] static void WideMultiplyAdd(Wide& sum, const Wide& lanes, Sample factor)
  {
    if constexpr (std::is_same_v<Sample, double>)
      sum = _mm512_fmadd_pd(lanes, _mm512_set1_pd(factor), sum);
    else
      sum = _mm512_fmadd_ps(lanes, _mm512_set1_ps(factor), sum);
  }
  [[gnu::target("avx,fma")]] static void QuadMultiplyAdd(Quad& sum, const Quad& lanes, Sample factor)
  {
    if constexpr (std::is_same_v<Sample, double>)
      sum = _mm256_fmadd_pd(lanes, _mm256_set1_pd(factor), sum);
    else
      sum = _mm256_fmadd_ps(lanes, _mm256_set1_ps(factor), sum);
  }
  template <class V>
  [[gnu::always_inline]] static void FusedMultiplyAdd(V& sum, const V& lanes, Sample factor)
  {
    if constexpr (sizeof(V) == sizeof(Wide))
      WideMultiplyAdd(sum, lanes, factor);
    else
      QuadMultiplyAdd(sum, lanes, factor);
  }
#else
  template <class V>
  [[gnu::always_inline]] static void FusedMultiplyAdd(V& sum, const V& lanes, Sample factor)
  {
    MultiplyAdd(sum, lanes, factor);
  }
#endif

  // The largest lane, not below 0, of lanes raised from 0 (none of them a NaN): by halves, lane by
  // lane, the order of the compares being free.
  template <class V>
  [[gnu::always_inline]] static Sample Largest(const V& lanes)
  {
    if constexpr (kLanes<V> == 16)
    {
      const auto low = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3, 4, 5, 6, 7);
      const auto high = __builtin_shufflevector(lanes, lanes, 8, 9, 10, 11, 12, 13, 14, 15);
      return Largest(low < high ? high : low);
    }
    else if constexpr (kLanes<V> == 8)
    {
      const auto low = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
      const auto high = __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
      return Largest(low < high ? high : low);
    }
    else if constexpr (kLanes<V> == 4)
    {
      const auto low = __builtin_shufflevector(lanes, lanes, 0, 1);
      const auto high = __builtin_shufflevector(lanes, lanes, 2, 3);
      return Largest(low < high ? high : low);
    }
    else
      return std::max(std::max(Sample(0), lanes[0]), lanes[1]);
  }

  // The largest phase magnitude, normalised, not below 0 nor below the input's own: the
  // interpolated curve passes through the samples, so a true peak is never below the sample peak
  // (a table that reads a phase low near Nyquist would otherwise pull the sample itself down).
  template <int L>
  [[gnu::always_inline]] double Peak(const Lanes<L>& sums, Sample x) const
  {
    // Raised from 0, the lanes that are not numbers drop out, and the order in which the rest
    // are compared is free.
    Lanes<L> magnitude = sums, peak = {};
    lanes::ClearSigns(magnitude);
    lanes::Raise(peak, magnitude);
    Sample largest = std::max(peak[0], peak[1]);
    if constexpr (L == 4)
      largest = std::max(largest, std::max(peak[2], peak[3]));
    return std::max(double(largest * normalisation_), double(std::abs(x)));
  }

  int factor_ = 1;
  Vectors vectors_ = Vectors::Plain;
  double tapSum_ = 1.0;
  Sample normalisation_ = 1;
  // coefficients_[i * factor + p] multiplies the input i samples back in phase p: the table's tap
  // times the factor, whose product with an input is the tap's with the input times the factor,
  // to the last bit. At factor 1 a single unit tap makes the true peak the sample magnitude.
  alignas(64) Sample coefficients_[kTaps] = {1};
  // The last 48 / factor inputs, stored twice so that every phase reads them as one
  // contiguous run starting at pos_ (newest first).
  Sample history_[2 * kTaps] = {};
  int pos_ = 0;
};

using TruePeakOversampler = BasicTruePeakOversampler<double>;
using FloatTruePeakOversampler = BasicTruePeakOversampler<float>;

// The highest peak level inside the short-term window, kept in 0.1 dB bins so that a frame
// costs one bin write instead of a scan of the window.
class PeakWindowTracker
{
public:
  static constexpr int kBinCount = 2900;
  static constexpr double kLowLimit = -145.0;  // the bins span kLowLimit to kLowLimit + kRange dB
  static constexpr double kHighLimit = 145.0;
  static constexpr double kRange = kHighLimit - kLowLimit;

  // Returns false, leaving the tracker as it was, when the window holds no sample.
  bool Init(double windowMs, double sampleRate);
  // Registers a frame's peak amplitude in the bin of its level.
  void Update(double amplitude) { Update(&amplitude, 1); }
  // Registers the peak amplitudes of n frames in order.
  void Update(const double* amplitudes, int n);
  // Highest level registered inside the window; before the first frame, the stored level.
  double Maximum() const;
  void Clear();
  // Whether runs are looked at eight frames to a vector, where the processor has such vectors
  // (Init asks for them), or frame by frame. The results are the same.
  void UseWideVectors(bool use) { wide_ = use && WideVectorsRun(); }

  int WindowLength() const { return windowLength_; }

  // The bin of a level in dB, levels beyond +-144 dB clamped.
  static int BinOf(double levelDb)
  {
    const double c = levelDb < kLowLimit + 1.0 ? kLowLimit + 1.0 : std::min(kHighLimit - 1.0, levelDb);
    return static_cast<int>((c - kLowLimit) / kRange * kBinCount);
  }
  // BinOf(levels::AmplitudeLevel(amplitude)) for every amplitude, without the logarithm.
  static int BinOfAmplitude(double amplitude);

  double level = 0.0;  // the windowed maximum as the engine last read it

private:
  // For each bin, the frame count at which the last frame that fell in it leaves the window: a bin
  // is occupied while the count is below that, so a frame leaving the window needs no
  // bookkeeping. Zero for a bin no frame fell in; at zero frames every bin is at zero.
  ZeroedArray<int64_t> leavesAt_;
  // The newest frame's bin, or -1; it is written into leavesAt_ by the next update. Its place
  // there is known only once the frame's peak is, and a store to a place not yet known holds up
  // the loads that follow it, the next frame's included.
  int newest_ = -1;
  // The highest bin a frame fell in since the last clearing, or -1: the bins above are at zero,
  // and the search for the maximum and the clearing start there.
  int highest_ = -1;
  int64_t frames_ = 0;  // registered since the last clearing
  int windowLength_ = 0;
  bool wide_ = false;

  // Registers frames 0 to count - 1 of a run, of which the later frames rose to `later`, in bin
  // laterBin; returns the bin of the highest.
  int RegisterRisesInVectors(const double* amplitudes, int count, double later, int laterBin);
};

// One channel's peak meter: smoothed level plus a 3-second hold that then decays.
struct PeakBallistics
{
  double attack = 0.0, release = 0.0;
  double smoothed = 0.0;
  double inputMax = 0.0;
  double holdAttack = 0.0, holdDecay = 0.0;
  int32_t holdLength = 0;
  uint32_t holdCounter = 0;
  double holdLevel = 0.0;
  double holdMax = 0.0;
  uint32_t holdState = 0;  // 0 before the first rise, 1 holding, 4 decaying
  double rawMax = 0.0;

  void Setup(double sampleRate);
  // Defined here so that the engine's peak loop can keep a channel's meter in registers while it
  // runs through a run of frames.
  void Process(double v)
  {
    rawMax = std::max(rawMax, v);
    const double a = std::abs(v);
    inputMax = std::max(inputMax, a);
    holdMax = std::max(holdMax, a);
    Follow(a);
  }
  // What Process does to the maxima over a run of magnitudes (never negative nor NaN), on which
  // the three maxima agree, given the run's largest: taken once, in vectors, it keeps three
  // compares a frame off the meter's steps.
  void RaiseMaxima(double largest)
  {
    rawMax = std::max(rawMax, largest);
    inputMax = std::max(inputMax, largest);
    holdMax = std::max(holdMax, largest);
  }
  // Process's level and hold, without the maxima, for a magnitude a.
  void Follow(double a)
  {
    Smooth(a);
    if (a > holdLevel)
    {
      RaiseHold(a);
      holdCounter = 0;
      holdState = 1;
    }
    else
    {
      if (holdState == 1)
      {
        if (holdCounter >= static_cast<uint32_t>(holdLength))
          holdState = 4;
        ++holdCounter;
      }
      if (holdState == 4)
        DecayHold(a);
    }
  }
  // A hold level below -160 dB is silence. By a branch: the hold level is a chain of steps.
  static double Floored(double level)
  {
    if (level < 1e-8) [[unlikely]]
    {
      level = 0.0;
      KeepBranch();
    }
    return level;
  }
  // A level's step towards a with a coefficient: level * c + a * (1 - c), whose chain of steps
  // waits on one multiply and one add a step, a's share being computed aside. (Written as
  // (level - a) * c + a it waited on three, and read no closer: the two differ by roundings.)
  // The level is taken and given back by reference: a vector returned by value would change how
  // the copies built without such vectors call it.
  template <class T, class C>
  [[gnu::always_inline]] static void StepTowards(T& level, const T& a, const C& coefficient)
  {
    level = level * coefficient + a * (1.0 - coefficient);
  }
  // The level's step towards a. A branch, not a selection of the coefficient: a rise is rare and
  // predicted, and each step then waits on the last one's arithmetic alone, not also on a
  // compare with it.
  void Smooth(double a)
  {
    if (__builtin_expect(a > smoothed, 0))
      StepTowards(smoothed, a, attack);
    else
      StepTowards(smoothed, a, release);
  }
  // The hold level is floored where it moves; where it does not, it keeps a floored value.
  void RaiseHold(double a)
  {
    StepTowards(holdLevel, a, holdAttack);
    holdLevel = Floored(holdLevel);
  }
  void DecayHold(double a)
  {
    StepTowards(holdLevel, a, holdDecay);
    holdLevel = Floored(holdLevel);
  }
  // The hold through a run of frames numbered from 0: while holding, the counter stands at
  // counterBase + i as frame i comes, and the hold decays from frame `expiry` on.
  struct RunHold
  {
    int64_t counterBase, expiry;
    bool holding;  // holding at the start of the run or since a rise in it
    void RiseAt(int i, int32_t length)
    {
      counterBase = -(int64_t{i} + 1);  // 0 at the next frame
      expiry = i + 1 + int64_t{length};
      holding = true;
    }
  };
  // Follow for frame i of a run whose hold is timed by `hold`.
  void FollowAt(int i, double a, RunHold& hold)
  {
    Smooth(a);
    if (a > holdLevel)
    {
      RaiseHold(a);
      hold.RiseAt(i, holdLength);
    }
    else if (i >= hold.expiry)
      DecayHold(a);
  }
  RunHold StartRunHold() const
  {
    // Before the first rise the hold never decays; once decaying it decays at every frame.
    if (holdState != 1)
      return {holdCounter, holdState == 0 ? INT64_MAX : 0, false};
    // A holding counter runs out when it reaches the length, so it never stands past it.
    return {holdCounter, int64_t{holdLength} - holdCounter, true};
  }
  // The counter and state after n frames, as Follow leaves them: a hold that expired at frame
  // `expiry` counted that frame too, and stopped counting.
  void EndRunHold(const RunHold& hold, int n)
  {
    if (!hold.holding)
      return;
    const bool expired = hold.expiry < n;
    holdCounter = static_cast<uint32_t>(hold.counterBase + (expired ? hold.expiry + 1 : n));
    holdState = expired ? 4 : 1;
  }
  // The same as n calls of Process on each of `count` meters (at most 4 * G), meter m reading
  // inputs[m][i], with the meters side by side in the lanes of G vectors of four: one meter's
  // steps wait on one another, the lanes' do not. Always inlined, so that it takes the
  // instruction set of the loop that calls it.
  template <int G>
  [[gnu::always_inline]] static void RunSideBySide(PeakBallistics* const* meters, const double* const* inputs,
                                                   int count, int n)
  {
    // Each lane takes exactly the steps of Process, with the branches made selections; the hold's
    // counter and state are whole numbers, exact as doubles.
    using Quad = double __attribute__((vector_size(4 * sizeof(double))));
    using Bits = int64_t __attribute__((vector_size(4 * sizeof(double))));
    constexpr int kLanes = 4 * G;
    struct MeterLanes
    {
      Quad attack, release, holdAttack, holdDecay, holdLength;
      Quad smoothed, inputMax, holdCounter, holdLevel, holdMax, holdState, rawMax;
    } lanes[G];
    const double* in[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
      const PeakBallistics& m = *meters[l < count ? l : 0];  // lanes past the meters run on a copy
      in[l] = inputs[l < count ? l : 0];
      MeterLanes& v = lanes[l / 4];
      const int k = l % 4;
      v.attack[k] = m.attack;
      v.release[k] = m.release;
      v.holdAttack[k] = m.holdAttack;
      v.holdDecay[k] = m.holdDecay;
      v.holdLength[k] = static_cast<uint32_t>(m.holdLength);
      v.smoothed[k] = m.smoothed;
      v.inputMax[k] = m.inputMax;
      v.holdCounter[k] = m.holdCounter;
      v.holdLevel[k] = m.holdLevel;
      v.holdMax[k] = m.holdMax;
      v.holdState[k] = m.holdState;
      v.rawMax[k] = m.rawMax;
    }
    const Quad zero = {};
    for (int i = 0; i < n; ++i)
    {
#pragma GCC unroll 3
      for (int g = 0; g < G; ++g)
      {
        MeterLanes& v = lanes[g];
        const Quad x = {in[4 * g][i], in[4 * g + 1][i], in[4 * g + 2][i], in[4 * g + 3][i]};
        v.rawMax = v.rawMax < x ? x : v.rawMax;
        const Quad a = (Quad)((Bits)x & INT64_MAX);  // std::abs
        v.inputMax = v.inputMax < a ? a : v.inputMax;
        StepTowards(v.smoothed, a, a > v.smoothed ? v.attack : v.release);
        v.holdMax = v.holdMax < a ? a : v.holdMax;
        const auto rise = a > v.holdLevel;
        const auto holding = v.holdState == 1.0;
        const auto expired = holding & (v.holdCounter >= v.holdLength);
        const auto decaying = (v.holdState == 4.0) | expired;
        Quad moved = v.holdLevel;
        StepTowards(moved, a, rise ? v.holdAttack : v.holdDecay);
        v.holdLevel = rise | decaying ? moved : v.holdLevel;
        v.holdLevel = v.holdLevel < 1e-8 ? zero : v.holdLevel;
        v.holdCounter = rise ? zero : holding ? v.holdCounter + 1.0 : v.holdCounter;
        v.holdState = rise ? zero + 1.0 : expired ? zero + 4.0 : v.holdState;
      }
    }
    for (int l = 0; l < count; ++l)
    {
      PeakBallistics& m = *meters[l];
      const MeterLanes& v = lanes[l / 4];
      const int k = l % 4;
      m.smoothed = v.smoothed[k];
      m.inputMax = v.inputMax[k];
      m.holdCounter = static_cast<uint32_t>(v.holdCounter[k]);
      m.holdLevel = v.holdLevel[k];
      m.holdMax = v.holdMax[k];
      m.holdState = static_cast<uint32_t>(v.holdState[k]);
      m.rawMax = v.rawMax[k];
    }
  }
  void Clear();
  // Forgets the running maximum (kept as the input, hold and raw maxima, which the meter's
  // non-negative inputs make equal); the level and the hold go on.
  void ClearMaximum()
  {
    inputMax = holdMax = rawMax = 0.0;
  }
};

// M meters (one or two) through a run of frames, as calls of PeakBallistics::Follow would take
// them, meter m reading inputs[m][i] at frame i, in plain code side by side: one meter's steps
// wait on one another, two meters' do not, and the branches cost nothing while the processor
// predicts them. Inside the run the hold is timed by the frame's place in it rather than by the
// counter a frame at a time: a hold expires at a frame known from its last rise, and the counter
// and state are set from it at the end. Follow takes the frames in order from 0; Finish stores
// what the first n leave in the meters.
template <int M>
class SideBySideMeters
{
  static_assert(M == 1 || M == 2);

public:
  // The same as n calls of PeakBallistics::Follow on each meter.
  [[gnu::always_inline]] static void Run(PeakBallistics* const* meters, const double* const* inputs, int n)
  {
    SideBySideMeters run(meters, inputs);
    for (int i = 0; i < n; ++i)
      run.Follow(i);
    run.Finish(n);
  }

  SideBySideMeters(PeakBallistics* const* meters, const double* const* inputs)
  : firstMeter_(meters[0]),
    secondMeter_(meters[M - 1]),
    first_(*meters[0]),
    second_(*meters[M - 1]),
    firstHold_(first_.StartRunHold()),
    secondHold_(second_.StartRunHold()),
    firstInput_(inputs[0]),
    secondInput_(inputs[M - 1])
  {
  }
  [[gnu::always_inline]] void Follow(int i)
  {
    first_.FollowAt(i, firstInput_[i], firstHold_);
    if constexpr (M == 2)
      second_.FollowAt(i, secondInput_[i], secondHold_);
  }
  void Finish(int n)
  {
    first_.EndRunHold(firstHold_, n);
    Keep(first_, *firstMeter_);
    if constexpr (M == 2)
    {
      second_.EndRunHold(secondHold_, n);
      Keep(second_, *secondMeter_);
    }
  }

private:
  // Only the level and the hold move in a run. They go back one by one: a copy of the whole meter
  // would read in wide pieces what was just written field by field, and wait for it.
  static void Keep(const PeakBallistics& from, PeakBallistics& to)
  {
    to.smoothed = from.smoothed;
    to.holdLevel = from.holdLevel;
    to.holdCounter = from.holdCounter;
    to.holdState = from.holdState;
  }

  PeakBallistics* firstMeter_;
  PeakBallistics* secondMeter_;
  PeakBallistics first_, second_;
  PeakBallistics::RunHold firstHold_, secondHold_;
  const double* firstInput_;
  const double* secondInput_;
};
