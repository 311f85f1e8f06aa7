#include "meter-engine/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "meter-engine/MeasurementRecords.h"
#include "tests/meter-engine/TestSignals.h"

namespace {

constexpr double kFs = 48000.0;
constexpr int kLatency = 127;

// One frame as a run of one, into out; the channels that pass unchanged keep their input there.
void ProcessFrame(PeakLimiter& limiter, const uint8_t* enabled, const double in[10], double out[10],
                  int delayedChannels = 10, bool limit = true)
{
  std::copy(in, in + 10, out);
  limiter.Process(enabled, reinterpret_cast<const double(*)[10]>(in), reinterpret_cast<double(*)[10]>(out), 1,
                  delayedChannels, limit);
}

// A limiter prepared and set up as the plug-in does, by default with a second of silence
// through it.
struct Limiter
{
  PeakLimiter limiter;
  double output[10] = {};
  explicit Limiter(uint32_t peakMode, double ceilingDb = 0.0, bool settle = true, double rate = kFs)
  {
    EXPECT_TRUE(limiter.Prepare(122, 1, 1, rate));
    limiter.Setup(0, 1, 4, 61, peakMode, 1, 0.0, ceilingDb, ceilingDb, 0.0, 0.0, 0.0);
    for (int i = 0; settle && i < static_cast<int>(kFs); ++i)
      Frame(0.0);
  }
  // One frame; its results in output.
  void Step(const uint8_t* enabled, const double in[10], int delayedChannels = 10, bool limit = true)
  {
    ProcessFrame(limiter, enabled, in, output, delayedChannels, limit);
  }
  // One frame of the same sample on every enabled channel; returns channel 0's output.
  double Frame(double x, const uint8_t* enabled = ChannelConfigTable[11].enabled)
  {
    double in[10];
    std::fill(in, in + 10, x);
    Step(enabled, in);
    return output[0];
  }
};

TEST(PeakLimiter, LatencyIs127AndQuietSignalsPassUnchanged)
{
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode);
    EXPECT_EQ(l.limiter.LookAheadLength() + l.limiter.ExtraDelay(), 127u);
    std::vector<double> in, out;
    for (int i = 0; i < 2000; ++i)
    {
      in.push_back(SineSample(0.5, 997.0, kFs, i));
      out.push_back(l.Frame(in.back()));
    }
    for (int i = kLatency; i < 2000; ++i)
      ASSERT_NEAR(out[i], in[i - kLatency], 1e-12) << "mode " << mode;
  }
}

// A lone sample of 2.0 meets the full reduction when it reaches the gain and leaves at the
// ceiling, in both modes; the gain is back at 1 once hold and averaging have passed.
TEST(PeakLimiter, ImpulseLeavesAtTheCeiling)
{
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode);
    std::vector<double> out;
    out.push_back(l.Frame(2.0));
    for (int i = 1; i < 600; ++i)
      out.push_back(l.Frame(i < 300 ? 0.0 : 0.5));
    EXPECT_NEAR(out[kLatency], 1.0, 1e-12) << "mode " << mode;
    for (double y : out)
      ASSERT_LE(std::abs(y), 1.0 + 1e-12) << "mode " << mode;
    EXPECT_NEAR(out[300 + kLatency], 0.5, 1e-12);  // gain fully recovered
  }
}

// Random bursts on one channel at a time, ten channels linked: nothing passes the ceiling, in
// either mode, and all channels share one gain.
TEST(PeakLimiter, RandomBurstsNeverExceedTheCeiling)
{
  const double ceiling = DbToLinear(-1.0);
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode, -1.0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::uniform_int_distribution<int> channelOf(0, 9);
    std::vector<double> outputs[10];
    for (int burst = 0; burst < 40; ++burst)
    {
      const int loud = channelOf(rng);
      const double level = 0.5 + 3.5 * std::abs(noise(rng));
      const int length = 1 + static_cast<int>(400 * std::abs(noise(rng)));
      for (int i = 0; i < length + 300; ++i)
      {
        double in[10];
        for (int k = 0; k < 10; ++k)
          in[k] = 0.1 * noise(rng);
        if (i < length)
          in[loud] = level * noise(rng);
        l.Step(ChannelConfigTable[11].enabled, in);
        for (int k = 0; k < 10; ++k)
        {
          ASSERT_LE(std::abs(l.output[k]), ceiling * (1 + 1e-12)) << "mode " << mode;
          ASSERT_EQ(l.limiter.gain[k], l.limiter.gain[0]);
        }
      }
    }
  }
}

