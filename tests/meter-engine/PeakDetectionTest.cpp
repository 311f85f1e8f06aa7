#include "meter-engine/PeakDetection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "meter-engine/LevelScales.h"
#include "tests/meter-engine/TestSignals.h"

namespace {

TEST(TruePeakOversampler, TablesMatchTheirChecksums)
{
  const auto& t4 = TruePeakOversampler::TruePeakTable4x;
  EXPECT_EQ(std::accumulate(t4.begin(), t4.end(), 0.0), 3.94921875);
  double phase0 = 0, phase3 = 0;
  for (int i = 0; i < 12; ++i)
  {
    phase0 += t4[4 * i];
    phase3 += t4[3 + 4 * i];
  }
  EXPECT_EQ(phase0, 1.0015869140625);
  EXPECT_EQ(phase3, 1.0015869140625);
  EXPECT_EQ(*std::max_element(t4.begin(), t4.end()), 0.97216796875);
  const auto& t2 = TruePeakOversampler::TruePeakTable2x;
  EXPECT_NEAR(std::accumulate(t2.begin(), t2.end(), 0.0), 3.958600850717981, 1e-14);
  for (int n = 0; n < 48; ++n)
  {
    EXPECT_EQ(t4[n], t4[47 - n]);
    EXPECT_EQ(t2[n], t2[47 - n]);
  }
}

TEST(TruePeakOversampler, FactorFollowsTheRate)
{
  struct Case
  {
    double rate;
    int factor;
  };
  for (Case c : {Case{32000, 4}, Case{44100, 4}, Case{48000, 4}, Case{88200, 2}, Case{96000, 2}, Case{176400, 1},
                 Case{192000, 1}})
  {
    TruePeakOversampler tp;
    tp.Prepare(c.rate);
    EXPECT_EQ(tp.Factor(), c.factor) << c.rate;
  }
  TruePeakOversampler none;
  none.Prepare(192000.0);
  for (double x : {0.5, -0.75, 0.25})
    EXPECT_EQ(none.Process(x), std::abs(x));
  EXPECT_EQ(none.truePeakMax, 0.75);
}

TEST(TruePeakOversampler, ImpulseDcAndSineAt48k)
{
  TruePeakOversampler tp;
  tp.Prepare(48000.0);
  std::vector<double> impulse;
  impulse.push_back(tp.Process(1.0));
  for (int i = 0; i < 12; ++i)
    impulse.push_back(tp.Process(0.0));
  EXPECT_EQ(impulse[0], 1.0);  // the sample itself; the interpolation has only begun to rise
  EXPECT_NEAR(impulse[5], 0.9847, 5e-5);
  EXPECT_NEAR(impulse[6], 0.9847, 5e-5);
  EXPECT_EQ(tp.truePeakMax, 1.0);

  tp.Clear();
  EXPECT_EQ(tp.truePeakMax, 0.0);
  double dc = 0;
  for (int i = 0; i < 48; ++i)
    dc = tp.Process(-0.5);
  EXPECT_NEAR(dc, 1.01446587537092 * 0.5, 1e-14);

  tp.Clear();
  double samplePeak = 0;
  for (int i = 0; i < 4800; ++i)
  {
    if (i == 100)
      tp.truePeakMax = 0.0;
    const double x = SineSample(1.0, 12000.0, 48000.0, i, 45.0);
    samplePeak = std::max(samplePeak, std::abs(x));
    tp.Process(x);
  }
  EXPECT_NEAR(samplePeak, 0.7071, 1e-4);
  EXPECT_NEAR(tp.truePeakMax, 1.018, 1e-3);
}

// The interpolator against the plain form: a 48-slot ring that each input fills factor times,
// and phase p summing table[47 - p - L*i] times the slot i inputs back, each product added in one
// rounding. Results are identical. Against sums that round each product before adding it, the
// arithmetic of earlier builds, a true peak differs by less than 2^-48 (32 roundings) of the sum of
// its phase's term magnitudes, normalised: a few parts in 1e15 of the signal, far below what is
// shown. (At 4x
// the taps have 16 significant bits, so inputs with at most 37, a float's included, give exact
// products and no difference at all.)
TEST(TruePeakOversampler, MatchesTheDirectPolyphaseSum)
{
  for (double fs : {48000.0, 96000.0})
  {
    TruePeakOversampler tp;
    tp.Prepare(fs);
    const int factor = tp.Factor();
    const auto& table = factor == 4 ? TruePeakOversampler::TruePeakTable4x : TruePeakOversampler::TruePeakTable2x;
    double ring[48] = {};
    int w = 0;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    bool anyDifference = false;
    for (int n = 0; n < 2000; ++n)
    {
      const double x = noise(rng);
      const int w0 = w;
      double largest = 0.0, largestRounded = 0.0, termMagnitudes = 0.0;
      for (int p = 0; p < factor; ++p)
      {
        ring[w] = x * factor;
        w = (w + 1) % 48;
        double a = 0.0, rounded = 0.0, magnitudes = 0.0;
        for (int i = 0; i < 48 / factor; ++i)
        {
          const double tap = table[47 - p - factor * i], input = ring[((w0 - factor * i) % 48 + 48) % 48];
          a = std::fma(tap, input, a);
          rounded += tap * input;
          magnitudes += std::abs(tap * input);
        }
        largest = std::max(largest, std::abs(a));
        largestRounded = std::max(largestRounded, std::abs(rounded));
        termMagnitudes = std::max(termMagnitudes, magnitudes);
      }
      const double truePeak = tp.Process(x);
      ASSERT_EQ(truePeak, std::max(largest * tp.Normalisation(), std::abs(x))) << fs << " sample " << n;
      const double before = std::max(largestRounded * tp.Normalisation(), std::abs(x));
      ASSERT_LE(std::abs(truePeak - before), 0x1p-48 * termMagnitudes * tp.Normalisation()) << fs << " " << n;
      anyDifference = anyDifference || truePeak != before;
    }
    EXPECT_TRUE(anyDifference) << fs;  // the noise's doubles have too many bits for exact products
  }
}

// The product's loops, built for each instruction set the machine may pick from.
VECTOR_CLONES TruePeakOversampler::RunPeaks RunAsTheProductDoes(TruePeakOversampler& tp, const double* x,
                                                                std::ptrdiff_t stride, int n, double* out)
{
  return tp.Process(x, stride, n, out);
}
VECTOR_CLONES FloatTruePeakOversampler::RunPeaks RunAsTheProductDoes(FloatTruePeakOversampler& tp, const double* x,
                                                                     std::ptrdiff_t stride, int n, double* out)
{
  return tp.Process(x, stride, n, out);
}

// The interpolators that sum in doubles (the meter's) and in floats (the limiter's detector).
template <class Oversampler>
class EveryOversampler : public testing::Test
{
};
using Oversamplers = testing::Types<TruePeakOversampler, FloatTruePeakOversampler>;
TYPED_TEST_SUITE(EveryOversampler, Oversamplers);

// Runs of inputs, of every length, both as the product builds them and plainly, and on every kind
// of vectors (those the processor lacks fall back to the next), give what the inputs one at a time
// give, to the last bit, return the largest of them and of the input magnitudes, and leave the
// interpolator as they would; also where inputs that are not numbers, infinities, the largest
// doubles and negative zeros pass through the sums.
TYPED_TEST(EveryOversampler, RunsMatchSingleSteps)
{
  for (double fs : {44100.0, 96000.0, 192000.0})
  {
    using Vectors = typename TypeParam::Vectors;
    for (const auto& [asTheProduct, vectors] : {std::pair{false, Vectors::Plain},
                                                {true, Vectors::Plain},
                                                {false, Vectors::Fused},
                                                {true, Vectors::Fused},
                                                {false, Vectors::Wide},
                                                {true, Vectors::Wide}})
    {
      TypeParam steps, runs;
      steps.Prepare(fs);
      runs.Prepare(fs);
      runs.UseVectors(vectors);
      std::mt19937 rng(7);
      std::uniform_real_distribution<double> noise(-1.0, 1.0);
      std::vector<double> x(2 * 3000), out(3000);  // stride 2, as in interleaved frames
      for (double& v : x)
        v = noise(rng);
      const double extremes[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::max(), -0.0, 4.9e-324};
      for (size_t i = 0; i < std::size(extremes); ++i)
        x[2 * (2000 + 97 * i)] = extremes[i];
      for (int start = 0, call = 0; start < 3000; ++call)
      {
        const int n = std::min(3000 - start, call * 37 % 150);  // 0 to 149, across the 64-input chunks
        const auto largest = asTheProduct ? RunAsTheProductDoes(runs, &x[2 * size_t(start)], 2, n, &out[size_t(start)])
                                          : runs.Process(&x[2 * size_t(start)], 2, n, &out[size_t(start)]);
        double stepsLargest = 0.0, largestMagnitude = 0.0;
        for (int i = start; i < start + n; ++i)
        {
          ASSERT_EQ(out[size_t(i)], steps.Process(x[2 * size_t(i)])) << fs << " " << int(vectors) << " " << i;
          stepsLargest = std::max(stepsLargest, out[size_t(i)]);
          largestMagnitude = std::max(largestMagnitude, TypeParam::Magnitude(x[2 * size_t(i)]));
        }
        ASSERT_EQ(largest.truePeak, stepsLargest) << fs << " " << int(vectors) << " " << start;
        ASSERT_EQ(largest.magnitude, largestMagnitude) << fs << " " << int(vectors) << " " << start;
        ASSERT_EQ(runs.truePeak, steps.truePeak);
        ASSERT_EQ(runs.truePeakMax, steps.truePeakMax);
        ASSERT_EQ(runs.truePeakPeriodMax, steps.truePeakPeriodMax);
        ASSERT_EQ(runs.accumulator, steps.accumulator);
        start += n;
      }
      // And the next single steps go on from the same history.
      for (int i = 0; i < 20; ++i)
        ASSERT_EQ(runs.Process(x[size_t(i)]), steps.Process(x[size_t(i)]));
    }
  }
}

// The limiter's detector sums in floats: its true peaks lie within sixteen roundings of a float
// of the measured ones, taken over the largest input the taps hold times the taps' total, at
// every rate and on every kind of vectors, from quiet to loud; inputs too large for the float
// sums read finite, held at a sixteenth of the largest float, below the sample peak they carry.
TYPED_TEST(EveryOversampler, FloatSumsStayWithinTheirRoundingsOfTheDoubleOnes)
{
  if constexpr (std::is_same_v<TypeParam, FloatTruePeakOversampler>)
  {
    using Vectors = TypeParam::Vectors;
    for (double fs : {48000.0, 96000.0, 192000.0})
      for (Vectors vectors : {Vectors::Plain, Vectors::Fused, Vectors::Wide})
      {
        TruePeakOversampler exact;
        TypeParam coarse;
        exact.Prepare(fs);
        coarse.Prepare(fs);
        coarse.UseVectors(vectors);
        const int factor = exact.Factor();
        const int taps = 48 / factor;
        const auto& table = factor == 4 ? TruePeakTables::TruePeakTable4x : TruePeakTables::TruePeakTable2x;
        double total = 1.0;  // the largest sum of a phase's tap magnitudes, normalised
        if (factor > 1)
        {
          total = 0.0;
          for (int p = 0; p < factor; ++p)
          {
            double phase = 0.0;
            for (int i = 0; i < taps; ++i)
              phase += std::abs(table[size_t(p + factor * i)]);
            total = std::max(total, phase * factor * exact.Normalisation());
          }
        }
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<double> x(64 * 64), fromExact(x.size()), fromCoarse(x.size());
        for (size_t i = 0; i < x.size(); ++i)
          x[i] = noise(rng) * std::pow(10.0, double(i / 512) - 6.0);  // 1e-6 up to 10
        for (size_t start = 0; start < x.size(); start += 64)
        {
          exact.Process(&x[start], 1, 64, &fromExact[start]);
          coarse.Process(&x[start], 1, 64, &fromCoarse[start]);
        }
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
          double held = 0.0;  // the largest input among the taps
          for (size_t back = 0; back < size_t(taps) && back <= i; ++back)
            held = std::max(held, std::abs(x[i - back]));
          const double bound = 16 * 0x1p-24 * total * held;
          ASSERT_LE(std::abs(fromCoarse[i] - fromExact[i]), bound) << fs << " " << int(vectors) << " " << i;
          worst = std::max(worst, std::abs(fromCoarse[i] - fromExact[i]) / held);
        }
        EXPECT_GT(worst, 0.0) << fs;  // the floats do round
        for (double huge : {1e300, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max()})
        {
          double peak;
          coarse.Process(&huge, 1, 1, &peak);
          EXPECT_TRUE(std::isfinite(peak)) << huge;
          EXPECT_GE(peak, double(std::numeric_limits<float>::max()) / 16) << huge;
        }
      }
  }
}

