#include "ReportsFixture.h"
#include "tests/product/ProductFixture.h"
#include "tests/support/ShellRun.h"

#include "reports/AudioFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace reports_test;

namespace {

// A plug-in prepared for stereo at 48 kHz that has measured two seconds of a tone.
class IdleTickTest : public ReportsTest
{
protected:
  void SetUp() override
  {
    product_test::Prepare(plug, 48000.0, 480, 2);
    product_test::Block block(2, 480);
    for (int n = 0; n < 200; ++n)
    {
      for (int i = 0; i < 480; ++i)
        block.in[0][i] = block.in[1][i] = 0.1 * std::sin(2.0 * M_PI * 997.0 * (n * 480 + i) / 48000.0);
      product_test::Process(plug, block);
    }
  }
  double Out(int paramIdx) { return plug.GetParam(paramIdx)->Value(); }
};

TEST_F(IdleTickTest, OutputParametersWaitForWriteAutomationData)
{
  DisplayRequests& requests = plug.Requests();
  requests.outputParamWrite = 1;
  plug.IdleTick();
  EXPECT_EQ(requests.outputParamWrite, 1);
  EXPECT_EQ(Out(kOutSL), -144.0);

  plug.Settings().writeAutomationData = 1;
  plug.IdleTick();
  EXPECT_EQ(requests.outputParamWrite, 0);
  // A stereo tone of amplitude 0.1 reads -20 LUFS once a window is full.
  EXPECT_NEAR(Out(kOutML), -20.0, 0.2);
  EXPECT_NEAR(Out(kOutMLMax), -20.0, 0.2);
  EXPECT_NEAR(Out(kOutPeakMax), -20.0, 0.2);
  EXPECT_GT(Out(kOutIL), -22.0);
}

// "Vantorelix-<kind>-YYYYmmdd-HHMMSS<extension>", or with "-<counter>" before the extension where
// an earlier export of the same second took the name.
bool IsStampedName(const std::string& name, const std::string& kind, const std::string& extension)
{
  const std::string prefix = "Vantorelix-" + kind + "-";
  const size_t stamp = prefix.size();
  if (name.size() < stamp + 15 + extension.size() || name.compare(0, stamp, prefix) != 0 ||
      !name.ends_with(extension) || name[stamp + 8] != '-')
    return false;
  for (size_t i = stamp; i < stamp + 15; ++i)
    if (i != stamp + 8 && !std::isdigit(static_cast<unsigned char>(name[i])))
      return false;
  const std::string counter = name.substr(stamp + 15, name.size() - stamp - 15 - extension.size());
  return counter.empty() || (counter.size() > 1 && counter[0] == '-' && counter[1] != '0' &&
                             counter.find_first_not_of("0123456789", 1) == std::string::npos);
}

TEST_F(IdleTickTest, AutomaticExportWritesBothFilesInTheDataFolder)
{
  plug.Requests().autoExport = 1;
  plug.IdleTick();
  EXPECT_EQ(plug.Requests().autoExport, 0);
  int logs = 0, tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(plug.DataFolder()))
  {
    const std::string name = entry.path().filename().string();
    const std::string text = ReadFile(entry.path().string());
    if (IsStampedName(name, "Log", ".log"))
      logs += text.find("--- Alerts") != std::string::npos;
    else if (IsStampedName(name, "LMData", ".csv"))
      tables += text.rfind("Time,", 0) == 0;
    else
      continue;
    std::filesystem::remove(entry.path());
  }
  EXPECT_EQ(logs, 1);
  EXPECT_EQ(tables, 1);
}

// The text of the one stamped file of the kind in the folder, which is removed; "" if none.
std::string TakeStampedFile(const std::string& folder, const std::string& kind, const std::string& extension)
{
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (IsStampedName(entry.path().filename().string(), kind, extension))
    {
      std::string text = ReadFile(entry.path().string());
      std::filesystem::remove(entry.path());
      return text;
    }
  return "";
}

// The main thread may be late (a menu open, a slow disk): a take whose transport starts again
// before the idle hook has run is still exported whole, with its own alert counts, and the new
// take then goes on alone.
TEST(AutomaticExport, ATakeRestartedBeforeTheIdleHookIsExportedWhole)
{
  Vantorelix plug;
  MeterSettings& s = plug.Settings();
  s.sync = s.autoExportLogCSV = 1;
  AlertState& slMax = s.alerts[kAlertSlMax];
  slMax.mode = AlertMode::On;
  slMax.level = -50.0;
  product_test::Prepare(plug, 48000.0, 480, 2);
  iplug::ITransportInfo& transport = plug.Transport();
  transport.mTempo = 120.0;
  product_test::Block block(2, 480, 0.2);
  transport.mTransportIsRunning = true;
  for (int i = 0; i < 300; ++i)  // 3 s: 30 points
    product_test::Process(plug, block);
  ASSERT_GT(slMax.count, 0u);
  const std::string alertLine = "SL Max                             : " + std::to_string(slMax.count) + " (";
  transport.mTransportIsRunning = false;
  product_test::Process(plug, block);
  transport.mTransportIsRunning = true;
  product_test::Process(plug, block);
  product_test::Process(plug, block);
  plug.IdleTick();

  const std::string table = TakeStampedFile(plug.DataFolder(), "LMData", ".csv");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 31);  // the header and 30 rows
  EXPECT_NE(TakeStampedFile(plug.DataFolder(), "Log", ".log").find(alertLine), std::string::npos);
  EXPECT_EQ(plug.History().Size(), 1u);  // the new take's first point
  EXPECT_EQ(plug.History().clearPending, 0);
}

