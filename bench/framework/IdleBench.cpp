// The idle tick's worst case, and the queues' throughput between two threads.
#include "tests/framework/TestPlugin.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using testing_support::StubGraphics;

namespace {

// Draws nothing, so the tick's cost is the queue handover and the control updates rather than
// drawing.
class LinkedControl : public iplug::igraphics::IControl
{
public:
  using IControl::IControl;
  void Draw(iplug::igraphics::IGraphics&) override {}
};

// One tick that hands a full parameter queue (512 values) to an editor of 600 linked controls.
void BM_IdleTickFullQueue(benchmark::State& state)
{
  constexpr int kParams = 189;
  iplug::IPlugAPIBase plugin(testing_support::TestConfig(kParams), iplug::kAPIAU);
  for (int i = 0; i < kParams; ++i)
    plugin.GetParam(i)->DefineDouble("p", 0.0, -100.0, 100.0, 0.1);
  plugin.mMakeGraphicsFunc = [&plugin] { return new StubGraphics(plugin, 832, 446, 60, 1.f); };
  plugin.mLayoutFunc = [](iplug::igraphics::IGraphics* g) {
    // c % kParams spreads 600 controls over 189 parameters: 33 parameters get four controls and
    // the rest get three.
    for (int c = 0; c < 600; ++c)
      g->AddControl(new LinkedControl(iplug::igraphics::IRECT(0, 0, 10, 10), c % kParams));
  };
  plugin.OpenWindow(nullptr);

  for (auto _ : state)
  {
    state.PauseTiming();
    // 189 is 27 × 7, so (k * 7) % 189 reaches only the 27 multiples of 7, and many of the 512
    // values land on the same parameter. The queue is filled outside the timing.
    for (int k = 0; k < 512; ++k)
      plugin.QueueValueForEditor((k * 7) % kParams, k * 0.1, false, iplug::IPlugAPIBase::ValueFrom::kHostThread);
    state.ResumeTiming();
    plugin.IdleTimerFired();
  }
}

void BM_QueueTwoThreads(benchmark::State& state)
{
  IPlugQueue<iplug::ParamTuple> queue(512);
  std::atomic<bool> running{true};
  std::thread consumer([&] {
    iplug::ParamTuple tuple;
    while (running.load(std::memory_order_relaxed))
    {
      // The consumer drains everything queued, then checks the flag again, until the producer
      // clears it after the timed loop.
      while (queue.Pop(tuple))
        benchmark::DoNotOptimize(tuple);
    }
  });
  int64_t pushed = 0;
  for (auto _ : state)
  {
    // Spins while the queue is full, so each push's time includes waiting for the consumer.
    while (!queue.Push({1, 0.5}))
      ;
    ++pushed;
  }
  running = false;
  consumer.join();
  state.SetItemsProcessed(pushed);
}

}  // namespace

BENCHMARK(BM_IdleTickFullQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueueTwoThreads);
