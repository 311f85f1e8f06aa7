// au-host measuring a file as one take: the report, the alerts, the history and the state saved
// are the same whatever the block size, and the automatic exports cover the whole take.

#include "AuHostFileFixture.h"

#include <gtest/gtest.h>

namespace au_host_file_test {

TEST_F(AuHostFile, ReportIsTheSameAtEveryBlockSizeAndHoldsTheLastSamples)
{
  struct Case
  {
    const char* name;
    double silence, tone;
  };
  const Case cases[] = {
    {"a 49 ms tone after half a second of silence", 0.5, 0.049},
    {"a 40 ms file", 0.0, 0.040},
    {"a tone of a second and a bit", 0.2, 1.1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string wav = Quoted(ToneFile("tone.wav", c.silence, c.tone));
    const Measurement reference = Measure(wav + " --block 512");
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_NE(reference.out.find("OUT:Peak/TP Max: -6.00\n"), std::string::npos) << reference.out;
    for (const char* block : {"1", "64", "100", "4096"})
      EXPECT_EQ(Measure(wav + " --block " + block).out, reference.out) << "--block " << block;
  }
}

// Whatever au-host renders after the file to have the outputs written, the plug-in does not
// measure it: a file reads otherwise than the same file followed by a tenth of a second of
// silence. And the settings are left as they were: the state saved measures the same again.
TEST_F(AuHostFile, NothingAfterTheFileIsMeasured)
{
  const std::string wav = Quoted(ToneFile("tone.wav", 0.0, 1.0));
  const std::string state = Quoted(Path("state.plist"));
  const Measurement file = Measure(wav + " --state-out " + state);
  const Measurement longer = Measure(Quoted(ToneFile("longer.wav", 0.0, 1.0, 0.1)));
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_NE(file.out, longer.out);
  EXPECT_EQ(Measure(wav + " --state-in " + state).out, file.out);
}

// A preset name with repeated and trailing spaces comes back byte for byte through a state saved
// and given back, in the dictionary and in the state text inside it.
TEST_F(AuHostFile, PresetNameComesBackByteForByte)
{
  const char* const kName = "Mix  2 ";
  std::string stateText;
  {
    Vantorelix plug;
    plug.GetPreset(0)->SetName(kName);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(plug.GetState(&state), noErr);
    ASSERT_TRUE(platform::WritePropertyListAsXML(state, stateText));
    CFRelease(state);
  }
  plugin_test::WriteFile(Path("in.plist"), stateText);
  const std::string wav = Quoted(ToneFile("tone.wav", 0.0, 0.1));
  const Measurement run = Measure(wav + " --state-in " + Quoted(Path("in.plist")) + " --state-out " +
                                  Quoted(Path("out.plist")));
  ASSERT_EQ(run.status, 0) << run.err;

  CFTypeRef back = platform::CreatePropertyListFromXML(plugin_test::ReadFile(Path("out.plist")).c_str());
  ASSERT_NE(back, nullptr);
  const auto dictionary = static_cast<CFDictionaryRef>(back);
  char name[64] = "";
  CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(dictionary, CFSTR("name"))), name, sizeof name,
                     kCFStringEncodingUTF8);
  EXPECT_STREQ(name, kName);
  CFRelease(back);
  EXPECT_NE(StateChunkText(Path("out.plist")).find("<Preset name=\"Mix  2 \">"), std::string::npos);
}

