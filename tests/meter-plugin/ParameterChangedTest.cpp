// What a parameter change sets off in the plug-in: the resets and gain matches it calls for, the
// latency told to the host, and settings read together.

#include "ParameterChangedFixture.h"

#include <gtest/gtest.h>

using namespace parameter_changed_test;

TEST(ParameterChanged, GuardAcceptsOnlyItsSources)
{
  Plug plug;
  plug.TakeRefresh();

  // The host may not change the editor geometry.
  plug.Change(kGuiWidth, 1200, kHost);
  EXPECT_EQ(plug.Settings().guiWidth, 832);
  EXPECT_FALSE(plug.TakeRefresh());
  EXPECT_EQ(plug.Requests().editorResize, 0);

  plug.ParameterChanged(kGuiWidth, kEditor, -1);
  EXPECT_EQ(plug.Settings().guiWidth, 1200);
  EXPECT_EQ(plug.Requests().editorResize, 1);
  EXPECT_TRUE(plug.TakeRefresh());

  // The delegate's relay and unknown sources change nothing.
  plug.GetParam(kLoudness_Target)->Set(-23.0);
  plug.ParameterChanged(kLoudness_Target, iplug::kDelegate, -1);
  plug.ParameterChanged(kLoudness_Target, static_cast<iplug::ParamChangeSource>(7), -1);
  EXPECT_EQ(plug.Settings().loudnessTarget, -18.0);
  EXPECT_FALSE(plug.TakeRefresh());

  // The host reaches only its own parameters; it may automate the others.
  for (int idx : {-1, 189, 229, 250})
  {
    plug.ParameterChanged(idx, kHost, -1);
    EXPECT_FALSE(plug.TakeRefresh()) << idx;
  }
  plug.ParameterChanged(kLoudness_Target, kHost, -1);
  EXPECT_EQ(plug.Settings().loudnessTarget, -23.0);

  // Any id beyond the table from the editor runs only the common end.
  plug.ParameterChanged(250, kEditor, -1);
  EXPECT_TRUE(plug.TakeRefresh());
}

TEST(ParameterChanged, ResetFiresOnceOnAChangeToOne)
{
  Plug plug;
  FillHistory(plug.History(), 5, 1);
  plug.Change(kReset, 1);
  EXPECT_EQ(plug.History().Size(), 0u);

  FillHistory(plug.History(), 5, 1);
  plug.Change(kReset, 1);  // already 1
  plug.Change(kReset, 0);
  EXPECT_EQ(plug.History().Size(), 5u);
}

TEST(ParameterChanged, GainMatchingFromTheShortTermMaximum)
{
  Plug plug;
  FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
  FillHistory(plug.History(), 5, 1);
  plug.Change(kMatchSL, 1);
  EXPECT_NEAR(plug.GetParam(kPreGain)->Value(), 4.3, 1e-9);
  EXPECT_NEAR(plug.Settings().preGain, 4.3, 1e-9);
  EXPECT_EQ(plug.History().Size(), 0u);  // the measurement starts again

  // A repeated 1 does nothing; the result is clamped to the parameter's range.
  FakeWindowMaximum(plug.Engine()->shortTerm, -140.0);
  plug.Change(kMatchSL, 1);
  EXPECT_NEAR(plug.GetParam(kPreGain)->Value(), 4.3, 1e-9);
  plug.Change(kMatchSL, 0);
  plug.Change(kMatchSL, 1);
  EXPECT_EQ(plug.GetParam(kPreGain)->Value(), 60.0);
}

// The target is a level of its own: a reference offset, which moves only what the read-outs show
// (the "LU" presets set it to their target), leaves the match where it is.
TEST(ParameterChanged, GainMatchingIgnoresTheReferenceOffset)
{
  for (double offset : {0.0, -23.0, 14.0})
  {
    Plug plug;
    plug.Change(kLoudness_Target, -23.0);
    plug.Change(kRefOffset, offset);
    plug.Change(kPreGain, 2.0);
    FakeWindowMaximum(plug.Engine()->shortTerm, -26.691);  // reads -26.0 LUFS, the 2 dB applied
    plug.Change(kMatchSL, 1);
    EXPECT_NEAR(plug.Settings().preGain, 5.0, 1e-9) << offset;
  }
}

