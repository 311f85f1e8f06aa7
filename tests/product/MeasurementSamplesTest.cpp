// What is measured, whatever the blocks, the sample values and the channel layout, and without
// allocating on the audio thread.

#include "tests/product/ProductFixture.h"

#include "meter-engine/LevelScales.h"
#include "meter-plugin/MeasurableSamples.h"
#include "tests/framework/AllocationCounter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

using namespace product_test;

// A history point with the wall clock's fields cleared, which alone differ from run to run.
LoudnessHistoryPoint WithoutWallClock(LoudnessHistoryPoint p)
{
  p.wallHour = p.wallMinute = p.wallSecond = p.wallTenths = p.wallYear = p.wallMonth = p.wallDay = 0;
  return p;
}

// How the host cuts the audio into blocks changes nothing: every output sample, every measured
// figure, every history point and alert comes out bit for bit the same for blocks of one frame up
// to longer than the audio.
TEST(Measurement, BlockSizeChangesNothing)
{
  struct Run
  {
    std::vector<std::vector<double>> out;
    double momentary, shortTerm, integrated, truePeak, samplePeak, psr, plr;
    std::vector<LoudnessHistoryPoint> history;
    std::vector<std::array<double, 3>> alerts;  // count, seconds, active
  };
  // "Dial" hands the engine one frame at a time; the other gates up to each hop's end.
  auto measure = [](int gateMode, std::initializer_list<int> blockSizes) {
    Vantorelix plug;
    MeterSettings& s = plug.Settings();
    s.channelConfig = 11;  // ten channels, of which three have input
    s.weightingMode = 1;
    s.gateMode = gateMode;
    s.peakMode = 1;
    s.enableLimiter = 1;
    s.maxPeakTarget = -12.0;
    s.preGain = 2.0;
    // Alerts whose periods span several 100 ms steps, one of them reached within the second.
    for (AlertIndex a : {kAlertSlMax, kAlertMlMax, kAlertTpMax})
    {
      s.alerts[a].mode = AlertMode::Auto;
      s.alerts[a].level = -30.0;
      s.alerts[a].period = a == kAlertMlMax ? 0.3 : 2.0;
    }
    Prepare(plug, 48000.0, 4096, 3);
    Block all(3, 48000);
    for (int c = 0; c < 3; ++c)
      FillNoise(all.in[size_t(c)], 0.3 * (c + 1), unsigned(c + 5));
    Run run{std::vector<std::vector<double>>(3, std::vector<double>(48000)), 0, 0, 0, 0, 0, 0, 0, {}, {}};
    auto size = blockSizes.begin();
    for (int start = 0; start < 48000;)
    {
      const int n = std::min(*size, 48000 - start);
      double* in[3];
      double* out[3];
      for (int c = 0; c < 3; ++c)
      {
        in[c] = all.in[size_t(c)].data() + start;
        out[c] = run.out[size_t(c)].data() + start;
      }
      plug.ProcessBlock(in, out, n);
      start += n;
      if (++size == blockSizes.end())
        size = blockSizes.begin();
    }
    const LoudnessEngine& e = *plug.Engine();
    run.momentary = e.momentary.sum;
    run.shortTerm = e.shortTerm.sum;
    run.integrated = e.integratedGate.integrated;
    run.truePeak = e.TruePeakMax();
    run.samplePeak = e.samplePeakMax;
    run.psr = e.psr;
    run.plr = e.plr;
    for (size_t i = 0; i < plug.History().Size(); ++i)
      run.history.push_back(WithoutWallClock(plug.History().At(i)));
    for (const AlertState& a : s.alerts)
      run.alerts.push_back({double(a.count), a.seconds, double(a.active)});
    return run;
  };
  for (int gateMode : {2, 3})
  {
    SCOPED_TRACE(gateMode);
    const Run whole = measure(gateMode, {4096});
    ASSERT_EQ(whole.history.size(), 10u);
    EXPECT_GT(whole.alerts[kAlertMlMax][0], 0.0);
    for (const Run& cut : {measure(gateMode, {1, 63, 64, 65, 127, 700, 2, 4000}), measure(gateMode, {65536})})
    {
      EXPECT_EQ(cut.out, whole.out);
      EXPECT_EQ(cut.momentary, whole.momentary);
      EXPECT_EQ(cut.shortTerm, whole.shortTerm);
      EXPECT_EQ(cut.integrated, whole.integrated);
      EXPECT_EQ(cut.truePeak, whole.truePeak);
      EXPECT_EQ(cut.samplePeak, whole.samplePeak);
      EXPECT_EQ(cut.psr, whole.psr);
      EXPECT_EQ(cut.plr, whole.plr);
      ASSERT_EQ(cut.history.size(), whole.history.size());
      for (size_t i = 0; i < whole.history.size(); ++i)
        EXPECT_EQ(std::memcmp(&cut.history[i], &whole.history[i], sizeof(LoudnessHistoryPoint)), 0) << "point " << i;
      EXPECT_EQ(cut.alerts, whole.alerts);
    }
    EXPECT_GT(whole.momentary, 0.0);
  }
}