// The state's bytes as au-host saved them, with the wall-clock time of each history point cleared:
// that alone differs from one run to the next.
std::string StateWithoutWallClock(const std::string& plist)
{
  CFTypeRef state = platform::CreatePropertyListFromXML(plugin_test::ReadFile(plist).c_str());
  if (!state)
    return {};
  const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data")));
  std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), size_t(CFDataGetLength(data)));
  CFRelease(state);
  // The history's chunk: its tag, size and version, then the count of points and the points.
  const size_t chunk = bytes.find("ZVE0");
  if (chunk == std::string::npos || chunk + 16 > bytes.size())
    return {};
  uint32_t count = 0;
  std::memcpy(&count, &bytes[chunk + 12], 4);
  constexpr size_t kWallFrom = offsetof(LoudnessHistoryPoint, wallHour),
                   kWallTo = offsetof(LoudnessHistoryPoint, marked);
  for (size_t i = 0; i < count && chunk + 16 + (i + 1) * sizeof(LoudnessHistoryPoint) <= bytes.size(); ++i)
    std::fill_n(&bytes[chunk + 16 + i * sizeof(LoudnessHistoryPoint) + kWallFrom], kWallTo - kWallFrom, '\0');
  return bytes;
}

// Hosts that render offline hand over blocks far longer than 100 ms; the alerts and the history,
// made every 100 ms, come out as they do in short blocks, and so does everything saved.
TEST_F(AuHostFile, AlertsAndHistoryAreTheSameAtEveryBlockSize)
{
  // A minute of a tone whose level changes every 2.5 s, loud enough for the alert at times.
  constexpr uint32_t kRate = 48000, kFrames = 60 * kRate;
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, kFrames, 1, 32, kRate, 0), AudioFileResult::kOk);
  const double levels[] = {0.05, 0.5, 0.2, 0.02};
  for (uint32_t n = 0; n < kFrames; ++n)
    buffer.samples[n] = float(levels[n / (kRate * 5 / 2) % 4] * std::sin(2.0 * M_PI * 997.0 * n / kRate));
  const std::string minute = Path("minute.wav");
  ASSERT_EQ(audioFileWriteWav(&buffer, minute.c_str()), AudioFileResult::kOk);
  audioFileFree(&buffer);

  struct Case
  {
    std::string file;
    size_t points;
  };
  for (const Case& c : {Case{SAMPLE_WAV, 100}, Case{minute, 600}})
  {
    SCOPED_TRACE(c.file);
    const std::string settings = Quoted(c.file) + " --json --set \"SL Max Mode=On\" --set \"SL Max Level=-22\"" +
                                 " --set \"SL Max Period=3\" --set \"ML Max Mode=Auto\" --set \"ML Max Level=-20\"" +
                                 " --set \"Peak Mode=True Peak\" --state-out ";
    std::string reference, referenceState;
    for (const char* block : {"512", "1", "8192", "65536"})
    {
      SCOPED_TRACE(std::string("--block ") + block);
      const std::string state = Path(std::string("state-") + block + ".plist");
      const Measurement run = Measure(settings + Quoted(state) + " --block " + block);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string saved = StateWithoutWallClock(state);
      ASSERT_FALSE(saved.empty());
      if (reference.empty())
      {
        reference = run.out;
        referenceState = saved;
        EXPECT_NE(run.out.find("\"OUT:SL Max Alert\": 1.00"), std::string::npos) << run.out;
        uint32_t count = 0;
        std::memcpy(&count, &saved[saved.find("ZVE0") + 12], 4);
        EXPECT_EQ(count, c.points);
        continue;
      }
      EXPECT_EQ(run.out, reference);
      EXPECT_TRUE(saved == referenceState);
    }
  }
}