// Sines whose peaks fall between samples read within +0.2/-0.4 dB of their true level.
TEST(TruePeakOversampler, InterSamplePeaksOfSinesAtMinus6)
{
  struct Case
  {
    double divisor, phase;
  };
  for (double fs : {44100.0, 48000.0})
  {
    for (Case c : {Case{4, 0}, Case{4, 45}, Case{6, 60}, Case{8, 67.5}})
    {
      TruePeakOversampler tp;
      tp.Prepare(fs);
      for (int i = 0; i < 4800; ++i)
      {
        if (i == 100)
          tp.truePeakMax = 0.0;  // past the start-up transient
        tp.Process(SineSample(DbToLinear(-6.0), fs / c.divisor, fs, i, c.phase));
      }
      const double db = levels::AmplitudeLevel(tp.truePeakMax);
      EXPECT_GE(db, -6.4) << fs << " fs/" << c.divisor << " at " << c.phase;
      EXPECT_LE(db, -5.8) << fs << " fs/" << c.divisor << " at " << c.phase;
    }
  }
}

// Near Nyquist the tables read the phases below the tone's level; the samples themselves still
// bound the true peak from below, so it never reads under the sample peak.
TEST(TruePeakOversampler, NeverBelowTheSamplePeakNearNyquist)
{
  struct Case
  {
    double rate, frequency;
  };
  for (Case c : {Case{44100, 21500}, Case{48000, 23000}, Case{96000, 47000}})
  {
    TruePeakOversampler tp;
    tp.Prepare(c.rate);
    double samplePeak = 0.0;
    for (int i = 0; i < 9600; ++i)
    {
      const double x = SineSample(0.5, c.frequency, c.rate, i, 45.0);
      samplePeak = std::max(samplePeak, std::abs(x));
      ASSERT_GE(tp.Process(x), std::abs(x)) << c.rate << " Hz / " << c.frequency << " Hz, sample " << i;
    }
    EXPECT_GE(tp.truePeakMax, samplePeak) << c.rate << " Hz / " << c.frequency << " Hz";
    EXPECT_NEAR(levels::AmplitudeLevel(tp.truePeakMax), -6.02, 0.05) << c.rate << " Hz / " << c.frequency << " Hz";
  }
}