// Mean-square power of the momentary window after a second of noise on one channel.
double MomentaryPower(int routing, int weighting, int channel)
{
  Vantorelix plug;
  plug.Settings().channelConfig = 7;  // "5.1/6.0 Ch"
  plug.Settings().channelRouting = routing;
  plug.Settings().weightingMode = weighting;
  Prepare(plug, 48000.0, 480, 6);
  Block block(6, 480);
  FillNoise(block.in[size_t(channel)], 0.5, 11);
  for (int i = 0; i < 100; ++i)
    Process(plug, block);
  return plug.Engine()->momentary.mean;
}

// One sample that is not a finite number is measured as 0; a huge one affects only the windows
// that hold it. Ten seconds after it every window reads as if the sample had been 0, and the
// integrated loudness, whose window is the whole programme, stays a number (the programme's own
// where the sample was not finite).
TEST(Measurement, SamplesThatAreNotNumbersOrExtreme)
{
  auto measure = [](double bad) {
    Vantorelix plug;
    plug.Settings().weightingMode = 1;  // filtered, so that the sample also rings in the filters
    Prepare(plug, 48000.0, 4800, 2);
    for (int b = 0; b < 120; ++b)  // 12 s in blocks of 100 ms, the bad sample at 2 s
    {
      Block block(2, 4800);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
          block.in[size_t(c)][size_t(i)] = 0.1 * std::sin(2.0 * M_PI * 997.0 * (b * 4800 + i) / 48000.0);
      if (b == 20)
        block.in[0][100] = bad;
      Process(plug, block);
    }
    const LoudnessEngine& e = *plug.Engine();
    return std::array<double, 3>{levels::PowerLevel(e.momentary.mean), levels::PowerLevel(e.shortTerm.mean),
                                 e.integratedGate.integrated};
  };
  const std::array<double, 3> reference = measure(0.0);
  ASSERT_GT(reference[1], -30.0);
  const double cases[] = {std::nan(""), INFINITY, -INFINITY, 1e30, -3e38};
  for (double bad : cases)
  {
    SCOPED_TRACE(bad);
    const std::array<double, 3> read = measure(bad);
    EXPECT_NEAR(read[0], reference[0], 0.01);
    EXPECT_NEAR(read[1], reference[1], 0.01);
    if (!std::isfinite(bad))
      EXPECT_NEAR(read[2], reference[2], 0.01);
    else
      EXPECT_TRUE(std::isfinite(read[2]));
  }
}