// A measure is a take of its own: after a state of a longer run, its table, its log and the state
// it saves cover its file alone, as a first run's do, and the state keeps its settings ("Graph
// Scroll" among them, which the reset would switch back on).
TEST_F(AuHostFile, AMeasureAfterAStateCoversItsFileAlone)
{
  const std::string tone = ToneFile("tone.wav", 0.1, 0.4);
  const std::string settings = " --set \"Graph Scroll=Off\" --set \"Gating mode=G10\"";
  ASSERT_EQ(Measure(Quoted(SAMPLE_WAV) + settings + " --state-out " + Quoted(Path("long.plist"))).status, 0);
  const auto take = [&](const std::string& name, const std::string& arguments) {
    const Measurement run = Measure(Quoted(tone) + arguments + " --csv " + Quoted(Path(name + ".csv")) + " --log " +
                                    Quoted(Path(name + ".log")) + " --state-out " + Quoted(Path(name + ".plist")));
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::string first = take("first", settings);
  const std::string chained = take("chained", " --state-in " + Quoted(Path("long.plist")));
  EXPECT_EQ(chained, first);
  EXPECT_EQ(plugin_test::ReadFile(Path("chained.csv")), plugin_test::ReadFile(Path("first.csv")));
  EXPECT_EQ(plugin_test::Lines(plugin_test::ReadFile(Path("chained.csv"))).size(), 6u);
  EXPECT_NE(plugin_test::ReadFile(Path("chained.log")).find("Length:                         00:00:00.4"),
            std::string::npos);
  const std::string saved = StateWithoutWallClock(Path("chained.plist"));
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(saved == StateWithoutWallClock(Path("first.plist")));
}

// With "Sync" and the automatic export on, the file is one take: au-host starts the transport
// with it and stops it at its end, and the take is exported once, whole, when it stops.
TEST_F(AuHostFile, AutomaticExportWritesTheWholeTake)
{
  const std::string data = Path("data");
  const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set Sync=On --set AutoExportLogCSV=On",
                                  "XDG_DATA_HOME=" + Quoted(data) + " ");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(std::filesystem::is_directory(data));
  std::vector<std::string> logs, tables;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
  {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Vantorelix-Log-", 0) == 0 && name.ends_with(".log"))
      logs.push_back(plugin_test::ReadFile(entry.path().string()));
    else if (name.rfind("Vantorelix-LMData-", 0) == 0 && name.ends_with(".csv"))
      tables.push_back(plugin_test::ReadFile(entry.path().string()));
  }
  ASSERT_EQ(logs.size(), 1u);
  ASSERT_EQ(tables.size(), 1u);
  // A point every 100 ms of the ten seconds, from the first frame on.
  const std::vector<std::string> rows = plugin_test::Lines(tables[0]);
  ASSERT_EQ(rows.size(), 101u);
  EXPECT_EQ(rows[1].substr(0, 11), "00:00:00.0,");
  EXPECT_EQ(rows[100].substr(0, 11), "00:00:09.9,");
  EXPECT_NE(logs[0].find("Length:                         00:00:09.9"), std::string::npos) << logs[0];
  const size_t il = run.out.find("OUT:IL: ");
  ASSERT_NE(il, std::string::npos);
  const std::string level = run.out.substr(il + 8, run.out.find('\n', il) - il - 9);  // one decimal of two
  EXPECT_NE(logs[0].find("Integrated Loudness (IL)         : " + level + " "), std::string::npos) << logs[0];
}

