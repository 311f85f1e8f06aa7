// What reaches the output: channels passed, gained, delayed by the limiter or written silent.

#include "tests/product/ProductFixture.h"

#include "meter-engine/LevelScales.h"

#include <algorithm>
#include <functional>

namespace {

using namespace product_test;

// Each channel's input and output over several blocks of noise, joined from block to block;
// beforeBlock, when given, is called with each block's number before it is processed.
struct Played
{
  std::vector<std::vector<double>> in, out;

  Played(Vantorelix& plug, int nChannels, int blocks, double amplitude,
         const std::function<void(int)>& beforeBlock = nullptr)
  : in(size_t(nChannels)), out(size_t(nChannels))
  {
    Block block(nChannels, 512);
    for (int b = 0; b < blocks; ++b)
    {
      if (beforeBlock)
        beforeBlock(b);
      for (size_t c = 0; c < size_t(nChannels); ++c)
        FillNoise(block.in[c], amplitude, unsigned(b * nChannels) + unsigned(c) + 1);
      Process(plug, block);
      for (size_t c = 0; c < size_t(nChannels); ++c)
      {
        in[c].insert(in[c].end(), block.in[c].begin(), block.in[c].end());
        out[c].insert(out[c].end(), block.out[c].begin(), block.out[c].end());
      }
    }
  }

