// The whole block hook as the host calls it (gain and limiter, peaks and true peaks, weighting,
// channel weights, the engine, the 100 ms work) with K weighting, G10 gating, true peak, a 400 ms
// momentary and a 3 s short-term window:
// - ProcessBlock: CPU time per second of audio in 512-frame blocks, with the limiter off and on;
// - LimiterCost: the CPU time of a block with the limiter on over the same block with it off,
//   for 2 and 10 channels, measured in turns in one run;
// - ProcessBlockWorstOverHours: the slowest 64-frame block in CPU time over an hour of audio,
//   with a short and the longest short-term window, and with the limiter on, against the 1.33 ms
//   a block lasts at 48 kHz; each block's time is the least of several plays of the same hour.
//   It takes minutes, so the brief runs of the test suite leave it out.
#include "meter-plugin/Vantorelix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;

// A plug-in measuring noise that it reads from ten seconds cycled, so the limiter works and the
// gates see varying blocks.
class NoisePlayer
{
public:
  NoisePlayer(int channels, double sampleRate, int frames, bool limiter, double shortTermMs)
  : channels_(channels), frames_(frames)
  {
    MeterSettings& s = plug_.Settings();
    s.channelConfig = channels == 2 ? 0 : 11;
    s.channelRouting = 0;
    s.weightingMode = 1;  // K
    s.gateMode = 2;       // G10
    s.peakMode = 1;       // true peak
    s.mlWindowMs = 400.0;
    s.slWindowMs = shortTermMs;
    s.enableLimiter = limiter ? 1 : 0;
    s.maxPeakTarget = -6.0;
    plug_.SetSampleRate(sampleRate);
    plug_.ResizeScratchBuffers(frames);
    plug_.MarkChannelsConnected(iplug::kInput, 0, channels, true);
    plug_.MarkChannelsConnected(iplug::kOutput, 0, channels, true);
    plug_.ResetProcessing();

    length_ = static_cast<size_t>(10.0 * sampleRate) / size_t(frames) * size_t(frames);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-0.7, 0.7);
    in_.assign(size_t(channels), std::vector<double>(length_));
    for (auto& channel : in_)
      for (double& v : channel)
        v = noise(random);
    out_.assign(size_t(channels), std::vector<double>(size_t(frames)));
    for (int c = 0; c < channels; ++c)
    {
      inPtr_.push_back(nullptr);
      outPtr_.push_back(out_[size_t(c)].data());
    }
  }

  void Block()
  {
    for (int c = 0; c < channels_; ++c)
      inPtr_[size_t(c)] = in_[size_t(c)].data() + position_;
    plug_.ProcessBlock(inPtr_.data(), outPtr_.data(), frames_);
    benchmark::DoNotOptimize(out_[0][0]);
    position_ = (position_ + size_t(frames_)) % length_;
  }

private:
  Vantorelix plug_;
  int channels_;
  int frames_;
  size_t length_ = 0;
  size_t position_ = 0;
  std::vector<std::vector<double>> in_, out_;
  std::vector<double*> inPtr_, outPtr_;
};

void ProcessBlock(benchmark::State& state)
{
  constexpr int kFrames = 512;
  const double sampleRate = double(state.range(1));
  NoisePlayer player(int(state.range(0)), sampleRate, kFrames, state.range(2) != 0, 3000.0);
  for (auto _ : state)
    player.Block();
  // Seconds of CPU per second of audio.
  state.counters["realtime_factor"] = benchmark::Counter(double(state.iterations()) * kFrames / sampleRate,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ProcessBlock)
  ->ArgNames({"channels", "rate", "limiter"})
  ->ArgsProduct({{2, 10}, {48000}, {0, 1}})
  ->Args({2, 192000, 0});

// CPU time of this thread in seconds: a block's own work, without the time a shared machine gives
// other programs while it runs, which would make the worst block a measure of the machine's load.
double ThreadSeconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Plug-ins with the limiter off and on play the same noise in turns of a few blocks, so that a
// shared machine's changing load falls alike on both: limiter_ratio is the CPU time with it on
// over the time with it off.
void LimiterCost(benchmark::State& state)
{
  constexpr int kFrames = 512;
  constexpr int kTurn = 16;
  const int channels = int(state.range(0));
  NoisePlayer off(channels, kSampleRate, kFrames, false, 3000.0);
  NoisePlayer on(channels, kSampleRate, kFrames, true, 3000.0);
  double seconds[2] = {};
  for (auto _ : state)
  {
    for (int limiter = 0; limiter < 2; ++limiter)
    {
      NoisePlayer& player = limiter ? on : off;
      const double start = ThreadSeconds();
      for (int b = 0; b < kTurn; ++b)
        player.Block();
      seconds[limiter] += ThreadSeconds() - start;
    }
  }
  const double blocks = double(state.iterations()) * kTurn;
  state.counters["off_us"] = seconds[0] / blocks * 1e6;
  state.counters["on_us"] = seconds[1] / blocks * 1e6;
  state.counters["limiter_ratio"] = seconds[1] / seconds[0];
}
BENCHMARK(LimiterCost)->ArgName("channels")->Arg(2)->Arg(10);

// The same hour is played by a fresh plug-in several times over the same noise, and each block
// is charged the least it took in any play. Work that a block really does (a window wrapping, the
// gate's scan) costs it that time in every play; an interruption that the machine charges to the
// thread (seen here on virtual machines as blocks of 1 to 3 ms with no fault or switch in them)
// strikes one block in one play, and the other plays show what the block itself costs.
void ProcessBlockWorstOverHours(benchmark::State& state)
{
  constexpr int kFrames = 64;
  constexpr int kPlays = 3;
  constexpr double kSlowBlock = 0.15e-3;
  const double hours = double(state.range(2));
  const auto blocks = static_cast<size_t>(hours * 3600.0 * kSampleRate / kFrames);
  for (auto _ : state)
  {
    std::vector<float> least(blocks, HUGE_VALF);
    double worstOfAPlay = 0.0, total = 0.0;
    for (int play = 0; play < kPlays; ++play)
    {
      NoisePlayer player(int(state.range(0)), kSampleRate, kFrames, state.range(3) != 0, double(state.range(1)));
      for (size_t b = 0; b < blocks; ++b)
      {
        const double start = ThreadSeconds();
        player.Block();
        const double took = ThreadSeconds() - start;
        least[b] = std::min(least[b], float(took));
        worstOfAPlay = std::max(worstOfAPlay, took);
        total += took;
      }
    }
    const double worst = *std::max_element(least.begin(), least.end());
    state.SetIterationTime(worst);
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["mean_ms"] = total / double(blocks * kPlays) * 1e3;
    // A block that overruns in every play does so by its own work; work that comes back with a
    // window's lap comes back every lap.
    state.counters["blocks_over_0.15ms"] = double(
      std::count_if(least.begin(), least.end(), [](float t) { return t > kSlowBlock; }));
    state.counters["worst_of_one_play_ms"] = worstOfAPlay * 1e3;
  }
  state.counters["block_budget_ms"] = kFrames / kSampleRate * 1e3;
}
BENCHMARK(ProcessBlockWorstOverHours)
  ->ArgNames({"channels", "short_term_ms", "hours", "limiter"})
  ->ArgsProduct({{2}, {3000, 60000}, {1}, {0}})
  ->Args({2, 3000, 1, 1})
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

}  // namespace