// Matching to the dialogue's loudness works just after the ring of speech blocks has wrapped, when
// its write position is back at the start but every block in it is speech.
TEST(ParameterChanged, DialogueGainMatchingAfterTheSpeechRingWraps)
{
  static const SpeechDetectorCalls kAlwaysSpeech = {
    [](uint32_t, uint32_t) -> uint64_t { return 1; },
    [](void*, uint64_t, uint32_t, uint32_t) -> int32_t { return 0; },
    [](void*, const float*, uint32_t) -> int32_t { return 1; },
  };
  Plug plug;
  plug.Change(kGate_mode, kDialGate);
  DialogueGate& gate = plug.Engine()->dialogueGate;
  gate.UseDetector(kAlwaysSpeech);
  constexpr int32_t kBlock = 4800;
  gate.Prepare(1, kBlock, 48000.0);  // a ring of one block, full at the first speech block
  const std::vector<float> samples(kBlock, 0.1f);
  const double power = 1e-3;  // -30 dB
  while (gate.SpeechBlockCount() == 0)
    gate.ProcessBlock(samples.data(), power);
  ASSERT_EQ(gate.WriteIndex(), 0u);
  plug.Change(kMatchIL, 1);
  EXPECT_NEAR(plug.GetParam(kPreGain)->Value(), plug.Settings().loudnessTarget + 30.0, 1e-6);
}

// A recalled project with a Match switch on must not drive the gain from an empty window.
TEST(ParameterChanged, GainMatchingSkipsEmptyWindows)
{
  for (int match : {kMatchIL, kMatchSL, kMatchML})
  {
    Plug plug;
    FillHistory(plug.History(), 5, 1);
    plug.Change(match, 1, kPresetRecall);
    EXPECT_EQ(plug.Settings().match[match - kMatchIL], 1) << match;
    EXPECT_EQ(plug.GetParam(kPreGain)->Value(), 0.0) << match;
    EXPECT_EQ(plug.History().Size(), 5u) << match;
  }
}

TEST(ParameterChanged, LimiterLatencyIsReportedOnlyToSomeHosts)
{
  struct Case
  {
    iplug::HostId host;
    bool reported;
  };
  for (const Case c : {Case{21, true}, Case{7, true}, Case{46, true}, Case{1, false}, Case{9, false}, Case{31, false}})
  {
    Plug plug;
    plug.SetHost("host", c.host, 0);
    plug.Change(kEnableLimiter, 1);
    EXPECT_EQ(plug.ChainLatency(), 127) << c.host;
    EXPECT_EQ(plug.reported, c.reported ? std::vector<int>{127} : std::vector<int>{}) << c.host;
    plug.Change(kEnableLimiter, 0);
    EXPECT_EQ(plug.ChainLatency(), 0);
  }
}

// The host's listeners are told the latency without the plug-in mutex held: the audio thread
// takes it for every block and must not wait for host code. Both roads that tell it: a change of
// the limiter, and a reset at a new rate.
TEST(ParameterChanged, LatencyIsToldWithoutThePluginMutexHeld)
{
  for (const bool reset : {false, true})
  {
    MutexProbingPlug plug;
    plug.SetHost("host", 21, 0);
    if (reset)
    {
      plug.Settings().enableLimiter = 1;
      plug.SetSampleRate(96000.0);
      plug.ResetProcessing();
    }
    else
      plug.Change(kEnableLimiter, 1);
    EXPECT_EQ(plug.reported, std::vector<int>{reset ? 133 : 127}) << reset;  // at 96 kHz the longer extra delay
    EXPECT_EQ(plug.freeWhenReported, std::vector<bool>{true}) << reset;
  }
}