TEST_F(IdleTickTest, EditorRequestsStayRaisedWithoutAnEditor)
{
  DisplayRequests& requests = plug.Requests();
  requests.readoutRefresh = requests.meterRefresh = requests.graphReset = 1;
  plug.Requests().editorResize = 1;
  for (int i = 0; i < 3; ++i)
    plug.IdleTick();
  EXPECT_EQ(requests.readoutRefresh, 1);
  EXPECT_EQ(requests.meterRefresh, 1);
  EXPECT_EQ(requests.graphReset, 1);
  EXPECT_EQ(plug.Requests().editorResize, 1);
}

TEST(IdleTickLatency, ReportsAChangedLatencyToProToolsOnlyOnceTheAudioSideSawIt)
{
  for (const auto& [host, reported] : {std::pair{"Reaper", true}, std::pair{"ProTools", false}})
  {
    SCOPED_TRACE(host);
    Vantorelix plug;
    plug.SetParameterValue(kEnableLimiter, 1.0, true);  // the look-ahead delays the audio
    ASSERT_GT(plug.ChainLatency(), 0);
    plug.IdentifyHost(host, 0);
    plug.IdleTick();
    EXPECT_EQ(plug.GetLatency(), reported ? plug.ChainLatency() : 0);
    // Pro Tools learns it once a block has seen it differ.
    plug.ProcessBlock(nullptr, nullptr, 0);
    plug.IdleTick();
    EXPECT_EQ(plug.GetLatency(), plug.ChainLatency());
  }
}

// au-host turns "WriteAutomationData" on, renders the file and prints every "OUT:" parameter.
TEST(AuHostOutputs, MeasurePrintsEveryOutputParameter)
{
  const std::string folder = TempFolder();
  const std::string wav = folder + "/tone.wav";
  constexpr uint32_t kRate = 48000, kFrames = 3 * kRate;
  AudioFileBuffer tone;
  audioFileInit(&tone);
  ASSERT_EQ(audioFileAllocate(&tone, kFrames, 2, 32, kRate, 3), AudioFileResult::kOk);
  // Amplitude 10^(-23/20) in both channels: -23 LUFS.
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  for (uint32_t n = 0; n < kFrames; ++n)
    tone.samples[n] = tone.samples[kFrames + n] = float(amplitude * std::sin(2.0 * M_PI * 997.0 * n / kRate));
  ASSERT_EQ(audioFileWriteWav(&tone, wav.c_str()), AudioFileResult::kOk);
  audioFileFree(&tone);

  const std::string command = "HOME='" + folder + "' '" AU_HOST "' measure '" + wav + "' 2>&1";
  const vtest::ShellRun run = vtest::Shell(command);
  const std::string& out = run.out;
  ASSERT_EQ(run.status, 0) << out;

  // One "NAME: VALUE" line per output parameter.
  std::map<std::string, double> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
  {
    const size_t colon = line.rfind(": ");
    if (line.rfind("OUT:", 0) == 0 && colon != std::string::npos)
      values[line.substr(0, colon)] = std::strtod(line.c_str() + colon + 2, nullptr);
  }
  // clang-format off
  const char* names[] = {"OUT:IL", "OUT:SL", "OUT:ML", "OUT:LRA", "OUT:PLR", "OUT:PSR", "OUT:Peak/TP",
                         "OUT:Dialog Percentage", "OUT:Dialog Presence", "OUT:SL Max", "OUT:ML Max",
                         "OUT:LRA Low", "OUT:LRA High", "OUT:Peak/TP Max", "OUT:IL Max Alert",
                         "OUT:SL Max Alert", "OUT:ML Max Alert", "OUT:Peak/TP Max Alert"};
  // clang-format on
  EXPECT_EQ(values.size(), std::size(names)) << out;
  for (const char* name : names)
    EXPECT_TRUE(values.count(name)) << name << "\n" << out;
  for (const char* name : {"OUT:SL", "OUT:ML", "OUT:SL Max", "OUT:ML Max"})
    EXPECT_NEAR(values[name], -23.0, 0.2) << name << "\n" << out;
  // The integrated loudness also holds the blocks measured before the first window was full.
  EXPECT_NEAR(values["OUT:IL"], -23.0, 0.6) << out;
  EXPECT_NEAR(values["OUT:Peak/TP Max"], -23.0, 0.2) << out;
}

}  // namespace
