#include "ReportsFixture.h"

#include "framework/WDLMutex.h"
#include "meter-plugin/HistoryInUse.h"
#include "reports/ReportFiles.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace reports_test;

namespace {

class ExportTest : public ReportsTest
{
protected:
  std::string Csv()
  {
    EXPECT_TRUE(plug.ExportCsv(WDL_String(Path("out.csv").c_str())));
    return ReadFile(Path("out.csv"));
  }
  std::string Log()
  {
    EXPECT_TRUE(plug.ExportLog(WDL_String(Path("out.log").c_str())));
    return ReadFile(Path("out.log"));
  }
  void EnableAlerts()
  {
    for (int i = 0; i < kAlertCount; ++i)
    {
      AlertState& alert = plug.Settings().alerts[i];
      alert.mode = static_cast<AlertMode>(1 + i % 2);
      alert.count = 3 * i;
      alert.level = -25.05 + i;
    }
  }
};

TEST_F(ExportTest, EmptyHistoryWritesNoDataWhateverTheSettings)
{
  AllColumns(true);
  plug.Settings().gateMode = 3;
  EnableAlerts();
  EXPECT_EQ(Csv(), "No Data\r\n");
  EXPECT_EQ(Log(), "No Data\r\n");
}

TEST_F(ExportTest, PathThatCannotBeOpenedWritesNothing)
{
  AddPoints(2);
  EXPECT_FALSE(plug.ExportCsv(WDL_String("")));
  EXPECT_FALSE(plug.ExportLog(WDL_String((folder + "/missing/out.log").c_str())));
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

TEST_F(ExportTest, CsvWithEveryColumnMatchesGoldenFiles)
{
  struct Case
  {
    const char* golden;
    int gateMode, unitMode, decimalFormat, separator;
    double refOffset;
  };
  const Case cases[] = {
    {"csv-g8-lufs.csv", 1, 1, 0, 0, 0.0},
    // Two IL, LRA and alert columns each, a reference offset, a decimal comma and ";".
    {"csv-dial-offset-comma.csv", 3, 1, 1, 1, -23.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.golden);
    plug.History().Clear();
    AddPoints(3, c.gateMode);
    AllColumns(true);
    MeterSettings& s = plug.Settings();
    s.gateMode = c.gateMode;
    s.unitMode = c.unitMode;
    s.exportDecimalFormat = c.decimalFormat;
    s.exportCsvSeparator = c.separator;
    s.refOffset = c.refOffset;
    EXPECT_EQ(Csv(), Fixture(c.golden));
  }
}

TEST_F(ExportTest, CsvFieldsAndHeaderFollowTheSettings)
{
  AddPoints(2);
  MeterSettings& s = plug.Settings();
  AllColumns(false);
  EXPECT_EQ(Csv(), "Time,\n00:00:01.5,\n00:00:01.6,\n");

  // A decimal comma beside the "," separator: nothing is quoted.
  s.csvExport[0] = 1;
  s.exportDecimalFormat = 1;
  EXPECT_EQ(Csv(), "Time,IL (dBFS),\n00:00:01,5,-23,0,\n00:00:01,6,-22,9,\n");

  // An offset shifts the loudness and takes "FS" off its unit; the range keeps its unit prefix.
  s.exportDecimalFormat = 0;
  s.unitMode = 2;
  s.refOffset = -23.0;
  s.csvExport[3] = 1;
  EXPECT_EQ(Csv(), "Time,IL (LK),LRA (LK),\n00:00:01.5,-0.0,6.5,\n00:00:01.6,0.1,6.5,\n");
}

// The gating mode can change during a measurement, and a report shows every point under the mode
// set when it is written: a point shows its figures under the columns that name them, and one
// measured outside "Dial" shows no dialogue.
TEST_F(ExportTest, PointsOfAnotherGatingModeShowTheirFiguresUnderTheirNames)
{
  plug.History().AppendCopy(MakePoint(2, 2));
  plug.History().AppendCopy(MakePoint(5, kDialGate));
  AllColumns(false);
  MeterSettings& s = plug.Settings();
  s.csvExport[0] = s.csvExport[3] = s.csvExport[14] = 1;  // IL, LRA and their alerts
  s.gateMode = kDialGate;
  EXPECT_EQ(Csv(),
            "Time,IL Dial (dBFS),IL (dBFS),LRA Dial (dB),LRA (dB),LRA Dial Min,LRA Min,PLR Min,PSR Min,\n"
            "00:00:01.7,-144.0,-22.8,0.0,6.7,0,1,0,1,\n"
            "00:00:02.0,-22.5,-22.0,7.0,7.7,1,0,0,1,\n");
  s.gateMode = 2;
  EXPECT_EQ(Csv(),
            "Time,IL (dBFS),LRA (dB),LRA Min,PLR Min,PSR Min,\n"
            "00:00:01.7,-22.8,6.7,1,0,1,\n"
            "00:00:02.0,-22.0,7.7,0,0,1,\n");
  // The log's figures are the last point's.
  const std::string log = Log();
  EXPECT_NE(log.find("Integrated Loudness (IL)         : -22.0 dBFS\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Loudness Range (LRA)             : 7.7 dB\r\n"), std::string::npos) << log;
}

TEST_F(ExportTest, LogMatchesGoldenFiles)
{
  struct Case
  {
    const char* golden;
    int gateMode, peakMode, measurementMode;
    double refOffset;
  };
  const Case cases[] = {
    {"log-g10.log", 2, 1, 1, 0.0},
    {"log-dial-offset.log", 3, 0, 2, -23.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.golden);
    plug.History().Clear();
    AddPoints(12, c.gateMode);
    EnableAlerts();
    MeterSettings& s = plug.Settings();
    s.gateMode = c.gateMode;
    s.peakMode = c.peakMode;
    s.measurementMode = c.measurementMode;
    s.refOffset = c.refOffset;
    s.unitMode = 1;
    s.loudnessTarget = -23.0;
    s.maxPeakTarget = -1.0;
    EXPECT_EQ(Log(), Fixture(c.golden));
  }
}

// The log's numbers keep their decimal point; the decimal comma is the CSV's alone.
TEST_F(ExportTest, LogIgnoresTheDecimalFormat)
{
  AddPoints(3);
  EnableAlerts();
  const std::string withPoint = Log();
  plug.Settings().exportDecimalFormat = 1;
  EXPECT_EQ(Log(), withPoint);
  EXPECT_NE(withPoint.find("Target Integrated Loudness (IL)  : -18.0 dBFS\r\n"), std::string::npos);
}

TEST_F(ExportTest, LogWithoutEnabledAlertsEndsWithTheirHeading)
{
  AddPoints(1);
  for (AlertState& alert : plug.Settings().alerts)
    alert.mode = AlertMode::Off;
  const std::string log = Log();
  const std::string tail = "--- Alerts ----------------------\r\n\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

TEST_F(ExportTest, LogDurationsCountAcrossMidnight)
{
  struct Case
  {
    const char* name;
    int firstWall[7], lastWall[7];  // year, month, day, hour, minute, second, tenths
    int firstTimer[4], lastTimer[4];
    const char* duration;
    const char* length;
  };
  // clang-format off
  const Case cases[] = {
    {"one instant", {2026, 12, 9, 14, 30, 5, 5}, {2026, 12, 9, 14, 30, 5, 5}, {0, 0, 1, 5}, {0, 0, 1, 5},
     "00:00:00.0", "00:00:00.0"},
    {"same day", {2026, 12, 9, 14, 30, 5, 5}, {2026, 12, 9, 16, 1, 2, 3}, {0, 0, 1, 5}, {1, 30, 58, 3},
     "01:30:56.8", "01:30:56.8"},
    {"past midnight", {2026, 12, 31, 23, 59, 58, 0}, {2027, 1, 1, 0, 0, 1, 5}, {23, 59, 58, 0}, {0, 0, 1, 5},
     "00:00:03.5", "00:00:03.5"},
    {"two days", {2026, 2, 28, 12, 0, 0, 0}, {2026, 3, 2, 12, 0, 0, 0}, {0, 0, 0, 0}, {48, 0, 0, 0},
     "48:00:00.0", "48:00:00.0"},
  };
  // clang-format on
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    plug.History().Clear();
    for (const auto* wall : {c.firstWall, c.lastWall})
    {
      LoudnessHistoryPoint p = MakePoint(0);
      const int* timer = wall == c.firstWall ? c.firstTimer : c.lastTimer;
      p.wallYear = wall[0], p.wallMonth = wall[1], p.wallDay = wall[2];
      p.wallHour = wall[3], p.wallMinute = wall[4], p.wallSecond = wall[5], p.wallTenths = wall[6];
      p.timerHours = timer[0], p.timerMinutes = timer[1], p.timerSeconds = timer[2], p.timerTenths = timer[3];
      plug.History().AppendCopy(p);
    }
    const std::string log = Log();
    EXPECT_NE(log.find(std::string("Duration:                       ") + c.duration + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(std::string("Length:                         ") + c.length + "\r\n"), std::string::npos);
  }
}

// The audio side appends and resets under the plug-in mutex while the exports run; every file
// must be whole: a header and complete rows of the same width.
TEST_F(ExportTest, ExportsWhileTheAudioSideAppendsAndResets)
{
  AllColumns(true);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int n = 0; !stop; ++n)
    {
      WDL_MutexLock lock(plug.PluginMutex());
      if (n % 500 == 499)
        plug.History().Clear();
      else
        plug.History().AppendCopy(MakePoint(n % 50));
    }
  });
  for (int i = 0; i < 20; ++i)
  {
    const std::string csv = Csv();
    if (csv == "No Data\r\n")
      continue;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    const auto fields = std::count(line.begin(), line.end(), ',');
    while (std::getline(lines, line))
      ASSERT_EQ(std::count(line.begin(), line.end(), ','), fields) << line;
    const std::string log = Log();
    EXPECT_TRUE(log == "No Data\r\n" || log.find("--- Alerts") != std::string::npos);
  }
  stop = true;
  audio.join();
}

