#include "meter-engine/PeakDetection.h"

#include <bit>

#include "meter-engine/AmplitudeBinsTable.h"
#include "meter-engine/LevelScales.h"
#include "meter-engine/SampleCount.h"

namespace {

constexpr std::array<double, 12> kPhase0 = {0.0017089843750,  0.0109863281250,  -0.0196533203125, 0.0332031250000,
                                            -0.0594482421875, 0.1373291015625,  0.9721679687500,  -0.1022949218750,
                                            0.0476074218750,  -0.0266113281250, 0.0148925781250,  -0.0083007812500};
constexpr std::array<double, 12> kPhase1 = {-0.0291748046875, 0.0292968750000,  -0.0517578125000, 0.0891113281250,
                                            -0.1665039062500, 0.4650878906250,  0.7797851562500,  -0.2003173828125,
                                            0.1015625000000,  -0.0582275390625, 0.0330810546875,  -0.0189208984375};

// Phases 2 and 3 are phases 1 and 0 reversed.
constexpr std::array<double, 48> MakeTable4x()
{
  std::array<double, 48> t{};
  for (int i = 0; i < 12; ++i)
  {
    t[0 + 4 * i] = kPhase0[i];
    t[1 + 4 * i] = kPhase1[i];
    t[2 + 4 * i] = kPhase1[11 - i];
    t[3 + 4 * i] = kPhase0[11 - i];
  }
  return t;
}

constexpr std::array<double, 24> kHalf2x = {
  -0.012421945913447892, -0.024823832091983064, 0.019434940547226703, 0.014052821368491314, -0.018333256940687492,
  -0.022660521518825905, 0.02611513759705972,   0.0296900702193718,   -0.03435201828784526, -0.03925865005387791,
  0.045167818431985335,  0.05151163332103437,   -0.05926649498744107, -0.06787615144145479, 0.07859318044406559,
  0.0910219580947544,    -0.10695736031990728,  -0.12683668373336432, 0.1539508183818843,   0.19181534789583438,
  -0.25100243289004,     -0.35544951153620047,  0.5975877215058337,   1.7995978372665244};

constexpr std::array<double, 48> MakeTable2x()
{
  std::array<double, 48> t{};
  for (int n = 0; n < 24; ++n)
    t[n] = t[47 - n] = kHalf2x[n];
  return t;
}

}  // namespace

const std::array<double, 48> TruePeakTables::TruePeakTable4x = MakeTable4x();
const std::array<double, 48> TruePeakTables::TruePeakTable2x = MakeTable2x();

template <class Sample>
void BasicTruePeakOversampler<Sample>::Prepare(double sampleRate)
{
  // The rate truncated to whole hertz; a rate that is not a number is taken as 0.
  const double rate = std::isnan(sampleRate) ? 0.0 : std::trunc(sampleRate);
  factor_ = rate <= 48000.0 ? 4 : rate <= 96000.0 ? 2 : 1;
  if (factor_ == 1)
  {
    coefficients_[0] = 1.0;
    tapSum_ = 1.0;
  }
  else
  {
    const auto& table = factor_ == 4 ? TruePeakTable4x : TruePeakTable2x;
    for (int p = 0; p < factor_; ++p)
      for (int i = 0; i < kTaps / factor_; ++i)
        coefficients_[i * factor_ + p] = Sample(table[kTaps - 1 - p - factor_ * i] * factor_);
    tapSum_ = 0.0;
    for (double t : table)
      tapSum_ += t;
  }
  normalisation_ = Sample(1.0 / tapSum_);
  UseVectors(Vectors::Wide);
  Clear();
}

template <class Sample>
void BasicTruePeakOversampler<Sample>::UseVectors(Vectors widest)
{
  if (widest <= Vectors::Wide && WideVectorsRun())
    vectors_ = Vectors::Wide;
  else if (widest <= Vectors::Fused && FusedVectorsRun())
    vectors_ = Vectors::Fused;
  else
    vectors_ = Vectors::Plain;
}

