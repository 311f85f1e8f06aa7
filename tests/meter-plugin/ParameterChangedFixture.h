#pragma once
// A plug-in for the tests of what a parameter change sets off: its host chosen, its latency reports
// recorded, and an editor of a given size.

#include "PluginFixture.h"
#include "tests/framework/TestPlugin.h"

#include "meter-engine/LevelScales.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace parameter_changed_test {

using namespace plugin_test;
using iplug::kEditor;
using iplug::kHost;
using iplug::kPresetRecall;

// A plug-in whose host can be chosen, whose latency reports are recorded and which can open a
// small editor of the given size.
class Plug : public Vantorelix
{
public:
  using Vantorelix::SetHost;

  void StoreLatency(int samples) override { reported.push_back(samples); }

  void OpenEditor(int width, int height, float scale = 1.f)
  {
    mMakeGraphicsFunc = [this, width, height, scale] {
      return new testing_support::StubGraphics(*this, width, height, 60, scale);
    };
    OpenWindow(nullptr);
  }

  // Sets a parameter as the host or the editor does, then calls the handler.
  void Change(int idx, double value, iplug::ParamChangeSource source = kEditor)
  {
    GetParam(idx)->Set(value);
    ParameterChanged(idx, source, -1);
  }

  bool TakeRefresh()
  {
    const bool raised = Requests().readoutRefresh && Requests().meterRefresh;
    Requests().readoutRefresh = 0;
    Requests().meterRefresh = 0;
    return raised;
  }

  std::vector<int> reported;
};

// A Plug that notes, at each latency report, whether another thread (the audio thread, say) could
// take the plug-in mutex then.
class MutexProbingPlug : public Plug
{
public:
  ~MutexProbingPlug() override
  {
    for (std::thread& probe : mProbes)
      probe.join();
  }
  void StoreLatency(int samples) override
  {
    Plug::StoreLatency(samples);
    auto taken = std::make_shared<std::atomic<bool>>(false);
    mProbes.emplace_back([this, taken] {
      WDL_MutexLock lock(PluginMutex());
      *taken = true;
    });
    for (int i = 0; i < 200 && !*taken; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    freeWhenReported.push_back(*taken);
  }

  std::vector<bool> freeWhenReported;

private:
  std::vector<std::thread> mProbes;
};

// The short-term or momentary window as if it had measured `lufs` at its loudest.
inline void FakeWindowMaximum(SlidingPowerWindow& window, double lufs)
{
  window.maximum = std::exp((lufs + levels::kLoudnessOffset) / 4.342944819);
  window.hasData = 1;
}

}  // namespace parameter_changed_test