// The gain's two-at-a-time form against the sample-at-a-time one, bit for bit, over every
// length and start up to a few steps, with samples that are not numbers, beyond the float range,
// at its ends, signed zeros and subnormals; in place too.
TEST(Measurement, GainedSamplesMatchTheOneAtATimeForm)
{
  const double largest = std::numeric_limits<float>::max();
  std::vector<double> samples = {
    std::nan(""), -std::nan(""), INFINITY, -INFINITY, 1e300, -3.5e38, largest, -largest, std::nextafter(largest, 1e300),
    -0.0,         0.0,           1e-310,   0.5,       -0.75};
  std::vector<double> noise(50);
  FillNoise(noise, 1.0, 9);
  samples.insert(samples.end(), noise.begin(), noise.end());
  for (double gain : {1.0, levels::DbToAmplitude(-60.0), levels::DbToAmplitude(7.3)})
    for (int start = 0; start < 4; ++start)
      for (int n = 0; n + start <= int(samples.size()); n += n < 13 ? 1 : 17)
      {
        SCOPED_TRACE(testing::Message() << "gain " << gain << ", start " << start << ", " << n << " samples");
        constexpr int kStride = 3;
        std::vector<double> out(size_t(n) + 1, 7.0), column(size_t(n) * kStride + 1, 7.0);
        GainMeasurableSamples(samples.data() + start, n, gain, out.data(), column.data(), kStride);
        std::vector<double> inPlace(samples.begin() + start, samples.begin() + start + n);
        std::vector<double> columnInPlace(column.size(), 7.0);
        GainMeasurableSamples(inPlace.data(), n, gain, inPlace.data(), columnInPlace.data(), kStride);
        for (int i = 0; i < n; ++i)
        {
          const auto expected = std::bit_cast<uint64_t>(MeasurableSample(samples[size_t(start + i)]) * gain);
          EXPECT_EQ(std::bit_cast<uint64_t>(out[size_t(i)]), expected);
          EXPECT_EQ(std::bit_cast<uint64_t>(column[size_t(i * kStride)]), expected);
          EXPECT_EQ(std::bit_cast<uint64_t>(inPlace[size_t(i)]), expected);
          EXPECT_EQ(std::bit_cast<uint64_t>(columnInPlace[size_t(i * kStride)]), expected);
          EXPECT_EQ(column[size_t(i * kStride + 1)], 7.0);  // only every stride-th slot is written
        }
        EXPECT_EQ(out[size_t(n)], 7.0);  // nothing written past the end
        EXPECT_EQ(column.back(), 7.0);
      }
}

TEST(Measurement, FiveOneItuWeightsLfeAndSurrounds)
{
  constexpr int kItu = 15;      // L R C LFE Ls Rs
  for (int weighting : {1, 3})  // K and B: the broadcast weights
  {
    const double front = MomentaryPower(kItu, weighting, 0);
    ASSERT_GT(front, 0.0);
    // The LFE adds nothing beyond the filters' denormal guard on the silent channels.
    EXPECT_LT(MomentaryPower(kItu, weighting, 3) / front, 1e-30);
    EXPECT_NEAR(MomentaryPower(kItu, weighting, 2) / front, 1.0, 1e-12);
    EXPECT_NEAR(MomentaryPower(kItu, weighting, 4) / front, 1.189207 * 1.189207, 1e-9);
    EXPECT_NEAR(MomentaryPower(kItu, weighting, 5) / front, 1.189207 * 1.189207, 1e-9);
  }
  // Leq(M) takes the cinema weights, and "Off" none.
  const double mFront = MomentaryPower(kItu, 5, 0);
  EXPECT_NEAR(MomentaryPower(kItu, 5, 3) / mFront, 1.0, 1e-12);
  EXPECT_NEAR(MomentaryPower(kItu, 5, 4) / mFront, 0.707 * 0.707, 1e-9);
  EXPECT_NEAR(MomentaryPower(kItu, 0, 3) / MomentaryPower(kItu, 0, 0), 1.0, 1e-12);
}

// Ten seconds through the heaviest settings, with history points and the dialogue gate, allocate
// nothing on the audio thread.
TEST(Measurement, ProcessingAllocatesNothing)
{
  struct Case
  {
    int channels, config, gate, peakMode, weighting;
  };
  for (const Case& c : {Case{2, 0, 2, 1, 1}, Case{10, 11, 2, 1, 7}, Case{2, 0, 3, 0, 5}})
  {
    Vantorelix plug;
    MeterSettings& s = plug.Settings();
    s.channelConfig = c.config;
    s.gateMode = c.gate;
    s.peakMode = c.peakMode;
    s.weightingMode = c.weighting;
    s.enableLimiter = 1;
    s.writeAutomationData = 1;
    for (AlertState& alert : s.alerts)
      alert.mode = AlertMode::Auto;
    Prepare(plug, 48000.0, 512, c.channels);
    Block block(c.channels, 512);
    for (int ch = 0; ch < c.channels; ++ch)
      FillNoise(block.in[size_t(ch)], 0.5, unsigned(ch));
    Process(plug, block);
    const uint64_t before = testing_support::AllocationCount();
    for (int i = 0; i < 940; ++i)
      Process(plug, block);
    EXPECT_EQ(testing_support::AllocationCount(), before) << c.channels << " channels, gate " << c.gate;
    EXPECT_GT(plug.History().Size(), 90u);
  }
}

}  // namespace