// A full-scale square wave against a -20 dB ceiling, from the first sample after preparation,
// and again after a restart that follows loud audio: the audio comes out delayed by the latency
// from the start (silence first, never what the lines held), and never above the ceiling.
TEST(PeakLimiter, HoldsTheCeilingFromTheFirstSampleAndAfterARestart)
{
  const double ceiling = DbToLinear(-20.0);
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode, -20.0, false);
    auto square = [](int i) { return (i / 24) % 2 ? -1.0 : 1.0; };
    for (int round = 0; round < 2; ++round)
    {
      for (int i = 0; i < 2000; ++i)
      {
        const double y = l.Frame(square(i));
        if (i < kLatency)
        {
          ASSERT_EQ(y, 0.0) << "mode " << mode << ", round " << round << ", frame " << i;
        }
        ASSERT_LE(std::abs(y), ceiling * (1 + 1e-12)) << "mode " << mode << ", round " << round << ", frame " << i;
      }
      l.limiter.Restart();
    }
  }
}

// True-peak mode reduces inter-sample peaks above the ceiling even when no sample passes it;
// the output's true peak then stays at the ceiling.
TEST(PeakLimiter, TruePeakModeCatchesInterSamplePeaks)
{
  const double ceiling = DbToLinear(-1.0);
  Limiter l(1, -1.0);
  TruePeakOversampler meter;
  meter.Prepare(kFs);
  double samplePeak = 0.0;
  for (int i = 0; i < 9600; ++i)
  {
    const double x = SineSample(1.0, kFs / 4, kFs, i, 45.0);  // samples at 0.707, peaks at 1.0
    samplePeak = std::max(samplePeak, std::abs(x));
    meter.Process(l.Frame(x));
    if (i == 4800)
      meter.truePeakMax = 0.0;
  }
  EXPECT_LT(samplePeak, ceiling);
  EXPECT_LE(meter.truePeakMax, ceiling * 1.01);
  EXPECT_GT(meter.truePeakMax, ceiling * 0.95);
}

// At every rate the detector's true peak meets the audio it rose from at the gain, however late
// its interpolation gives it: bursts of tones between samples, starting at random, leave with
// their true peak at the ceiling (within what 4x interpolation sees), and the latency counts the
// delay that takes.
TEST(PeakLimiter, TruePeakModeHoldsTheCeilingAtEveryRate)
{
  const double ceiling = DbToLinear(-1.0);
  const struct
  {
    double rate;
    uint32_t latency;
  } cases[] = {{44100, 127}, {48000, 127}, {64000, 133}, {88200, 133}, {96000, 133}, {192000, 127}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.rate);
    Limiter l(1, -1.0, true, c.rate);
    EXPECT_EQ(l.limiter.LookAheadLength() + l.limiter.ExtraDelay(), c.latency);
    TruePeakOversampler meter;
    meter.Prepare(c.rate);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int burst = 0; burst < 40; ++burst)
    {
      const double frequency = c.rate * (0.15 + 0.1 * unit(rng));
      const double phase = 360.0 * unit(rng);
      for (int i = 0; i < 600; ++i)
        meter.Process(l.Frame(i < 200 ? SineSample(2.0, frequency, c.rate, i, phase) : 0.0));
    }
    EXPECT_LE(LinearToDb(meter.truePeakMax / ceiling), 0.05);
  }
}