TEST(PeakWindowTracker, MaximumLeavesExactlyOneWindowLater)
{
  PeakWindowTracker t;
  ASSERT_TRUE(t.Init(10.0, 48000.0));  // 480 frames
  ASSERT_EQ(t.WindowLength(), 480);
  t.Update(0.0);
  EXPECT_DOUBLE_EQ(t.Maximum(), -144.0);  // silence sits in bin 10

  const auto peak = [](double db) { return levels::DbToAmplitude(db + 0.05); };  // mid-bin
  t.Update(peak(-3.0));
  for (int i = 0; i < 100; ++i)
    t.Update(peak(-20.0));
  t.Update(peak(-10.0));  // a second, lower peak inside the window
  for (int i = 0; i < 378; ++i)
    t.Update(peak(-20.0));
  EXPECT_NEAR(t.Maximum(), -3.0, 1e-9);
  t.Update(peak(-20.0));  // 480 frames after the burst it has left
  EXPECT_NEAR(t.Maximum(), -10.0, 1e-9);
  for (int i = 0; i < 101; ++i)
    t.Update(peak(-20.0));
  EXPECT_NEAR(t.Maximum(), -20.0, 1e-9);
  t.Update(1e9);  // clamped to the top bin, and counted as soon as it is registered
  EXPECT_NEAR(t.Maximum(), 144.0, 1e-9);
  t.Clear();
  EXPECT_EQ(t.Maximum(), 0.0);  // nothing registered: the stored level

  // A clearing forgets every frame: the -3 dB peak, the highest before it, would otherwise still
  // be in the window once the 0 dB peak after it has left.
  for (int i = 0; i < 10; ++i)
    t.Update(peak(-20.0));
  t.Update(peak(-3.0));
  t.Update(peak(-20.0));
  t.Clear();
  t.Update(peak(0.0));
  for (int i = 0; i < 480; ++i)
    t.Update(peak(-20.0));
  EXPECT_NEAR(t.Maximum(), -20.0, 1e-9);
}

