// Changes to the limiter and resets of the measurement while audio is under way: the ceiling is
// kept and every sample leaves as it entered.

#include "ParameterChangedFixture.h"
#include "tests/product/ProductFixture.h"
#include "tests/meter-engine/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace parameter_changed_test;

// A new ceiling or peak mode while the limiter works on loud audio, or the same value sent again
// (automation, a recall), takes effect for the audio that follows: what is already in the
// limiter's lines leaves under the ceiling it entered with, so the output never passes the higher
// of the two, and the limiting goes on.
TEST(ParameterChanged, LimiterChangesKeepTheCeilingOfTheAudioUnderWay)
{
  struct Case
  {
    int param;
    double value;
    int32_t mode;  // the peak mode before the change
  };
  const Case cases[] = {
    {kPeak_Limit, -6.1, 0}, {kPeak_Limit, -3.0, 1}, {kPeak_Limit, -12.0, 0}, {kTruePeak_mode, 1, 0},
    {kTruePeak_mode, 0, 1}, {kPeak_Limit, -6.0, 0}, {kTruePeak_mode, 1, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << c.param << " to " << c.value << " from mode " << c.mode);
    Plug plug;
    product_test::Prepare(plug, 48000.0, 512, 2);
    plug.Change(kEnableLimiter, 1);
    plug.Change(kPeak_Limit, -6.0);
    plug.Change(kTruePeak_mode, c.mode);
    product_test::Block block(2, 512);
    unsigned seed = 1;
    auto loudest = [&](int blocks) {
      double peak = 0.0;
      for (int b = 0; b < blocks; ++b)
      {
        for (int k = 0; k < 2; ++k)
          product_test::FillNoise(block.in[size_t(k)], 1.0, seed++);
        product_test::Process(plug, block);
        for (const auto& channel : block.out)
          for (double y : channel)
            peak = std::max(peak, std::abs(y));
      }
      return peak;
    };
    loudest(20);
    plug.Change(c.param, c.value, kHost);
    const double ceiling = levels::DbToAmplitude(c.param == kPeak_Limit ? std::max(-6.0, c.value) : -6.0);
    const double after = loudest(10);
    EXPECT_LE(after, ceiling * (1 + 1e-12));
    EXPECT_GT(after, 0.5 * levels::DbToAmplitude(plug.Settings().maxPeakTarget));
  }
}

// "Play" switched off, or channels taken out of the measurement or into it, while the limiter works
// on loud audio with the pre-gain up: each sample leaves as it entered the limiter's lines, gained
// and limited under the ceiling, or unchanged. The channels that 5.1 adds to Stereo carry a loud
// sine and the stereo pair a quiet one, so that the limiter has work only where they are measured.
TEST(ParameterChanged, LimiterLetsEverySampleLeaveAsItEntered)
{
  struct Case
  {
    const char* name;
    int32_t config;  // the channel configuration before the change
    int param;
    double value;
  };
  const Case cases[] = {
    {"Play off", 7, kPlay, 0},
    {"5.1 to Stereo", 7, kChannelConfig, 0},
    {"Stereo to 5.1", 0, kChannelConfig, 7},
  };
  const double ceiling = levels::DbToAmplitude(-6.0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Plug plug;
    product_test::Prepare(plug, 48000.0, 512, 6);
    plug.Change(kEnableLimiter, 1);
    plug.Change(kPeak_Limit, -6.0);
    plug.Change(kPreGain, 12.0);
    plug.Change(kChannelConfig, c.config);
    product_test::Block block(6, 512);
    std::vector<double> in[6], out[6];
    for (int b = 0; b < 30; ++b)
    {
      if (b == 21)
        plug.Change(c.param, c.value, kHost);
      for (size_t k = 0; k < 6; ++k)
      {
        for (int i = 0; i < 512; ++i)
          block.in[k][size_t(i)] = SineSample(k < 2 ? 0.01 : 0.9, 1000.0, 48000.0, b * 512 + i);
        in[k].insert(in[k].end(), block.in[k].begin(), block.in[k].end());
      }
      product_test::Process(plug, block);
      for (size_t k = 0; k < 6; ++k)
        out[k].insert(out[k].end(), block.out[k].begin(), block.out[k].end());
    }
    const size_t latency = size_t(plug.ChainLatency());
    int outside = 0;  // samples above the ceiling that are not their input delayed
    double loudest = 0.0;
    for (size_t k = 0; k < 6; ++k)
      for (size_t i = latency; i < out[k].size(); ++i)
      {
        const double y = out[k][i];
        if (std::abs(y) > ceiling * (1 + 1e-9) && std::abs(y - in[k][i - latency]) > 1e-12)
        {
          ++outside;
          loudest = std::max(loudest, std::abs(y));
        }
      }
    EXPECT_EQ(outside, 0) << "up to " << loudest;
  }
}

// A measurement reset, by "Reset" or by the transport starting with "Sync" on, resets the
// measurement only: a peak that entered the limiter a few frames before it still leaves limited,
// as it does without the reset.
TEST(ParameterChanged, MeasurementResetLeavesThePeaksUnderWayLimited)
{
  struct Event
  {
    const char* name;
    void (*prepare)(Plug&);
    void (*happen)(Plug&);
  };
  const Event events[] = {
    {"Reset", [](Plug&) {}, [](Plug& plug) { plug.Change(kReset, 1, kHost); }},
    {"transport start with Sync",
     [](Plug& plug) {
       plug.Change(kSync, 1);
       plug.Transport().mTempo = 120.0;
     },
     [](Plug& plug) { plug.Transport().mTransportIsRunning = true; }},
  };
  const double ceiling = levels::DbToAmplitude(-6.0);
  for (const Event& event : events)
    for (const int32_t mode : {0, 1})
      for (const int spikeBefore : {1, 3, 5})
      {
        SCOPED_TRACE(testing::Message() << event.name << ", peak mode " << mode << ", spike " << spikeBefore
                                        << " frames before");
        // The output peak of silence with one full-scale sample, the event at the fifth block.
        auto outputPeak = [&](bool withEvent) {
          Plug plug;
          product_test::Prepare(plug, 48000.0, 512, 2);
          plug.Change(kEnableLimiter, 1);
          plug.Change(kPeak_Limit, -6.0);
          plug.Change(kTruePeak_mode, mode);
          event.prepare(plug);
          product_test::Block block(2, 512);
          double peak = 0.0;
          for (int b = 0; b < 8; ++b)
          {
            if (b == 4 && withEvent)
              event.happen(plug);
            const int spike = 4 * 512 - spikeBefore - b * 512;
            for (auto& channel : block.in)
            {
              std::fill(channel.begin(), channel.end(), 0.0);
              if (spike >= 0 && spike < 512)
                channel[size_t(spike)] = 1.0;
            }
            product_test::Process(plug, block);
            for (const auto& channel : block.out)
              for (double y : channel)
                peak = std::max(peak, std::abs(y));
          }
          return peak;
        };
        // In "True Peak" the detector's interpolation, not the samples, sets how near the ceiling
        // the samples come: the bound there is the peak without the reset.
        const double bound = mode == 0 ? ceiling : outputPeak(false);
        EXPECT_LE(outputPeak(true), bound * (1 + 1e-9));
      }
}