template <class Sample>
void BasicTruePeakOversampler<Sample>::Clear()
{
  std::fill(std::begin(history_), std::end(history_), Sample(0));
  pos_ = 0;
  truePeak = truePeakMax = truePeakPeriodMax = accumulator = 0.0;
}

template class BasicTruePeakOversampler<double>;
template class BasicTruePeakOversampler<float>;

bool PeakWindowTracker::Init(double windowMs, double sampleRate)
{
  const int length = SampleCount(windowMs, sampleRate);
  ZeroedArray<int64_t> leavesAt = length > 0 ? NewZeroedArray<int64_t>(kBinCount) : nullptr;
  if (!leavesAt)
    return false;
  leavesAt_ = std::move(leavesAt);
  windowLength_ = length;
  highest_ = -1;  // the bins are fresh: nothing to clear
  UseWideVectors(true);
  Clear();
  return true;
}

namespace {

// The amplitudes above the -144 dB floor are cut into cells by their exponent and leading mantissa
// bits, each with the bin at its start and the first amplitude in it that reaches the next bin: a
// table the build computes from the level itself (tools/make-amplitude-bins.cpp), so that no start
// evaluates thousands of logarithms to find the edges. Always inlined into the tracker's update,
// which takes it for about one frame in six of a programme.
[[gnu::always_inline]] inline int AmplitudeBin(double amplitude)
{
  using namespace amplitude_bins;
  const double a = std::fabs(amplitude);
  if (!(a > levels::kAmplitudeFloor))
    return kLowest;
  const uint64_t cell = (std::bit_cast<uint64_t>(a) >> kShift) - kFirstKey;
  if (cell >= kCells)
    return kHighest;
  return kStart[cell] + (a >= kEdge[cell] ? 1 : 0);
}

#if defined(__x86_64__)
// Lane by lane the larger of a and b, b where a is not a number.
[[gnu::always_inline]] WIDE_VECTORS inline __m512d Larger(__m512d a, __m512d b)
{
  return a > b ? a : b;
}

// Of the count frames from `frames` on (count at most 64), walked from the newest: bit i is set
// where frame i is above `later` and every frame after it; later is raised to their maximum. A
// vector of eight frames takes the highest of the lanes above each lane in three shifts, and
// compares each lane with that and with the highest of the frames after the vector.
WIDE_VECTORS uint64_t MarkRises(const double* frames, int count, double& later)
{
  const __m512d zero = {};
  const __m512i up1 = _mm512_set_epi64(7, 7, 6, 5, 4, 3, 2, 1);
  const __m512i up2 = _mm512_set_epi64(7, 7, 7, 6, 5, 4, 3, 2);
  const __m512i up4 = _mm512_set_epi64(7, 7, 7, 7, 7, 6, 5, 4);
  __m512d after = _mm512_set1_pd(later);  // of the frames after the vector
  uint64_t rises = 0;
  for (int g = (count - 1) / 8; g >= 0; --g)
  {
    // Lanes past the run read as 0, which is above nothing.
    const auto lanes = static_cast<__mmask8>((1u << std::min(8, count - 8 * g)) - 1);
    const __m512d x = _mm512_maskz_loadu_pd(lanes, frames + 8 * g);
    const __m512d m = Larger(_mm512_abs_pd(x), zero);  // a magnitude that is not a number: 0
    // Lane j of `from`: the highest of lanes j to 7.
    __m512d from = Larger(m, _mm512_maskz_permutexvar_pd(0x7F, up1, m));
    from = Larger(from, _mm512_maskz_permutexvar_pd(0x3F, up2, from));
    from = Larger(from, _mm512_maskz_permutexvar_pd(0x0F, up4, from));
    const __m512d above = Larger(_mm512_maskz_permutexvar_pd(0x7F, up1, from), after);
    rises |= uint64_t{_mm512_cmp_pd_mask(m, above, _CMP_GT_OQ)} << (8 * g);
    after = Larger(after, _mm512_set1_pd(from[0]));
  }
  later = after[0];
  return rises;
}
#else
// The same, frame by frame.
uint64_t MarkRises(const double* frames, int count, double& later)
{
  uint64_t rises = 0;
  for (int i = count - 1; i >= 0; --i)
  {
    const double a = std::fabs(frames[i]);
    if (a > later)
    {
      rises |= uint64_t{1} << i;
      later = a;
    }
  }
  return rises;
}
#endif

}  // namespace