// A change of peak mode while loud audio plays keeps the latency, and every sample under the
// ceiling: at 96 kHz, where the true-peak detector lags eleven frames, a delay that grew by six
// with the change let six frames out a second time at gain 1.
TEST(PeakLimiter, AChangeOfPeakModeKeepsTheLatencyAndTheCeiling)
{
  const double ceiling = DbToLinear(-6.0);
  for (const double rate : {kFs, 96000.0})
  {
    SCOPED_TRACE(rate);
    Limiter l(0, -6.0, true, rate);
    const uint32_t latency = l.limiter.LookAheadLength() + l.limiter.ExtraDelay();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    double largest = 0.0;
    for (int i = 0; i < 3000; ++i)
    {
      if (i % 1000 == 500)
      {
        l.limiter.Setup(0, 1, 4, 61, i % 2000 == 500 ? 1 : 0, 1, 0.0, -6.0, -6.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(l.limiter.LookAheadLength() + l.limiter.ExtraDelay(), latency);
      }
      largest = std::max(largest, std::abs(l.Frame(noise(random))));
    }
    EXPECT_LE(largest, ceiling * (1.0 + 1e-9));
  }
}

// The loud samples that follow an infinite one the detector saw with the gain off ("Play" off
// passes the input as it came) meet the ceiling once the gain is on.
TEST(PeakLimiter, AnInfiniteSampleLeavesTheCeilingInPlace)
{
  Limiter l(0, -1.0);
  const uint8_t* all = ChannelConfigTable[11].enabled;
  double largest = 0.0;
  for (int i = 0; i < 1000; ++i)
  {
    double in[10];
    std::fill(in, in + 10, i == 100 ? HUGE_VAL : i >= 110 && i < 116 ? 4.0 : 0.0);
    l.Step(all, in, 10, i != 100);
    if (std::isfinite(l.output[0]))
      largest = std::max(largest, std::abs(l.output[0]));
  }
  EXPECT_LE(largest, DbToLinear(-1.0) * (1.0 + 1e-9));
}

// Only the channels being processed drive the detector: in "Right" a loud left channel passes
// unchanged and does not duck the right one. It is delayed as much as the processed ones, so that
// the two keep time, unless it is beyond the channels to delay.
TEST(PeakLimiter, DetectorIgnoresChannelsThatAreNotProcessed)
{
  for (const int delayedChannels : {2, 0})
  {
    Limiter l(0);
    const uint8_t* right = ChannelConfigTable[2].enabled;
    const int leftDelay = delayedChannels > 0 ? kLatency : 0;
    for (int i = 0; i < 1000; ++i)
    {
      const double in[10] = {4.0, 0.5};
      l.Step(right, in, delayedChannels);
      ASSERT_NEAR(l.output[0], i < leftDelay ? 0.0 : 4.0, 1e-12) << "frame " << i;
      if (i > kLatency)
      {
        ASSERT_NEAR(l.output[1], 0.5, 1e-12);
      }
    }
  }
}

// Not limiting, the limiter still detects and delays: loud audio comes out delayed by the
// latency with gain 1 while the gain it would apply goes down.
TEST(PeakLimiter, NotLimitingDelaysWithGainOne)
{
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode);
    std::vector<double> in;
    for (int i = 0; i < 2000; ++i)
    {
      in.push_back(SineSample(4.0, 997.0, kFs, i));
      double frame[10];
      std::fill(frame, frame + 10, in.back());
      l.Step(ChannelConfigTable[11].enabled, frame, 10, false);
      for (int k = 0; k < 10; ++k)
        ASSERT_NEAR(l.output[k], i < kLatency ? 0.0 : in[size_t(i - kLatency)], 1e-12) << "mode " << mode;
    }
    EXPECT_LT(l.limiter.gain[0], 0.5);
  }
}

// The gain switched on while loud audio is under way holds the ceiling from the first sample out,
// the one already past the gain stage included, at each of twenty switches.
TEST(PeakLimiter, GainSwitchedOnHoldsTheCeilingFromTheFirstSample)
{
  const double ceiling = DbToLinear(-6.0);
  for (uint32_t mode : {0u, 1u})
  {
    Limiter l(mode, -6.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int i = 0; i < 4000; ++i)
    {
      const bool limit = (i / 100) % 2 == 1;
      double frame[10];
      std::fill(frame, frame + 10, noise(random));
      l.Step(ChannelConfigTable[11].enabled, frame, 10, limit);
      if (limit)
      {
        ASSERT_LE(std::abs(l.output[0]), ceiling * (1 + 1e-12)) << "mode " << mode << ", frame " << i;
      }
    }
  }
}