// Runs of frames give the maximum that frames one at a time give, whatever the run lengths, with
// the runs looked at frame by frame or in vectors: peaks that repeat, fall within a bin, turn
// negative or are not numbers, and falls of many frames that each stay in a bin a while, with a
// window shorter than some runs and one longer than most.
TEST(PeakWindowTracker, RunsMatchSingleFrames)
{
  // Mostly quiet frames, two peaks of one bin, and falls, now and then a negative, a NaN, a zero
  // or a peak beyond the top bin.
  const double kinds[] = {0.0, 0.5, 0.50001, -0.7, std::nan(""), 0.0, 1e9, 0.0};
  std::discrete_distribution<int> pick({40, 20, 20, 2, 2, 2, 1, 30});
  std::uniform_real_distribution<double> quiet(-100.0, -10.0);
  std::uniform_int_distribution<int> runLength(1, 150);
  for (const bool wide : {false, true})
    for (const double windowMs : {1.0, 12.5})  // 16 and 200 frames
    {
      SCOPED_TRACE(testing::Message() << (wide ? "vectors" : "frame by frame") << ", window " << windowMs << " ms");
      std::mt19937 rng(3);
      PeakWindowTracker runs, single;
      ASSERT_TRUE(runs.Init(windowMs, 16000.0));
      ASSERT_TRUE(single.Init(windowMs, 16000.0));
      runs.UseWideVectors(wide);
      std::vector<double> run;
      double last = 0.5;
      for (int n = 0; n < 40000;)
      {
        run.resize(runLength(rng));
        for (double& a : run)
        {
          const int k = pick(rng);
          a = k == 0 ? levels::DbToAmplitude(quiet(rng)) : k == 7 ? std::fabs(last) * 0.999 : kinds[k];
          last = std::isnan(a) ? 0.5 : a;
          single.Update(a);
        }
        runs.Update(run.data(), static_cast<int>(run.size()));
        n += static_cast<int>(run.size());
        ASSERT_EQ(runs.Maximum(), single.Maximum()) << "frame " << n;
      }

      // A run of more frames than a vector pass takes at once, 64, whose newest rise and one 64
      // frames older lie in one bin: the newer one keeps the bin until it leaves the window.
      run.assign(128, 0.0);
      run[127] = 0.1;
      run[126] = 0.2;
      run[62] = 0.2001;
      for (double a : run)
        single.Update(a);
      runs.Update(run.data(), static_cast<int>(run.size()));
      for (int i = 0; i < 200; ++i)
      {
        single.Update(0.0);
        runs.Update(0.0);
        ASSERT_EQ(runs.Maximum(), single.Maximum()) << "frame " << i << " after the run";
      }
    }
}

