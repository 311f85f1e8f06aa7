/*
 * Checks the About alert that BuildInfoText raises for an open editor. AboutLines clears the
 * alerts, builds the text, checks the single alert's caption, type and final newline, checks and
 * drops the two build lines, and returns the rest. One test compares the whole text for a fully
 * set instance. Another reuses one instance across hosts, rates and latencies and checks only the
 * lines those set. The last shows that no alert appears before an editor is opened.
 */
#include "AlertFixture.h"
#include "tests/meter-plugin/PluginFixture.h"

#include <gtest/gtest.h>

using namespace reports_test;
using plugin_test::Lines;

namespace {

// The text of one "About" alert, its build lines checked and left out: they name the release's
// build, the one the log names, not the day the program was compiled.
std::vector<std::string> AboutLines(PlugWithEditor& plug)
{
  // Cleared first so that the count of one checked below belongs to this call alone, even when one
  // instance is asked several times.
  plug.alerts.clear();
  IMPlugPaths().BuildInfoText(plug);
  EXPECT_EQ(plug.alerts.size(), 1u);
  // An EXPECT does not stop the test, so this return keeps back() off an empty list.
  if (plug.alerts.empty())
    return {};
  const Alert& alert = plug.alerts.back();
  EXPECT_EQ(alert.caption, "About");
  EXPECT_EQ(alert.type, 0);
  EXPECT_EQ(alert.text.back(), '\n');
  std::vector<std::string> lines = Lines(alert.text);
  // Fewer than five lines leaves no build lines at indices 3 and 4 to check or erase.
  if (lines.size() < 5)
    return lines;
  EXPECT_EQ(lines[3], "Build date: May 29 2025");
  EXPECT_EQ(lines[4], "Build time: 07:22:25");
  // After the erase the later lines move up by two: the host line goes from 7 to 5, the delay from
  // 9 to 7 and the rate from 10 to 8.
  lines.erase(lines.begin() + 3, lines.begin() + 5);
  return lines;
}

TEST(InfoText, DescribesTheRunningInstance)
{
  PlugWithEditor plug;
  plug.OpenEditor();
  plug.SetHost("Logic Pro", 21, 0);
  plug.SetSampleRate(48000.0);
  plug.StoreLatency(128);
  plug.ResizeScratchBuffers(512);
  plug.MarkChannelsConnected(iplug::kInput, 0, 2, true);
  plug.MarkChannelsConnected(iplug::kOutput, 0, 2, true);

  // The delay in time is latency over rate: 128 / 48000 s is 2.67 ms, shown as 2.7.
  const std::vector<std::string> expected = {
    "Manufacturer: Zorvalinde",
    "Plugin name: Vantorelix",
    "Version: 3.1.3",
    "",
    "Format: AU x64 (INTEL, NANOVG, METAL)",
    "Host: Logic Pro",
    "Channels: 2-2 (10-10)",
    "Plugin delay: 128 smp (2.7 ms)",
    "Sample Rate: 48000.00 Hz",
    "Block Size: 512 smp",
    "",
    "Trademarks:",
    "VST/VST3: Steinberg Media Technologies GmbH",
    "AAX: Avid Technology Inc.",
    "AU: Apple Inc.",
  };
  EXPECT_EQ(AboutLines(plug), expected);
}

TEST(InfoText, HostNamesDelayAndRate)
{
  const struct
  {
    iplug::HostId host;
    double sampleRate;
    int latency;
    const char* hostLine;
    const char* delayLine;
    const char* rateLine;
  } cases[] = {
    {1, 44100.0, 0, "Host: Reaper", "Plugin delay: 0 smp (0.0 ms)", "Sample Rate: 44100.00 Hz"},
    {67, 96000.0, 4800, "Host: DDMF MetaPlugin", "Plugin delay: 4800 smp (50.0 ms)", "Sample Rate: 96000.00 Hz"},
    {0, 44100.0, 64, "Host: Unknown", "Plugin delay: 64 smp (1.5 ms)", "Sample Rate: 44100.00 Hz"},
    {-1, 44100.0, 64, "Host: Unknown", "Plugin delay: 64 smp (1.5 ms)", "Sample Rate: 44100.00 Hz"},
    {68, 44100.0, 64, "Host: Unknown", "Plugin delay: 64 smp (1.5 ms)", "Sample Rate: 44100.00 Hz"},
    // No sample rate from the host yet: the delay in time is unknown, not a division by zero.
    {21, 0.0, 128, "Host: Logic Pro", "Plugin delay: 128 smp (0.0 ms)", "Sample Rate: 0.00 Hz"},
  };
  // One instance serves every case, so each case sets host, rate and latency anew rather than
  // relying on defaults.
  PlugWithEditor plug;
  plug.OpenEditor();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.host);
    plug.SetHost("", c.host, 0);
    plug.SetSampleRate(c.sampleRate);
    plug.StoreLatency(c.latency);
    const std::vector<std::string> lines = AboutLines(plug);
    // The ASSERT makes the indexing below safe; a wrong count ends the whole test at the first
    // case that shows it.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[5], c.hostLine);
    EXPECT_EQ(lines[7], c.delayLine);
    EXPECT_EQ(lines[8], c.rateLine);
  }
}

TEST(InfoText, NothingShownWithoutAnEditor)
{
  PlugWithEditor plug;
  IMPlugPaths().BuildInfoText(plug);
  EXPECT_TRUE(plug.alerts.empty());
}

}  // namespace