// Runs of any length give the same output, to the last bit, as the same frames one at a time,
// through changes of channels, peak mode, ceiling and "Play", restarts, and signals that the
// limiter does and does not reduce: runs cut the crossfades of the delay lines, the gain's
// hold and the look-ahead at every point. Every other run writes over its input.
TEST(PeakLimiter, RunsMatchSingleFrames)
{
  // At 96 kHz the extra delay is eleven frames, not five.
  for (const double rate : {kFs, 96000.0})
  {
    SCOPED_TRACE(rate);
    std::mt19937 random(5);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    Limiter frames(1, -6.0, false, rate), runs(1, -6.0, false, rate);
    const uint8_t* enabled = ChannelConfigTable[11].enabled;
    int delayedChannels = 10;
    bool limit = true;
    double level = 1.0;
    for (int run = 0; run < 400; ++run)
    {
      switch (uniform(0, 15))
      {
        case 0:
          enabled = ChannelConfigTable[size_t(uniform(0, 11))].enabled;
          delayedChannels = uniform(0, 10);
          break;
        case 1:
        {
          const uint32_t mode = uint32_t(uniform(0, 1));
          const double ceiling = -12.0 * std::abs(noise(random));
          for (Limiter* l : {&frames, &runs})
            l->limiter.Setup(0, 1, 4, 61, mode, 1, 0.0, ceiling, ceiling, 0.0, 0.0, 0.0);
          break;
        }
        case 2: limit = !limit; break;
        case 3:
          frames.limiter.Restart();
          runs.limiter.Restart();
          break;
        case 4: level = 4.0 * std::abs(noise(random)); break;
        default: break;
      }
      const int n = uniform(0, 4) == 0 ? uniform(65, 300) : uniform(1, 64);
      std::vector<double> in(size_t(n) * 10), out(size_t(n) * 10);
      for (double& v : in)
        v = level * noise(random);
      // The channels that pass unchanged are the caller's to take from the input.
      out = in;
      const double* from = run % 2 == 0 ? in.data() : out.data();
      runs.limiter.Process(enabled, reinterpret_cast<const double(*)[10]>(from),
                           reinterpret_cast<double(*)[10]>(out.data()), n, delayedChannels, limit);
      for (int i = 0; i < n; ++i)
      {
        frames.Step(enabled, &in[size_t(i) * 10], delayedChannels, limit);
        for (int k = 0; k < 10; ++k)
          ASSERT_EQ(std::bit_cast<uint64_t>(frames.output[k]), std::bit_cast<uint64_t>(out[size_t(i) * 10 + k]))
            << "run " << run << ", frame " << i << ", channel " << k;
      }
      ASSERT_EQ(frames.limiter.gain[0], runs.limiter.gain[0]) << "run " << run;
      ASSERT_EQ(frames.limiter.gainReduction[0], runs.limiter.gainReduction[0]) << "run " << run;
    }
  }
}

// Two channels go through the lines two frames at a time, except where the look-ahead reads the
// frame before (a window of two frames): runs of any length give what single frames give, for
// look-aheads of one, three and 121 frames.
TEST(PeakLimiter, StereoRunsMatchSingleFramesAtEveryLookAhead)
{
  std::mt19937 random(9);
  std::uniform_real_distribution<double> noise(-2.0, 2.0);
  const uint8_t* stereo = ChannelConfigTable[0].enabled;
  for (uint32_t halfLength : {1u, 2u, 61u})
  {
    Limiter frames(1, -6.0, false), runs(1, -6.0, false);
    for (Limiter* l : {&frames, &runs})
      l->limiter.Setup(0, 1, 4, halfLength, 1, 1, 0.0, -6.0, -6.0, 0.0, 0.0, 0.0);
    for (int run = 0; run < 100; ++run)
    {
      const int n = 1 + run * 13 % 64;
      std::vector<double> in(size_t(n) * 10, 0.0), out(in.size());
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k)
          in[size_t(i) * 10 + size_t(k)] = noise(random);
      runs.limiter.Process(stereo, reinterpret_cast<const double(*)[10]>(in.data()),
                           reinterpret_cast<double(*)[10]>(out.data()), n, 2, true);
      for (int i = 0; i < n; ++i)
      {
        frames.Step(stereo, &in[size_t(i) * 10], 2);
        for (int k = 0; k < 2; ++k)
          ASSERT_EQ(std::bit_cast<uint64_t>(frames.output[k]), std::bit_cast<uint64_t>(out[size_t(i) * 10 + size_t(k)]))
            << "half length " << halfLength << ", run " << run << ", frame " << i << ", channel " << k;
      }
    }
  }
}