// Amplitudes are binned without a logarithm. Every double within 256 steps of every bin edge,
// and the values at the ends of the scale, land in the bin of their level.
TEST(PeakWindowTracker, AmplitudesLandInTheBinOfTheirLevel)
{
  const auto exact = [](double a) { return PeakWindowTracker::BinOf(levels::AmplitudeLevel(a)); };
  const double floor = levels::kAmplitudeFloor;
  for (double a : {0.0, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 5e-324, floor, std::nextafter(floor, 1.0),
                   std::nextafter(floor, 0.0), 1.0, -0.5, 1.6e7, 1e300})
    EXPECT_EQ(PeakWindowTracker::BinOfAmplitude(a), exact(a)) << a;
  for (int bin = exact(0.0) + 1; bin <= exact(HUGE_VAL); ++bin)
  {
    const auto edge = std::bit_cast<int64_t>(levels::DbToAmplitude(bin * 0.1 - 145.0));
    ASSERT_EQ(exact(std::bit_cast<double>(edge - 256)), bin - 1);
    ASSERT_EQ(exact(std::bit_cast<double>(edge + 256)), bin);
    for (int64_t d = -256; d <= 256; ++d)
    {
      const double a = std::bit_cast<double>(edge + d);
      ASSERT_EQ(PeakWindowTracker::BinOfAmplitude(a), exact(a)) << "bin " << bin << " step " << d;
    }
  }
}