// An export that begins while another use (a save on a host's thread) holds a reset back exports
// the measurement under way, not the one the reset ended in front of it.
TEST_F(ExportTest, AnExportWhileAResetWaitsHoldsTheMeasurementUnderWay)
{
  for (int i = 0; i < 30; ++i)
    plug.History().AppendCopy(MakePoint(i));
  const std::string ended = Csv();
  for (int i = 0; i < 30; ++i)
    plug.History().AppendCopy(MakePoint(i));
  const HistoryInUse saving(plug.PluginMutex(), &plug.History());
  {
    WDL_MutexLock lock(plug.PluginMutex());
    plug.History().Clear();
    for (int i = 0; i < 30; ++i)
      plug.History().AppendCopy(MakePoint(i));
  }
  EXPECT_EQ(Csv(), ended);
}

// The audio thread takes the plug-in mutex for every block (10.7 ms at 512 frames and 48 kHz);
// no export of an hour's history may keep it waiting for more than a fraction of that.
TEST_F(ExportTest, ExportsNeverKeepTheAudioThreadWaiting)
{
  AllColumns(true);
  for (int n = 0; n < 36000; ++n)
    plug.History().AppendCopy(MakePoint(n % 50));
  const std::pair<const char*, std::function<void()>> exports[] = {
    {"csv", [&] { plug.ExportCsv(WDL_String(Path("out.csv").c_str())); }},
    {"log", [&] { plug.ExportLog(WDL_String(Path("out.log").c_str())); }},
    {"automatic",
     [&] {
       plug.Requests().autoExport = 1;
       plug.IdleTick();
     }},
  };
  for (const auto& [name, run] : exports)
  {
    SCOPED_TRACE(name);
    // One clean run of three shows that the export does not hold the mutex, which held it for
    // each whole run.
    EXPECT_LE(plugin_test::LongestMutexWait(plug.PluginMutex(), std::chrono::milliseconds(2), run),
              std::chrono::milliseconds(2));
  }
  EXPECT_EQ(plug.History().Size(), 36000u);
  const std::string csv = ReadFile(Path("out.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 36001);
  std::filesystem::remove_all(plug.DataFolder());
}

// A report the disk could not take whole is not left behind looking complete, and its export
// answers that it failed. A file-size limit stands in for the full disk, its signal ignored so
// that the writes fail instead.
TEST_F(ExportTest, AReportCutShortIsNotLeftBehind)
{
  AllColumns(true);
  AddPoints(200);
  ASSERT_GT(Csv().size(), 4096u);
  ASSERT_GT(Log().size(), 1024u);
  {
    const FileSizeLimit limit(512);
    EXPECT_FALSE(plug.ExportCsv(WDL_String(Path("cut.csv").c_str())));
    EXPECT_FALSE(plug.ExportLog(WDL_String(Path("cut.log").c_str())));
  }
  EXPECT_FALSE(std::filesystem::exists(Path("cut.csv")));
  EXPECT_FALSE(std::filesystem::exists(Path("cut.log")));
}

// An export to a path the user chose is written whole or not at all: one the disk cannot take
// whole leaves what lay at the path as it was, an earlier file with its contents, and nothing else
// behind. A symbolic link there is written through: the file it leads to takes the export and the
// link stays.
TEST_F(ExportTest, AFailedExportLeavesWhatLayAtTheChosenPath)
{
  namespace fs = std::filesystem;
  AllColumns(true);
  AddPoints(200);
  const std::string csv = Csv(), log = Log();
  ASSERT_GT(log.size(), 512u);
  const std::string chosen = Path("chosen"), elsewhere = Path("elsewhere");
  const struct
  {
    const char* what;
    bool earlier;  // whether a file lies there before
    bool link;     // whether the path is a link to a file in another folder
  } cases[] = {
    {"nothing there", false, false},
    {"an earlier file", true, false},
    {"a link to an earlier file", true, true},
    {"a link to no file yet", false, true},
  };
  const auto count = [](const std::string& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  };
  for (const auto& c : cases)
  {
    for (const auto& [kind, whole] : {std::pair{"csv", csv}, std::pair{"log", log}})
    {
      SCOPED_TRACE(std::string(c.what) + ", " + kind);
      fs::remove_all(chosen);
      fs::remove_all(elsewhere);
      fs::create_directories(chosen);
      fs::create_directories(elsewhere);
      const std::string path = chosen + "/report." + kind, target = elsewhere + "/report." + kind;
      if (c.link)
        fs::create_symlink(target, path);
      if (c.earlier)
        WriteFile(c.link ? target : path, "earlier");
      const auto exportTo = [&] {
        const WDL_String to(path.c_str());
        return kind == std::string("csv") ? plug.ExportCsv(to) : plug.ExportLog(to);
      };
      {
        const FileSizeLimit limit(512);
        EXPECT_FALSE(exportTo());
      }
      EXPECT_EQ(count(chosen), c.earlier || c.link ? 1 : 0);
      EXPECT_EQ(count(elsewhere), c.earlier && c.link ? 1 : 0);
      EXPECT_EQ(fs::is_symlink(path), c.link);
      EXPECT_EQ(fs::exists(path), c.earlier);
      if (c.earlier)
      {
        EXPECT_EQ(ReadFile(path), "earlier");
      }

      EXPECT_TRUE(exportTo());
      EXPECT_EQ(ReadFile(path), whole);
      EXPECT_EQ(fs::is_symlink(path), c.link);
      EXPECT_EQ(count(chosen), 1);
      EXPECT_EQ(count(elsewhere), c.link ? 1 : 0);
    }
  }
}

// Two instances exporting to one chosen path at once both succeed: neither's file is taken from
// under the other, and the path ends up holding one of the two exports whole, with nothing else
// left in the folder.
TEST_F(ExportTest, ExportsToOnePathAtOnceAllSucceed)
{
  namespace fs = std::filesystem;
  AllColumns(true);
  AddPoints(20);
  const std::string csv = Csv();
  const std::string shared = Path("shared");
  fs::create_directories(shared);
  const std::string path = shared + "/table.csv";
  Vantorelix other;  // an empty history: "No Data"
  std::atomic<bool> stop{false};
  std::atomic<int> otherFailed{0};
  std::thread rival([&] {
    while (!stop)
      if (!other.ExportCsv(WDL_String(path.c_str())))
        ++otherFailed;
  });
  int failed = 0;
  for (int n = 0; n < 300; ++n)
    if (!plug.ExportCsv(WDL_String(path.c_str())))
      ++failed;
  stop = true;
  rival.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(otherFailed, 0);
  const std::string last = ReadFile(path);
  EXPECT_TRUE(last == csv || last == "No Data\r\n") << last.substr(0, 100);
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
}

// The names in the data folder and what each holds: a link's target, else the file's text.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                                                    : ReadFile(entry.path().string());
  return contents;
}

// The files in after that were not in before, and each of the others as it was before.
std::map<std::string, std::string> Added(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after)
{
  std::map<std::string, std::string> added;
  for (const auto& [name, contents] : after)
    if (!before.contains(name))
      added[name] = contents;
  for (const auto& [name, contents] : before)
    EXPECT_EQ(after.contains(name) ? after.at(name) : "(gone)", contents) << name;
  return added;
}

// The automatic export replaces nothing in the data folder. Where an earlier take of the same
// second left its pair of files, or a link or a lone table lies at a name, a take's files go under
// the next counter free for both, so that the two share a name; what lay at the names stays as it
// was.
TEST_F(ExportTest, TheAutomaticExportKeepsWhatLiesAtItsNames)
{
  AddPoints(3);
  const std::string log = Log(), csv = Csv();
  const std::string data = plug.DataFolder();
  ASSERT_FALSE(data.empty());
  std::filesystem::create_directories(data);
  const std::string kept = Path("kept.txt");
  WriteFile(kept, "keep");
  // At the names of this second and the next few, one of which the exports take.
  for (int second = 0; second < 4; ++second)
  {
    const time_t at = std::time(nullptr) + second;
    tm local = {};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    WriteFile(data + "/Vantorelix-Log-" + stamp + ".log", "earlier log");
    WriteFile(data + "/Vantorelix-LMData-" + stamp + ".csv", "earlier table");
    std::filesystem::create_symlink(kept, data + "/Vantorelix-Log-" + stamp + "-2.log");
    WriteFile(data + "/Vantorelix-LMData-" + stamp + "-3.csv", "a table whose log was deleted");
  }
  const std::map<std::string, std::string> before = FolderContents(data);
  for (int take = 0; take < 2; ++take)
  {
    plug.Requests().autoExport = 1;
    plug.IdleTick();
  }
  EXPECT_EQ(ReadFile(kept), "keep");
  const std::map<std::string, std::string> added = Added(before, FolderContents(data));
  EXPECT_EQ(added.size(), 4u);
  std::set<std::string> counters;
  for (const auto& [name, contents] : added)
  {
    if (!name.ends_with(".log"))
      continue;
    const std::string stem = name.substr(std::strlen("Vantorelix-Log-"),
                                         name.size() - std::strlen("Vantorelix-Log-.log"));
    EXPECT_EQ(contents, log) << name;
    const std::string table = "Vantorelix-LMData-" + stem + ".csv";
    EXPECT_EQ(added.contains(table) ? added.at(table) : "(none)", csv) << table;
    counters.insert(stem.substr(stem.size() - 2));
  }
  // Both takes in one second, or each in its own.
  EXPECT_TRUE(counters == std::set<std::string>({"-4", "-5"}) || counters == std::set<std::string>({"-4"}));
  std::filesystem::remove_all(data);
}

// Two instances whose takes end at once export into the one data folder together: every file
// lands whole under a name of its own, none replacing another's, and nothing staged is left.
TEST_F(ExportTest, AutomaticExportsOfTwoInstancesAtOnceAllLand)
{
  AddPoints(20);
  const std::string log = Log(), csv = Csv();
  const std::string data = plug.DataFolder();
  std::filesystem::create_directories(data);
  const std::map<std::string, std::string> before = FolderContents(data);
  constexpr int kTakes = 10;
  Vantorelix other;  // an empty history: "No Data"
  std::thread rival([&] {
    for (int take = 0; take < kTakes; ++take)
      other.AutoExportFiles();
  });
  for (int take = 0; take < kTakes; ++take)
    plug.AutoExportFiles();
  rival.join();
  // Each file by its kind and whether it is the whole report of one of the two instances.
  std::map<std::string, int> found;
  for (const auto& [name, contents] : Added(before, FolderContents(data)))
  {
    const bool isLog = name.starts_with("Vantorelix-Log-") && name.ends_with(".log");
    const bool isTable = name.starts_with("Vantorelix-LMData-") && name.ends_with(".csv");
    const std::string kind = isLog ? "log" : isTable ? "table" : name;
    ++found[kind + (contents == "No Data\r\n"         ? " empty"
                    : contents == (isLog ? log : csv) ? " whole"
                                                      : " cut: " + contents.substr(0, 40))];
  }
  EXPECT_EQ(found, (std::map<std::string, int>{
                     {"log empty", kTakes}, {"log whole", kTakes}, {"table empty", kTakes}, {"table whole", kTakes}}));
  std::filesystem::remove_all(data);
}

// A reset while the history is read waits until the reader is done, and the points of the next
// measurement appended meanwhile are not read as this one's.
TEST_F(ExportTest, ResetWhileReadingTakesEffectAfterwards)
{
  AddPoints(3);
  {
    const HistoryReader reader(plug);
    plug.History().Clear();
    plug.History().AppendCopy(MakePoint(7));
    EXPECT_EQ(reader.InitialSize(), 3u);
    EXPECT_EQ(reader.CurrentSize(), 3u);
    EXPECT_EQ(reader.At(2).timerTenths, MakePoint(2).timerTenths);
  }
  ASSERT_EQ(plug.History().Size(), 1u);
  EXPECT_EQ(plug.History().At(0).timerTenths, MakePoint(7).timerTenths);
  EXPECT_EQ(plug.History().inUse, 0);
}

}  // namespace
