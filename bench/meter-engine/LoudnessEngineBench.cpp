// The loudness engine at 48 kHz with the EBU settings (K weighting, G10, true peak): the cost of
// a second of audio, frame by frame and in the plug-in's passes, and the worst 64-frame block,
// the one that carries the 100 ms hop work over full one-hour histories; and a reset, which the
// audio thread may pay for, after a measurement that has filled windows of 60 s at 192 kHz.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "meter-engine/LoudnessEngine.h"
#include "meter-engine/WeightingFilter.h"

namespace {

constexpr double kFs = 48000.0;

struct Chain
{
  LoudnessEngine engine;
  WeightingFilter filters[10];
  const ChannelConfig& config;
  std::vector<double> noise;
  size_t pos = 0;

  explicit Chain(int channels) : config(ChannelConfigTable[channels == 2 ? 0 : 11])
  {
    engine.Setup(GateMode::G10, MeasurementMode::Sum, kFs, 3000.0, 400.0);
    for (auto& f : filters)
      f.Design(1, 0, 0, kFs, 300.0, 16000.0);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    noise.resize(48000 * 10 + 7);
    for (double& x : noise)
      x = u(rng);
  }

  void Frames(int n)
  {
    for (int i = 0; i < n; ++i)
    {
      double x[10], y[10] = {};
      for (int k = 0; k < 10; ++k)
        x[k] = noise[(pos + 4801 * k) % noise.size()];
      pos = (pos + 1) % noise.size();
      for (int k = 0; k < 10; ++k)
        if (config.enabled[k])
          y[k] = filters[k].Process(x[k]);
      const double speech = 0.0;
      engine.Measure(config, 1, true, false, &x, &y, &speech, 1);
    }
  }
};

// Reported time is CPU time per second of audio, i.e. the real-time factor.
void BM_EngineSecondOfAudio(benchmark::State& state)
{
  Chain chain(static_cast<int>(state.range(0)));
  for (auto _ : state)
    chain.Frames(48000);
  benchmark::DoNotOptimize(chain.engine.integratedGate.integrated);
}
BENCHMARK(BM_EngineSecondOfAudio)->Arg(2)->Arg(10)->ArgName("channels")->Unit(benchmark::kMillisecond);

// The same second handed over as the plug-in hands a host's blocks: the weighted frames made
// beforehand, the rest in runs of up to 64 frames that end at a hop's end at the latest, where the
// peak stage's interpolators run through a run at once and the meters follow in the loudness
// stage's loop. Reported time is CPU time per second of audio.
void BM_EngineSecondInRuns(benchmark::State& state)
{
  Chain chain(static_cast<int>(state.range(0)));
  constexpr int kFrames = 48000;
  std::vector<double> x(kFrames * kMeterChannels), y(x.size()), speech(kFrames, 0.0);
  for (int i = 0; i < kFrames; ++i)
    for (int k = 0; k < kMeterChannels; ++k)
    {
      x[size_t(i) * kMeterChannels + k] = chain.noise[(size_t(i) + 4801 * size_t(k)) % chain.noise.size()];
      y[size_t(i) * kMeterChannels + k] = chain.config.enabled[k]
                                            ? chain.filters[k].Process(x[size_t(i) * kMeterChannels + k])
                                            : 0.0;
    }
  const auto* frames = reinterpret_cast<const double(*)[kMeterChannels]>(x.data());
  const auto* weighted = reinterpret_cast<const double(*)[kMeterChannels]>(y.data());
  for (auto _ : state)
  {
    for (int start = 0; start < kFrames;)
    {
      const int n = std::min({64, kFrames - start, chain.engine.FramesToHop()});
      chain.engine.Measure(chain.config, 1, true, false, frames + start, weighted + start, &speech[size_t(start)], n);
      start += n;
    }
  }
  benchmark::DoNotOptimize(chain.engine.integratedGate.integrated);
}
BENCHMARK(BM_EngineSecondInRuns)->Arg(2)->Arg(10)->ArgName("channels")->Unit(benchmark::kMillisecond);

// Each iteration runs one 100 ms hop in 64-frame blocks and reports its slowest block; the
// integrated gate and both histograms hold a full hour (36000 entries) throughout.
void BM_EngineWorstBlock(benchmark::State& state)
{
  Chain chain(static_cast<int>(state.range(0)));
  chain.Frames(48000 * 4);  // windows full
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> level(-40.0, -10.0);
  for (uint32_t i = 0; i < IntegratedGate::kCapacity; ++i)
  {
    const double p = std::exp(level(rng) / 4.342944819);
    chain.engine.integratedGate.AddBlock(p);
    chain.engine.mainHistogram.Add(p);
  }
  double worst = 0.0;
  for (auto _ : state)
  {
    double slowest = 0.0;
    for (int block = 0; block < 75; ++block)
    {
      const auto start = std::chrono::steady_clock::now();
      chain.Frames(64);
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    worst = std::max(worst, slowest);
    state.SetIterationTime(slowest);
  }
  state.counters["worst_us"] = worst * 1e6;
  state.counters["block_budget_us"] = 64.0 / kFs * 1e6;
}
BENCHMARK(BM_EngineWorstBlock)->Arg(2)->Arg(10)->ArgName("channels")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The weighting and the engine as the plug-in runs them, with the EBU settings: the K weighting
// over passes of 128 frames of ten interleaved channels, then the engine over each pass in runs
// that end at a hop's end. The argument is the channel count; items are frames.
void BM_WeightingAndEnginePasses(benchmark::State& state)
{
  constexpr int kPass = 128;
  constexpr int kFrames = 48000;
  const ChannelConfig& config = ChannelConfigTable[state.range(0) == 2 ? 0 : 11];
  const ChannelList channels(config);
  LoudnessEngine engine;
  engine.Setup(GateMode::G10, MeasurementMode::Sum, kFs, 3000.0, 400.0);
  WeightingFilter filters[kMeterChannels];
  for (auto& f : filters)
    f.Design(1, 0, 0, kFs, 300.0, 16000.0);
  // Noise whose level moves as a programme's does, so that the meters both rise and fall.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::array<double, kMeterChannels>> x(kFrames);
  for (int i = 0; i < kFrames; ++i)
    for (int k = 0; k < kMeterChannels; ++k)
      x[size_t(i)][size_t(k)] = u(rng) * (0.05 + 0.3 * std::abs(std::sin(i * 0.0007 + k)));
  const auto* frames = reinterpret_cast<const double(*)[kMeterChannels]>(x.data());
  const double speech[kPass] = {};
  for (auto _ : state)
  {
    for (int start = 0; start < kFrames; start += kPass)
    {
      double y[kPass][kMeterChannels];
      WeightingFilter::ProcessChannels(filters, channels.index, channels.count, &frames[start][0], &y[0][0], kPass,
                                       kMeterChannels, nullptr);
      for (int i = 0; i < kPass;)
      {
        const int run = std::min(kPass - i, engine.FramesToHop());
        engine.Measure(config, 1, true, false, frames + start + i, y + i, speech, run);
        i += run;
      }
    }
  }
  benchmark::DoNotOptimize(engine.integratedGate.integrated);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_WeightingAndEnginePasses)->Arg(2)->Arg(10)->ArgName("channels");

void BM_EngineReset(benchmark::State& state)
{
  constexpr double kRate = 192000.0;
  LoudnessEngine engine;
  engine.Setup(GateMode::G10, MeasurementMode::Sum, kRate, 60000.0, 400.0);
  const ChannelConfig& stereo = ChannelConfigTable[0];
  constexpr int kBlock = 4096;
  std::vector<double> speech(kBlock, 0.0);
  std::vector<double> frames(kBlock * kMeterChannels, 0.01);
  const auto* y = reinterpret_cast<const double(*)[kMeterChannels]>(frames.data());
  for (auto _ : state)
  {
    state.PauseTiming();
    for (int64_t n = 0; n < int64_t(kRate) * 61; n += kBlock)
      engine.Measure(stereo, 0, true, false, y, y, speech.data(), kBlock);
    state.ResumeTiming();
    engine.Reset();
  }
  benchmark::DoNotOptimize(engine.shortTerm.mean);
}
BENCHMARK(BM_EngineReset)->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