TEST(ParameterChanged, PairedAlertGroupsAreRewrittenTogether)
{
  Plug plug;
  for (AlertState& alert : plug.Settings().alerts)
  {
    alert.count = 3;
    alert.active = 1;
    alert.seconds = 2.0;
  }
  plug.GetParam(kIL_Min_Mode)->Set(1);
  plug.Change(kIL_Min_Mode + 14, 5.0);  // "IL Max Period"
  const AlertState& ilMin = plug.Settings().alerts[kAlertIlMin];
  const AlertState& ilMax = plug.Settings().alerts[kAlertIlMax];
  EXPECT_EQ(ilMin.mode, AlertMode::On);
  EXPECT_EQ(ilMax.period, 5.0);
  for (const AlertState* alert : {&ilMin, &ilMax})
  {
    EXPECT_EQ(alert->count, 0u);
    EXPECT_EQ(alert->active, 0);
    EXPECT_EQ(alert->seconds, 0.0);
  }
  EXPECT_EQ(plug.Settings().alerts[kAlertSlMin].count, 3u);  // another group
  EXPECT_EQ(ilMax.kind, 1u);
}

TEST(ParameterChanged, GraphSettingsAreReadTogether)
{
  Plug plug;
  for (int i = kGraphTimescale; i <= kGraphPSR; ++i)
    plug.GetParam(i)->Set(1);
  plug.ParameterChanged(kGraphIL, kEditor, -1);
  for (int i = 0; i < kGraphSettingCount; ++i)
    EXPECT_EQ(plug.Settings().graph[i], 1) << i;
}

// Recalling a preset runs every parameter through the handler. The nine engine settings set the
// engine up again only when their value changed: sent again unchanged, as a recall or a host's
// automation does, they keep the running measurement. "Channel Config" and "Timer Mode" restart
// the measurement at every recall, so a whole recall still starts afresh.
TEST(ParameterChanged, UnchangedEngineSettingsKeepTheMeasurement)
{
  for (iplug::ParamChangeSource source : {kPresetRecall, kHost})
    for (int idx : {kGate_mode, kSL_IntWindow, kML_IntWindow, kWFilterMode, kWFilterLCFreq, kWFilterLCSlope,
                    kWFilterHCFreq, kWFilterHCSlope, kMeasurementMode, kChannelConfig, kTimerMode})
    {
      Plug plug;
      FillHistory(plug.History(), 5, 1);
      FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
      const iplug::IParam* param = plug.GetParam(idx);
      ASSERT_NE(param, nullptr);
      plug.Change(idx, param->Value(), source);
      const bool restarts = idx == kChannelConfig || idx == kTimerMode;
      EXPECT_EQ(plug.Engine()->shortTerm.hasData, restarts ? 0 : 1) << idx << " from " << source;
      EXPECT_EQ(plug.History().Size(), restarts ? 0u : 5u) << idx << " from " << source;
    }

  Plug plug;
  FillHistory(plug.History(), 5, 1);
  FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
  plug.ParametersReset(kPresetRecall);
  EXPECT_EQ(plug.History().Size(), 0u);
  EXPECT_FALSE(plug.Engine()->shortTerm.hasData);

  // A new value sets the engine up again: a new weighting measures with the new filters from a
  // new engine, and so does a new window length.
  plug.Change(kWFilterMode, 2, kHost);
  EXPECT_EQ(plug.Settings().weightingMode, 2);
  FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
  plug.Change(kWFilterMode, 1, kHost);
  EXPECT_FALSE(plug.Engine()->shortTerm.hasData);
  FakeWindowMaximum(plug.Engine()->shortTerm, -23.0);
  plug.Change(kSL_IntWindow, 10000.0, kHost);
  EXPECT_FALSE(plug.Engine()->shortTerm.hasData);
  EXPECT_EQ(plug.Engine()->shortTerm.length, 441000);  // 10 s at 44.1 kHz
}