// A channel that leaves the lines keeps what they held and the place of its crossfades, and goes
// on from there when it comes back, to the last bit, as a channel that never left: here channel 1
// of one limiter is out for 200 frames (its lines then run apart from channel 0's), and a second
// limiter never sees those frames.
TEST(PeakLimiter, ChannelBackInTheLinesGoesOnWhereItStood)
{
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const uint8_t none[10] = {};
  Limiter away(1, -6.0, false), stayed(1, -6.0, false);
  int frame = 0;
  for (int run = 0; run < 30; ++run)
  {
    const int n = 37;
    const bool out = run >= 10 && run < 16;  // 222 frames without channel 1
    std::vector<double> in(size_t(n) * 10);
    for (double& v : in)
      v = 2.0 * noise(random);
    std::vector<double> left = in, kept = in;
    away.limiter.Process(none, reinterpret_cast<const double(*)[10]>(in.data()),
                         reinterpret_cast<double(*)[10]>(left.data()), n, out ? 1 : 2, false);
    if (out)
      continue;
    stayed.limiter.Process(none, reinterpret_cast<const double(*)[10]>(in.data()),
                           reinterpret_cast<double(*)[10]>(kept.data()), n, 2, false);
    for (int i = 0; i < n; ++i, ++frame)
      ASSERT_EQ(std::bit_cast<uint64_t>(left[size_t(i) * 10 + 1]), std::bit_cast<uint64_t>(kept[size_t(i) * 10 + 1]))
        << "run " << run << ", frame " << i;
  }
  EXPECT_GT(frame, 800);
}

// The delays sample j of a plan reads at.
std::pair<int, int> DelaysAt(const Crossfade::Plan& plan, int j)
{
  int s = 0;
  while (s + 1 < plan.count && plan.stretches[s + 1].from <= j)
    ++s;
  return {plan.stretches[s].delayA, plan.stretches[s].delayB};
}

// A line that follows its kind's kept cycle crossfades exactly as one whose runs are planned one
// by one: the same gains and delays at every sample and the same state after each run, through
// runs of every length and new delays, some set mid-period, some too long for a cycle to be kept.
TEST(Crossfade, KeptCycleFollowsAsPlannedRuns)
{
  std::mt19937 random(3);
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Crossfade planned;
  planned.Prepare(kFs);
  planned.Clear(121);
  Crossfade followed = planned;
  Crossfade::Ramps ramps;
  Crossfade::Plan plan;
  Crossfade::Gains gains;
  SharedCrossfade shared;
  for (int run = 0; run < 20000; ++run)
  {
    if (uniform(0, 150) == 0)
    {
      // A line cleared starts a period; a delay set mid-period shorter than the period's count
      // leaves the line off any cycle until its count comes round.
      const int delay = uniform(0, 140);
      const bool clear = uniform(0, 1) == 0;
      for (Crossfade* line : {&planned, &followed})
        clear ? line->Clear(delay) : line->SetDelay(delay);
    }
    const int n = uniform(1, Crossfade::kRun);
    planned.Advance(n, plan, gains, ramps);
    const Crossfade::Plan& got = shared.Follow(followed, n);
    ASSERT_TRUE(followed == planned) << "run " << run;
    for (int j = 0; j < n; ++j)
    {
      ASSERT_EQ(std::bit_cast<uint64_t>(got.gainA[j]), std::bit_cast<uint64_t>(plan.gainA[j])) << "run " << run;
      ASSERT_EQ(std::bit_cast<uint64_t>(got.gainB[j]), std::bit_cast<uint64_t>(plan.gainB[j])) << "run " << run;
      ASSERT_EQ(DelaysAt(got, j), DelaysAt(plan, j)) << "run " << run << ", sample " << j;
    }
  }
}

TEST(PeakLimiter, BadRatePassesTheSignalThrough)
{
  for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL})
  {
    PeakLimiter limiter;
    EXPECT_FALSE(limiter.Prepare(122, 1, 1, rate));
    limiter.Setup(0, 1, 4, 61, 0, 1, 0.0, -6.0, -6.0, 0.0, 0.0, 0.0);
    const double in[10] = {2.0, -3.0};
    double out[10];
    ProcessFrame(limiter, ChannelConfigTable[0].enabled, in, out);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], -3.0);
  }
}

TEST(PeakLimiter, CeilingAtMinus144GivesSilence)
{
  for (double ceiling : {-144.0, -200.0})
  {
    Limiter l(0, ceiling);
    for (int i = 0; i < 1000; ++i)
    {
      const double y = l.Frame(i % 7 == 0 ? 0.9 : -0.3);
      ASSERT_EQ(y, 0.0);
    }
  }
}

}  // namespace