// The plug-in says nothing when its automatic export cannot be written, to a full disk (a limit on
// the size of the files written stands in for it: the log fits, the table does not), into a
// read-only data folder, or where folders hold every log name of the second, counters and all:
// au-host looks for both files and fails the run in one line that names the missing ones, leaving
// the run's own files unwritten, and a file in the data folder's place.
TEST_F(AuHostFile, AnAutomaticExportThatIsNotWrittenFailsTheRun)
{
  namespace fs = std::filesystem;
  const std::string in = SAMPLE_WAV;  // a log of 1 KB, a table of 12
  const struct
  {
    const char* what;
    const char* limit;
    bool readOnly;
    bool logNamesTaken;
    const char* missing;
  } cases[] = {
    {"full", "trap '' XFSZ; ulimit -f 8; ", false, false, "no CSV table"},
    {"read-only", "", true, false, "no log and no CSV table"},
    {"every log name taken", "", false, true, "no log"},
  };
  for (const auto& c : cases)
  {
    // The owner's permissions do not bind the superuser.
    if (c.readOnly && geteuid() == 0)
      continue;
    const std::string data = Path(c.what), out = Path(std::string(c.what) + ".plist");
    fs::create_directories(data + "/Vantorelix/AU");
    // A folder at each of the hundred log names of each second the run may end in, which no
    // file replaces. The seconds count from one start: a clock read at each step would skip a
    // second wherever a step took longer than one, as on a loaded machine.
    const time_t start = std::time(nullptr);
    for (int second = 0; c.logNamesTaken && second < 120; ++second)
    {
      const time_t at = start + second;
      tm local = {};
      localtime_r(&at, &local);
      char name[64];
      std::strftime(name, sizeof name, "/Vantorelix/Vantorelix-Log-%Y%m%d-%H%M%S", &local);
      fs::create_directories(data + name + ".log");
      for (int counter = 2; counter <= 100; ++counter)
        fs::create_directories(data + name + "-" + std::to_string(counter) + ".log");
    }
    if (c.readOnly)
      fs::permissions(data + "/Vantorelix", fs::perms::owner_read | fs::perms::owner_exec);
    const Measurement run = Measure(Quoted(in) + " --set Sync=On --set AutoExportLogCSV=On --state-out " + Quoted(out),
                                    std::string(c.limit) + "XDG_DATA_HOME=" + Quoted(data) + " ");
    fs::permissions(data + "/Vantorelix", fs::perms::owner_all);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, "au-host: the plug-in's automatic export left " + std::string(c.missing) + " in " + data +
                         "/Vantorelix (is the folder full or read-only, or are its names for this second all taken?)\n")
      << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
  // A file where the data folder belongs is named as what it is.
  const std::string blocked = Path("blocked");
  fs::create_directories(blocked);
  plugin_test::WriteFile(blocked + "/Vantorelix", "not a folder\n");
  const Measurement file = Measure(Quoted(in) + " --set Sync=On --set AutoExportLogCSV=On",
                                   "XDG_DATA_HOME=" + Quoted(blocked) + " ");
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "au-host: the plug-in's automatic export left no log and no CSV table in " + blocked +
                        "/Vantorelix (it is not a folder)\n");
  // Run again into the same folder, within the same second, a take's export keeps the last one's,
  // under names of its own, and counts as made.
  const std::string data = Path("again");
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(
      Measure(Quoted(in) + " --set Sync=On --set AutoExportLogCSV=On", "XDG_DATA_HOME=" + Quoted(data) + " ").status,
      0);
  int logs = 0, tables = 0;
  for (const auto& entry : fs::directory_iterator(data + "/Vantorelix"))
  {
    const std::string name = entry.path().filename().string();
    const bool whole = entry.is_regular_file() && entry.file_size() > 0;
    logs += whole && name.starts_with("Vantorelix-Log-") && name.ends_with(".log");
    tables += whole && name.starts_with("Vantorelix-LMData-") && name.ends_with(".csv");
  }
  EXPECT_EQ(logs, 2);
  EXPECT_EQ(tables, 2);
}

// The plug-in's automatic exports are its own, made in its data folder as the take ends: a run
// that fails after that (here on a standard output that cannot take the report) leaves its own
// files unwritten, and those exports where the plug-in put them.
TEST_F(AuHostFile, AFailedRunLeavesThePluginsAutomaticExports)
{
  const std::string data = Path("data"), out = Path("s.plist");
  const Measurement run = Measure(
    Quoted(SAMPLE_WAV) + " --set Sync=On --set AutoExportLogCSV=On --state-out " + Quoted(out) + " >/dev/full",
    "XDG_DATA_HOME=" + Quoted(data) + " ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "au-host: cannot write to standard output\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  std::vector<std::string> exports;
  for (const auto& entry : std::filesystem::directory_iterator(data + "/Vantorelix"))
    if (const std::string name = entry.path().filename().string(); name.rfind("Vantorelix-", 0) == 0)
      exports.push_back(name.substr(0, name.find('-', 11)) + name.substr(name.rfind('.')));
  std::sort(exports.begin(), exports.end());
  EXPECT_EQ(exports, (std::vector<std::string>{"Vantorelix-LMData.csv", "Vantorelix-Log.log"}));
}

}  // namespace au_host_file_test