int PeakWindowTracker::BinOfAmplitude(double amplitude)
{
  return AmplitudeBin(amplitude);
}

void PeakWindowTracker::Update(const double* amplitudes, int n)
{
  if (n <= 0)
    return;
  const int64_t window = windowLength_;
  // The previous frame, number frames_ - 1, stays in the window while fewer than frames_ + window
  // frames have been registered.
  if (newest_ >= 0)
    leavesAt_[newest_] = frames_ + window;
  // A frame no higher than a later one of the run never decides the maximum: the later one stays
  // in the window longer, in a bin at least as high. So only the frames above every later one are
  // registered, newest first, each unless a later one took its bin; a magnitude that is not a
  // number lies in the lowest bin, as 0 does, and so is above none.
  const double newest = std::fabs(amplitudes[n - 1]);
  double later = newest > 0.0 ? newest : 0.0;
  int laterBin = newest_ = AmplitudeBin(later);
  if (wide_)
    laterBin = RegisterRisesInVectors(amplitudes, n - 1, later, laterBin);
  else
    for (int i = n - 2; i >= 0; --i)
    {
      const double a = std::fabs(amplitudes[i]);
      if (__builtin_expect(a > later, 0))
      {
        later = a;
        const int bin = AmplitudeBin(a);
        if (bin != laterBin)
          leavesAt_[bin] = frames_ + i + 1 + window;
        laterBin = bin;
      }
    }
  // The frames found rise towards the run's start, so the last one's bin is the run's highest.
  highest_ = std::max(highest_, laterBin);
  frames_ += n;
}

int PeakWindowTracker::RegisterRisesInVectors(const double* amplitudes, int count, double later, int laterBin)
{
  // The frames above every later one come in streaks, at whose ends a branch on each frame guesses
  // wrong. So they are marked first, 64 at a time from the newest, and then registered oldest first:
  // the bins rise towards the oldest, so the newest frame in each bin is the last to write it. A
  // bin that a later frame took, the first of these frames' bins, keeps its time.
  for (int end = count; end > 0; end -= 64)
  {
    const int first = std::max(0, end - 64);
    const int taken = laterBin;
    uint64_t rises = MarkRises(amplitudes + first, end - first, later);
    if (rises != 0)
      laterBin = AmplitudeBin(later);
    for (; rises != 0; rises &= rises - 1)
    {
      const int i = first + std::countr_zero(rises);
      const int bin = AmplitudeBin(amplitudes[i]);
      if (bin != taken)
        leavesAt_[bin] = frames_ + i + 1 + windowLength_;
    }
  }
  return laterBin;
}

double PeakWindowTracker::Maximum() const
{
  for (int i = highest_; i >= 0; --i)
    if (i == newest_ || leavesAt_[i] > frames_)
      return i / static_cast<double>(kBinCount) * kRange + kLowLimit;
  return level;
}

void PeakWindowTracker::Clear()
{
  std::fill(leavesAt_.get(), leavesAt_.get() + highest_ + 1, int64_t{0});
  newest_ = highest_ = -1;
  frames_ = 0;
  level = 0.0;
}

void PeakBallistics::Setup(double sampleRate)
{
  attack = holdAttack = 0.0;                                // a rise is followed at once
  release = holdDecay = std::pow(10.0, -1.0 / sampleRate);  // tenfold closer per second
  holdLength = SampleCount(3000.0, sampleRate);
  holdCounter = 0;
  Clear();
}

void PeakBallistics::Clear()
{
  smoothed = inputMax = holdLevel = holdMax = rawMax = 0.0;
  holdState = 0;
}