  // How far the output is at most from the input delayed by the frames, with silence before it.
  double DistanceFromInputDelayedBy(int frames) const
  {
    double distance = 0.0;
    for (size_t c = 0; c < in.size(); ++c)
      for (size_t i = 0; i < in[c].size(); ++i)
        distance = std::max(distance, std::abs(out[c][i] - (i < size_t(frames) ? 0.0 : in[c][i - size_t(frames)])));
    return distance;
  }
};

// The limiter's crossfading delay lines may round a delayed sample in its last bit.
constexpr double kDelayRounding = 1e-12;

// "Play" off: every channel passes unchanged, with no gain and no limiting, and the engine is not
// fed; with the limiter on, delayed by the latency the host is told.
TEST(Measurement, PlayOffPassesEveryChannelUnchanged)
{
  for (int32_t limiter : {0, 1})
  {
    SCOPED_TRACE(limiter);
    Vantorelix plug;
    MeterSettings& s = plug.Settings();
    s.preGain = 6.0;
    s.enableLimiter = limiter;
    s.maxPeakTarget = -20.0;
    Prepare(plug, 48000.0, 512, 4);
    s.play = 0;
    const Played played(plug, 4, 10, 0.9);
    EXPECT_EQ(plug.ChainLatency(), limiter ? 127 : 0);
    EXPECT_LE(played.DistanceFromInputDelayedBy(plug.ChainLatency()), limiter ? kDelayRounding : 0.0);
    EXPECT_EQ(plug.Engine()->samplePeakMax, 0.0);  // the engine is not fed
  }
}

// With the limiter on, every output channel is its input delayed by the latency the host is told,
// with "Play" on, off or switched, measured or not: the channels of a stream keep time with one
// another and, once the host compensates the latency, with the other tracks. Under the ceiling,
// nothing else changes.
TEST(Measurement, LimiterDelaysEveryChannelByTheLatency)
{
  struct Case
  {
    const char* name;
    int32_t (*play)(int block);
  };
  const Case cases[] = {
    {"Play on", [](int) { return 1; }},
    {"Play off", [](int) { return 0; }},
    {"Play switched at every block", [](int block) { return block % 2; }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Vantorelix plug;
    MeterSettings& s = plug.Settings();
    s.enableLimiter = 1;
    s.channelConfig = 1;  // "Left": the second channel is not measured
    Prepare(plug, 48000.0, 512, 2);
    const Played played(plug, 2, 6, 0.5, [&](int block) { s.play = c.play(block); });
    EXPECT_EQ(plug.ChainLatency(), 127);
    EXPECT_LE(played.DistanceFromInputDelayedBy(plug.ChainLatency()), kDelayRounding);
  }
}

// The limiter switched off, or the plug-in's "Play", and on again: what went in before the
// switch does not come out after it.
TEST(Measurement, LimiterSwitchedBackOnPlaysNothingOfBefore)
{
  for (int32_t MeterSettings::*setting : {&MeterSettings::enableLimiter, &MeterSettings::play})
  {
    Vantorelix plug;
    MeterSettings& s = plug.Settings();
    s.enableLimiter = 1;
    s.maxPeakTarget = -1.0;
    Prepare(plug, 48000.0, 480, 2);
    Block loud(2, 480), silence(2, 480);
    FillNoise(loud.in[0], 0.5, 1);
    FillNoise(loud.in[1], 0.5, 2);
    for (int i = 0; i < 10; ++i)
      Process(plug, loud);
    s.*setting = 0;
    Process(plug, silence);
    s.*setting = 1;
    Process(plug, silence);
    EXPECT_EQ(silence.out, silence.in) << (setting == &MeterSettings::play ? "Play" : "Enable Limiter");
  }
}

TEST(Measurement, PreGainActsOnTheMeasuredChannelsOnly)
{
  Vantorelix plug;
  plug.Settings().preGain = -6.0;
  plug.Settings().channelConfig = 1;  // "Left"
  Prepare(plug, 48000.0, 64, 2);
  Block block(2, 64, 0.5);
  Process(plug, block);
  EXPECT_DOUBLE_EQ(block.out[0][10], 0.5 * levels::DbToAmplitude(-6.0));
  EXPECT_EQ(block.out[1][10], 0.5);
}

// "Right" measures channel 2 alone; channel 1 passes unchanged and is written, so the host never
// reads back audio left in its buffer from an earlier block.
TEST(Measurement, RightMeasuresChannelTwoOnlyAndWritesChannelOneUnchanged)
{
  Vantorelix plug;
  plug.Settings().channelConfig = 2;  // "Right"
  plug.Settings().weightingMode = 1;  // K
  plug.Settings().preGain = 3.0;
  Prepare(plug, 48000.0, 480, 2);
  Block loudLeft(2, 480);
  FillNoise(loudLeft.in[0], 0.8, 3);
  std::fill(loudLeft.out[0].begin(), loudLeft.out[0].end(), 7.0);  // stale host audio
  for (int i = 0; i < 20; ++i)
    Process(plug, loudLeft);
  EXPECT_EQ(loudLeft.out[0], loudLeft.in[0]);
  EXPECT_EQ(plug.Engine()->samplePeakMax, 0.0);
  EXPECT_EQ(plug.Engine()->integratedGate.integrated, -144.0);

  Block loudRight(2, 480);
  FillNoise(loudRight.in[1], 0.5, 4);
  for (int i = 0; i < 20; ++i)
    Process(plug, loudRight);
  EXPECT_GT(plug.Engine()->samplePeakMax, 0.5);  // pre-gain applied before the peaks
  EXPECT_GT(plug.Engine()->integratedGate.integrated, -30.0);
}

TEST(Measurement, OutputsBeyondTheInputsAreWrittenSilent)
{
  Vantorelix plug;
  Prepare(plug, 48000.0, 64, 2);
  Block block(2, 64, 0.25);
  std::fill(block.out[1].begin(), block.out[1].end(), 9.0);
  plug.MeasureBlock(block.inPtr.data(), block.outPtr.data(), 64, 1, 2);
  EXPECT_EQ(block.out[0][0], 0.25);
  EXPECT_EQ(block.out[1], std::vector<double>(64, 0.0));
}

// A host may hand the same buffers for input and output: the audio and the measurement come out
// as with separate buffers, with the limiter off and on, for measured and passed-through channels.
TEST(Measurement, OutputsInTheInputBuffersMatchSeparateOutputs)
{
  for (int limiter : {0, 1})
  {
    SCOPED_TRACE(limiter);
    auto measure = [limiter](bool inPlace) {
      Vantorelix plug;
      MeterSettings& s = plug.Settings();
      s.channelConfig = 1;  // "Left": the second channel passes through
      s.preGain = 4.0;
      s.peakMode = 1;
      s.enableLimiter = limiter;
      s.maxPeakTarget = -6.0;
      Prepare(plug, 48000.0, 500, 2);
      Block block(2, 500);
      std::vector<std::vector<double>> out;
      for (int b = 0; b < 20; ++b)
      {
        for (int c = 0; c < 2; ++c)
          FillNoise(block.in[size_t(c)], 0.9, unsigned(b * 2 + c + 1));
        plug.ProcessBlock(block.inPtr.data(), inPlace ? block.inPtr.data() : block.outPtr.data(), 500);
        for (const auto& channel : inPlace ? block.in : block.out)
          out.push_back(channel);
      }
      return std::make_pair(out, plug.Engine()->TruePeakMax());
    };
    const auto separate = measure(false);
    const auto inPlace = measure(true);
    EXPECT_EQ(inPlace.first, separate.first);
    EXPECT_EQ(inPlace.second, separate.second);
    EXPECT_GT(separate.second, 0.5);
  }
}

}  // namespace