TEST(PeakBallistics, HoldsThreeSecondsThenDecaysTenfoldPerSecond)
{
  const double fs = 1000.0;
  PeakBallistics b;
  b.Setup(fs);
  b.Process(0.5);
  EXPECT_EQ(b.holdLevel, 0.5);
  EXPECT_EQ(b.smoothed, 0.5);
  for (int i = 0; i < 3000; ++i)
    b.Process(0.0);
  EXPECT_EQ(b.holdLevel, 0.5);
  EXPECT_LT(b.smoothed, 0.5 * 0.01);
  for (int i = 0; i < 1000; ++i)
    b.Process(0.0);
  EXPECT_NEAR(b.holdLevel, 0.05, 0.05 * 0.01);
  for (int i = 0; i < 7000; ++i)
    b.Process(0.0);
  EXPECT_EQ(b.holdLevel, 0.0);  // snapped to zero below 1e-8
  EXPECT_EQ(b.holdMax, 0.5);
}

// The level and the hold take each step as level * c + a * (1 - c); earlier builds took it as
// (level - a) * c + a, which is the same but for roundings. Over a minute of a programme's peaks at
// 48 kHz, bursts, silences and a rise to full scale, the two stay within 1e-12 of the larger of the
// level and the input, far below the 0.1 dB the meter shows.
TEST(PeakBallistics, StepsStayWithinRoundingsOfTheEarlierForm)
{
  PeakBallistics b;
  b.Setup(48000.0);
  double smoothed = 0.0, holdLevel = 0.0, worst = 0.0;
  uint32_t holdCounter = 0;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(0.0, 1.0);
  for (int i = 0; i < 48000 * 60; ++i)
  {
    const int second = i / 48000;
    const double a = second % 7 == 6 ? 0.0 : second == 30 ? 1.0 : noise(rng) * noise(rng) * std::pow(0.5, second % 5);
    b.Process(a);
    smoothed = (smoothed - a) * (a > smoothed ? b.attack : b.release) + a;
    if (a > holdLevel)
    {
      holdLevel = a;
      holdCounter = 0;
    }
    else if (holdCounter++ >= static_cast<uint32_t>(b.holdLength))
      holdLevel = (holdLevel - a) * b.holdDecay + a;
    holdLevel = holdLevel < 1e-8 ? 0.0 : holdLevel;
    worst = std::max(worst, std::abs(b.smoothed - smoothed) / std::max(smoothed, a));
    if (holdLevel > 0.0)
      worst = std::max(worst, std::abs(b.holdLevel - holdLevel) / std::max(holdLevel, a));
    else
      ASSERT_LT(b.holdLevel, 1e-8 * (1.0 + 1e-12)) << i;
  }
  EXPECT_LT(worst, 1e-12);
  EXPECT_GT(worst, 0.0);  // the forms do round apart
}

// One or two meters following runs of frames side by side end each run where frames one at a time
// leave them, with a hold (60 frames at 20 Hz) that rises, runs out and decays inside a run and
// across runs: rare peaks over silence and quiet noise, in runs of 1 to 150 frames.
TEST(PeakBallistics, RunsSideBySideMatchSingleFrames)
{
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> runLength(1, 150);
  std::uniform_real_distribution<double> level(0.0, 1.0);
  std::bernoulli_distribution peak(0.01), quiet(0.5);
  for (int meters : {1, 2})
  {
    PeakBallistics runs[2], single[2];
    for (int k = 0; k < 2; ++k)
    {
      runs[k].Setup(20.0);
      single[k].Setup(20.0);
    }
    PeakBallistics* const pointers[2] = {&runs[0], &runs[1]};
    std::vector<double> inputs[2];
    for (int n = 0; n < 20000;)
    {
      const int run = runLength(rng);
      for (int k = 0; k < meters; ++k)
      {
        inputs[k].resize(run);
        for (double& a : inputs[k])
        {
          a = peak(rng) ? level(rng) : quiet(rng) ? 0.0 : 1e-3 * level(rng);
          single[k].Follow(a);
        }
      }
      const double* const in[2] = {inputs[0].data(), inputs[1].data()};
      if (meters == 1)
        SideBySideMeters<1>::Run(pointers, in, run);
      else
        SideBySideMeters<2>::Run(pointers, in, run);
      n += run;
      for (int k = 0; k < meters; ++k)
      {
        ASSERT_EQ(runs[k].smoothed, single[k].smoothed) << "frame " << n;
        ASSERT_EQ(runs[k].holdLevel, single[k].holdLevel) << "frame " << n;
        ASSERT_EQ(runs[k].holdCounter, single[k].holdCounter) << "frame " << n;
        ASSERT_EQ(runs[k].holdState, single[k].holdState) << "frame " << n;
      }
    }
  }
}

}  // namespace
