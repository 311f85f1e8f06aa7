// au-host measuring a file through the product: the report covers the whole file whatever the
// block size, and the audio may come down a pipe from any decoder.

#include "StateChunk.h"
#include "ToneFile.h"

#include "reports/AudioFile.h"
#include "tests/meter-plugin/PluginFixture.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using product_test::StateChunkText;
using vtest::Quoted;
using vtest::Shell;

struct Measurement
{
  int status = -1;
  std::string out;
  std::string err;
};

// The numbers of a report of "NAME: VALUE" lines, or of one JSON object of such pairs, by name.
std::map<std::string, double> ReportValues(const std::string& report)
{
  std::map<std::string, double> values;
  std::string text;
  for (char c : report)
    if (c != '"')
      text += c == '{' || c == '}' || c == ',' ? '\n' : c;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const size_t colon = line.rfind(": "); colon != std::string::npos)
    {
      const size_t start = line.find_first_not_of(' '), end = line.find_last_not_of(' ', colon - 1) + 1;
      values[line.substr(start, end - start)] = std::atof(line.c_str() + colon + 2);
    }
  return values;
}

// Every file of a folder by name, with its bytes; the run's own stderr.txt, and folders, left out.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (const std::string name = entry.path().filename().string(); name != "stderr.txt" && !entry.is_directory())
      contents[name] = plugin_test::ReadFile(entry.path().string());
  return contents;
}

// Shell text that waits, a bounded while, until the au-host run $pid renders: until a file it
// staged without a name (its --out file, which nothing shows in the folder meanwhile) holds at
// least that many bytes.
std::string UntilItsOutputHolds(uint64_t bytes)
{
  return "holds() { for f in /proc/$pid/fd/*; do case \"$(readlink \"$f\")\" in *' (deleted)') "
         "[ \"$(stat -L -c %s \"$f\")\" -ge " +
         std::to_string(bytes) +
         " ] && return 0;; esac; done; return 1; }; "
         "n=0; until holds || [ $n -ge 2000 ]; do n=$((n + 1)); done; ";
}

// Every file a run can write: the command, the option that names it and the file's extension.
const struct
{
  const char* command;
  const char* option;
  const char* extension;
} kOutputs[] = {
  {"measure", "--out", ".wav"}, {"measure", "--state-out", ".plist"}, {"measure", "--csv", ".csv"},
  {"measure", "--log", ".log"}, {"editor", "--png", ".png"},
};

class AuHostFile : public ::testing::Test
{
protected:
  // A mono 48 kHz file: `silence` seconds, then `tone` seconds of 1 kHz at half full scale
  // (-6 dBFS), then `tail` seconds of silence.
  std::string ToneFile(const std::string& name, double silence, double tone, double tail = 0.0, uint16_t bits = 32)
  {
    constexpr uint32_t kRate = 48000;
    const auto start = uint32_t(std::lround(silence * kRate));
    const auto end = start + uint32_t(std::lround(tone * kRate));
    const auto frames = end + uint32_t(std::lround(tail * kRate));
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    EXPECT_EQ(audioFileAllocate(&buffer, frames, 1, bits, kRate, 0), 0);
    for (uint32_t n = start; n < end; ++n)
      buffer.samples[n] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * (n - start) / kRate));
    const std::string path = Path(name);
    EXPECT_EQ(audioFileWriteWav(&buffer, path.c_str()), 0);
    audioFileFree(&buffer);
    return path;
  }

  // au-host measure with the arguments, its input redirected as the shell text says (if at all).
  Measurement Measure(const std::string& arguments, const std::string& input = "")
  {
    const std::string errors = Path("stderr.txt");
    Measurement result;
    const auto shell = Shell(input + "HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + arguments +
                             " 2>" + Quoted(errors));
    result.status = shell.status;
    result.out = shell.out;
    result.err = plugin_test::ReadFile(errors);
    return result;
  }

  // au-host measure with the arguments, run from the folder in the background with a FIFO in.fifo
  // made for its input, after which the shell text `writer` runs (one that writes to the FIFO
  // keeps it open on descriptor 3 until the run has ended). Once the shell test `waiting` holds of
  // the run's process ($pid), or after ten seconds, the run is sent the signal.
  Measurement Signalled(const std::string& arguments, const char* signal, const std::string& waiting,
                        const std::string& writer = "")
  {
    std::remove(Path("in.fifo").c_str());
    const auto run = Shell("cd " + Quoted(folder) + " && mkfifo in.fifo && { HOME=" + Quoted(folder) + " " +
                           Quoted(AU_HOST) + " measure " + arguments + " 2>stderr.txt & pid=$!; " + writer +
                           "n=0; until " + waiting + " || [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.02; done; kill -" +
                           signal + " $pid; wait $pid; status=$?; exec 3>&-; exit $status; }");
    return {run.status, run.out, plugin_test::ReadFile(Path("stderr.txt"))};
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  std::string folder = plugin_test::TempFolder();
};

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
  ASSERT_EQ(audioFileAllocate(&buffer, kFrames, 1, 32, kRate, 0), 0);
  const double levels[] = {0.05, 0.5, 0.2, 0.02};
  for (uint32_t n = 0; n < kFrames; ++n)
    buffer.samples[n] = float(levels[n / (kRate * 5 / 2) % 4] * std::sin(2.0 * M_PI * 997.0 * n / kRate));
  const std::string minute = Path("minute.wav");
  ASSERT_EQ(audioFileWriteWav(&buffer, minute.c_str()), 0);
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
// the run's own files unwritten.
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
                         "/Vantorelix (is the folder full or read-only?)\n")
      << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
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

// Standard input, and WAV files whose sizes a writer streaming into a pipe left unknown (all
// ones or zero): read to their end, they measure as the same audio in a finished file. Standard
// input is measured as it arrives, with nothing copied to a temporary file.
TEST_F(AuHostFile, StandardInputAndUnknownSizes)
{
  const std::string wav = ToneFile("in.wav", 0.1, 0.7, 0.0, 16);
  const Measurement reference = Measure(Quoted(wav));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string temporary = Path("tmp");
  std::filesystem::create_directory(temporary);
  EXPECT_EQ(Measure("-", "cat " + Quoted(wav) + " | TMPDIR=" + Quoted(temporary) + " ").out, reference.out);
  EXPECT_TRUE(std::filesystem::is_empty(temporary));

  std::string bytes = plugin_test::ReadFile(wav);
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  for (const uint32_t unknown : {0xFFFFFFFFu, 0u})
  {
    SCOPED_TRACE(unknown);
    std::memcpy(&bytes[4], &unknown, 4);
    std::memcpy(&bytes[data + 4], &unknown, 4);
    const std::string streamed = Path("streamed.wav");
    plugin_test::WriteFile(streamed, bytes);
    EXPECT_EQ(Measure(Quoted(streamed)).out, reference.out);
    EXPECT_EQ(Measure("-", "cat " + Quoted(streamed) + " | ").out, reference.out);
  }
  const Measurement empty = Measure("-", "true | ");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err,
            "au-host: cannot read standard input: it is not a WAV or AIFF file (give --raw for headerless "
            "PCM)\n");

  // What does not begin as audio is refused from its first bytes: the writer of the 2 GB finds
  // the pipe closed long before its end (it would finish with status 0 had au-host read it all).
  const std::string writer = Path("writer-status.txt");
  const Measurement zeros = Measure(
    "-", "(head -c 2000000000 /dev/zero; echo $? >" + Quoted(writer) + ") | TMPDIR=" + Quoted(temporary) + " ");
  EXPECT_NE(plugin_test::ReadFile(writer), "0\n");
  EXPECT_EQ(zeros.status, 1);
  EXPECT_EQ(zeros.err, empty.err);
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// Any format the decoder reads can be measured through a pipe, as its decoded file would be; so
// is headerless PCM. The processed audio of a stream of unknown length is the same as that of
// the file (a stereo file long enough that the held audio grows more than once).
TEST_F(AuHostFile, DecoderOutputThroughAPipe)
{
  const std::string flac = Path("x.flac");
  const std::string decoded = Path("decoded.wav");
  const std::string ffmpeg = "ffmpeg -hide_banner -loglevel error -y -i ";
  ASSERT_EQ(Shell(ffmpeg + Quoted(ToneFile("in.wav", 0.3, 1.2, 0.0, 16)) + " " + Quoted(flac)).status, 0);
  ASSERT_EQ(Shell(ffmpeg + Quoted(flac) + " " + Quoted(decoded)).status, 0);
  const Measurement reference = Measure(Quoted(decoded));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement piped = Measure("-", ffmpeg + Quoted(flac) + " -f wav - | ");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, reference.out);
  // An AIFF written into a pipe leaves its sizes and frame count at zero, on the pipe and in a
  // file saved from one.
  const std::string streamedAiff = Path("streamed.aiff");
  ASSERT_EQ(Shell(ffmpeg + Quoted(flac) + " -f aiff - > " + Quoted(streamedAiff)).status, 0);
  for (const Measurement& aiff : {Measure(Quoted(streamedAiff)), Measure("-", "cat " + Quoted(streamedAiff) + " | ")})
  {
    EXPECT_EQ(aiff.status, 0) << aiff.err;
    EXPECT_EQ(aiff.out, reference.out);
  }

  const std::string stereo = Path("stereo.wav");
  ASSERT_EQ(
    Shell("ffmpeg -hide_banner -loglevel error -f lavfi -i 'aevalsrc=0.5*sin(6283*t)|0.25*sin(1885*t):d=3:s=48000' "
          "-c:a pcm_s24le " +
          Quoted(stereo))
      .status,
    0);
  const Measurement byName = Measure(Quoted(stereo) + " --out " + Quoted(Path("by-name.wav")));
  ASSERT_EQ(byName.status, 0) << byName.err;
  const Measurement streamed = Measure(
    "- --out " + Quoted(Path("streamed.wav")),
    "ffmpeg -hide_banner -loglevel error -i " + Quoted(stereo) + " -c:a copy -f wav - | ");
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(streamed.out, byName.out);
  EXPECT_TRUE(plugin_test::ReadFile(Path("streamed.wav")) == plugin_test::ReadFile(Path("by-name.wav")));

  const std::string raw = Path("stereo.raw");
  ASSERT_EQ(Shell(ffmpeg + Quoted(stereo) + " -f s24le " + Quoted(raw)).status, 0);
  const Measurement rawByName = Measure(Quoted(raw) + " --raw 2:24:48000");
  ASSERT_EQ(rawByName.status, 0) << rawByName.err;
  EXPECT_EQ(rawByName.out, byName.out);
  EXPECT_EQ(Measure("- --raw 2:24:48000", "cat " + Quoted(raw) + " | ").out, byName.out);
}

// A sample that is not a finite number is measured as silence, with a warning that counts such
// samples: a 4 s tone with one infinity reads as the tone with a 0 there. Random bytes taken as
// floats hold infinities and not-a-numbers galore, and still give a report of numbers.
TEST_F(AuHostFile, SamplesThatAreNotFiniteAreSilenceAndCounted)
{
  std::string bytes = plugin_test::ReadFile(ToneFile("tone.wav", 0.0, 4.0));
  const size_t frame200 = bytes.find("data") + 8 + 200 * 4;
  std::memset(&bytes[frame200], 0, 4);
  plugin_test::WriteFile(Path("zero.wav"), bytes);
  const float infinity = INFINITY;
  std::memcpy(&bytes[frame200], &infinity, 4);
  plugin_test::WriteFile(Path("inf.wav"), bytes);

  const Measurement reference = Measure(Quoted(Path("zero.wav")));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement measured = Measure(Quoted(Path("inf.wav")));
  EXPECT_EQ(measured.status, 0);
  EXPECT_EQ(measured.out, reference.out);
  EXPECT_EQ(measured.err,
            "au-host: warning: " + Path("inf.wav") + ": 1 sample is not a finite number; measured as silence\n");

  // Output past the largest float (a loud float input, gained) is clipped there, with a warning,
  // and so comes out at full scale.
  const float loud[] = {1e38f, -1e38f};
  std::memcpy(&bytes[frame200], &loud[0], 4);
  std::memcpy(&bytes[frame200 + 400], &loud[1], 4);
  plugin_test::WriteFile(Path("loud.wav"), bytes);
  const Measurement gained = Measure(Quoted(Path("loud.wav")) + " --set PreGain=20 --out " + Quoted(Path("out.wav")));
  EXPECT_EQ(gained.status, 0);
  EXPECT_EQ(gained.err, "au-host: warning: " + Path("out.wav") +
                          ": 2 samples of the output passed the largest float and were clipped there, before the "
                          "file was scaled down\n");
  const std::string written = plugin_test::ReadFile(Path("out.wav"));
  const size_t writtenFrame200 = written.find("data") + 8 + 200 * 4;
  float clipped[2];
  std::memcpy(&clipped[0], &written[writtenFrame200], 4);
  std::memcpy(&clipped[1], &written[writtenFrame200 + 400], 4);
  EXPECT_EQ(clipped[0], 1.0f);
  EXPECT_EQ(clipped[1], -1.0f);

  std::string noise(96002 * 4, '\0');  // 48001 frames: the last block ends on a part of four
  uint32_t seed = 1;
  for (char& byte : noise)
    byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
  std::memcpy(&noise[noise.size() - 8], &infinity, 4);  // the last frame, alone in its block's last four
  std::memcpy(&noise[noise.size() - 4], &infinity, 4);
  plugin_test::WriteFile(Path("noise.raw"), noise);
  size_t notFinite = 0;
  for (size_t at = 0; at < noise.size(); at += 4)
  {
    float sample;
    std::memcpy(&sample, &noise[at], 4);
    notFinite += !std::isfinite(sample);
  }
  const Measurement random = Measure(Quoted(Path("noise.raw")) + " --raw 2:32:48000:float --json");
  EXPECT_EQ(random.status, 0) << random.err;
  EXPECT_NE(random.err.find(": " + std::to_string(notFinite) + " samples are not finite numbers"), std::string::npos)
    << notFinite << " expected: " << random.err;
  EXPECT_EQ(random.out.find("null"), std::string::npos) << random.out;
}

// A file cut short: the frames it holds are measured, with a warning; the partial frame at the
// cut is left out.
TEST_F(AuHostFile, DataPastTheEndIsMeasuredUpToTheEnd)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const size_t data = whole.find("data") + 8;
  constexpr size_t kHeld = 12000;  // frames of two bytes
  const std::string cut = Path("cut.wav");
  plugin_test::WriteFile(cut, whole.substr(0, data + 2 * kHeld + 1));
  std::string held = whole.substr(0, data + 2 * kHeld);
  const uint32_t dataSize = 2 * kHeld, riffSize = uint32_t(held.size() - 8);
  std::memcpy(&held[4], &riffSize, 4);
  std::memcpy(&held[data - 4], &dataSize, 4);
  plugin_test::WriteFile(Path("held.wav"), held);

  const Measurement reference = Measure(Quoted(Path("held.wav")));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement measured = Measure(Quoted(cut));
  EXPECT_EQ(measured.status, 0);
  EXPECT_EQ(measured.out, reference.out);
  EXPECT_EQ(measured.err, "au-host: warning: " + cut +
                            ": its audio data runs past the end of the file; measuring the 12000 frames it holds\n");
  const Measurement piped = Measure("-", "cat " + Quoted(cut) + " | ");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, reference.out);
  EXPECT_EQ(piped.err,
            "au-host: warning: standard input: its audio data runs past the end of the file; measuring "
            "the 12000 frames it holds\n");
}

// A file cut within its first frames: one frame held is measured and told in the singular; none
// held fails with the cut named, not as a file that holds no audio.
TEST_F(AuHostFile, AFileCutAtItsFirstFramesSaysSo)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const size_t data = whole.find("data") + 8;
  const std::string cut = Path("cut.wav");
  const struct
  {
    size_t frames;  // of two bytes
    int status;
    std::string err;
  } cases[] = {
    {1, 0,
     "au-host: warning: " + cut + ": its audio data runs past the end of the file; measuring the 1 frame it holds\n"},
    {0, 1,
     "au-host: cannot read " + cut +
       ": its audio data runs past the end of the file, which ends before its first frame\n"},
  };
  for (const auto& c : cases)
  {
    plugin_test::WriteFile(cut, whole.substr(0, data + 2 * c.frames));
    const Measurement run = Measure(Quoted(cut));
    EXPECT_EQ(run.status, c.status) << c.frames;
    EXPECT_EQ(run.err, c.err) << c.frames;
  }
}

// Without an editor (plugin.ini's HasUI=0), --csv and --log, which its export buttons make, fail
// in one line that says so, and write nothing.
TEST_F(AuHostFile, ExportsWithoutAnEditorSayWhyTheyFail)
{
  const std::string data = Path(".local/share/Vantorelix");
  std::filesystem::create_directories(data);
  plugin_test::WriteFile(data + "/plugin.ini", "HasUI=0\n");
  const Measurement run = Measure(Quoted(ToneFile("tone.wav", 0.0, 0.2)) + " --csv " + Quoted(Path("a.csv")),
                                  "VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "au-host: --csv and --log are made with the editor's export buttons: the plug-in offers no editor\n");
  EXPECT_FALSE(std::filesystem::exists(Path("a.csv")));
  std::filesystem::remove_all(Path(".local"));
}

// A standard stream closed when au-host starts lends its number to no file of the run: the warning
// meant for a closed stderr stays out of the audio written, and a report meant for a closed stdout
// fails the run rather than going into a file.
TEST_F(AuHostFile, AClosedStandardStreamLendsItsNumberToNoFile)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const std::string cut = Path("cut.wav");
  plugin_test::WriteFile(cut, whole.substr(0, whole.size() / 2 + 1));  // warned of as cut short
  const Measurement open = Measure(Quoted(cut) + " --out " + Quoted(Path("open.wav")));
  ASSERT_EQ(open.status, 0) << open.err;
  ASSERT_NE(open.err, "");

  const auto closed = Shell("HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + Quoted(cut) + " --out " +
                            Quoted(Path("closed.wav")) + " 2>&- <&-");
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.out, open.out);
  EXPECT_EQ(plugin_test::ReadFile(Path("closed.wav")), plugin_test::ReadFile(Path("open.wav")));

  const auto report = Shell("{ HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + Quoted(cut) + " --out " +
                            Quoted(Path("report.wav")) + " >&- 2>/dev/null; echo $?; }");
  EXPECT_EQ(report.out, "1\n");
  EXPECT_FALSE(std::filesystem::exists(Path("report.wav")));
}

// An AIFF whose header counts more frames than its whole sound chunk holds is measured to the
// chunk's end, from the file and through a pipe alike, with a warning that gives both counts.
TEST_F(AuHostFile, AnAiffCountingMoreFramesThanItsSoundChunkHoldsIsWarnedOf)
{
  constexpr uint32_t kHeld = 4800;
  for (const uint32_t counted : {kHeld, 10 * kHeld})
  {
    std::string aiff;
    const auto be = [&aiff](uint32_t value, int bytes) {
      for (int i = bytes - 1; i >= 0; --i)
        aiff += char(value >> (8 * i));
    };
    aiff += "FORM";
    be(4 + 26 + 16 + 2 * kHeld, 4);
    aiff += "AIFFCOMM";
    be(18, 4);
    be(1, 2);
    be(counted, 4);
    be(16, 2);
    aiff += std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);  // 48 kHz
    aiff += "SSND";
    be(8 + 2 * kHeld, 4);
    aiff += std::string(8 + 2 * kHeld, '\0');
    const std::string file = Path("counted.aiff");
    plugin_test::WriteFile(file, aiff);
    const std::string warning = counted == kHeld ? ""
                                                 : ": its header counts 48000 frames, where its sound chunk holds "
                                                   "4800, which are measured\n";
    const Measurement named = Measure(Quoted(file));
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, warning.empty() ? "" : "au-host: warning: " + file + warning);
    const Measurement piped = Measure("-", "cat " + Quoted(file) + " | ");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.err, warning.empty() ? "" : "au-host: warning: standard input" + warning);
  }
}

// The measured values are read back whatever the user's "WriteAutomationData", and the state
// saved keeps the setting the user made.
TEST_F(AuHostFile, OutputsAreReadWithoutChangingWriteAutomationData)
{
  const std::string wav = Quoted(ToneFile("tone.wav", 0.0, 1.0));
  const struct
  {
    const char* set;
    const char* saved;
  } cases[] = {
    {"", "0.000000"}, {"--set WriteAutomationData=Off", "0.000000"}, {"--set WriteAutomationData=On", "1.000000"}};
  std::string report;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.set);
    const Measurement run = Measure(wav + " " + c.set + " --state-out " + Quoted(Path("state.plist")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(ReportValues(run.out)["OUT:IL"], -20.0);  // a tone at -6 dBFS, measured
    if (!report.empty())
    {
      EXPECT_EQ(run.out, report);
    }
    report = run.out;
    EXPECT_NE(StateChunkText(Path("state.plist"))
                .find(std::string("<Param name=\"WriteAutomationData\" val=\"") + c.saved + "\" />"),
              std::string::npos);
  }
}

// A file whose channels "Channel Config" does not all measure gets one line on stderr that says
// which it measures, and those it measures as silence for want of them in the file ("Right" on a
// mono file), and names the setting that takes them all. A setting that only reaches past the
// file's channels measures all of them, and says nothing.
TEST_F(AuHostFile, ChannelsBeyondTheConfigurationAreNamed)
{
  const std::string six = Quoted(product_test::WriteTone(Path("six.wav"), 0.2, 6));
  const std::string two = Quoted(product_test::WriteTone(Path("two.wav"), 0.2, 2));
  const std::string one = Quoted(product_test::WriteTone(Path("one.wav"), 0.2, 1));
  const struct
  {
    std::string arguments, err;
  } cases[] = {
    {six, "au-host: warning: " + Path("six.wav") +
            " has 6 channels but \"Channel Config\" (Stereo) measures 2; --set \"Channel Config=5.1/6.0 Ch\" "
            "measures them all; \"Channel Routing\" (2.0 Stereo) names the LFE and the surrounds, which \"WFilter "
            "Mode\" weights\n"},
    {six + " --set \"Channel Config=Left\"",
     "au-host: warning: " + Path("six.wav") +
       " has 6 channels but \"Channel Config\" (Left) measures 1; --set \"Channel Config=5.1/6.0 Ch\" measures "
       "them all; \"Channel Routing\" (2.0 Stereo) names the LFE and the surrounds, which \"WFilter Mode\" "
       "weights\n"},
    {six + " --set \"Channel Config=5.1/6.0 Ch\"", ""},
    {six + " --set \"Channel Config=9.1/10.0 Ch\"", ""},
    {two, ""},
    {two + " --set \"Channel Config=Right\"",
     "au-host: warning: " + Path("two.wav") +
       " has 2 channels but \"Channel Config\" (Right) measures 1 (channel 2); --set \"Channel Config=Stereo\" "
       "measures them all\n"},
    {one + " --set \"Channel Config=Right\"",
     "au-host: warning: " + Path("one.wav") +
       " has 1 channel but \"Channel Config\" (Right) measures channel 2, which it does not have, as silence; "
       "--set \"Channel Config=Left\" measures it\n"},
    {one, ""},
    {one + " --set \"Channel Config=Left\"", ""},
  };
  for (const auto& c : cases)
  {
    const Measurement run = Measure(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
}

// The routing, not "Channel Config", names the LFE and the surrounds, which the weighting leaves
// out and counts up: of a file whose channel mask puts them in the order of a "Channel Routing",
// the line names that routing beside "Channel Config", unless it is set already. With every channel
// measured, a line of its own names the routing where the weighting treats those channels apart
// (unweighted, Leq(A)+3 and a custom filter weight all channels alike). Following the line
// measures 5.1 audio as such: L, R, C and the surrounds at -30 dBFS, the LFE at -10, which
// "Channel Config" alone measured at full weight (-16.1 in place of -25.3).
TEST_F(AuHostFile, ASurroundFileIsToldTheRoutingItsChannelMaskGives)
{
  constexpr uint32_t kRate = 48000, kFrames = kRate;
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, kFrames, 6, 32, kRate, 0x3F), 0);  // L R C LFE Ls Rs
  for (uint32_t c = 0; c < 6; ++c)
    for (uint32_t n = 0; n < kFrames; ++n)
      buffer.samples[size_t(c) * kFrames + n] = c == 3 ? float(0.316228 * std::sin(2.0 * M_PI * 60.0 * n / kRate))
                                                       : float(0.0316228 * std::sin(2.0 * M_PI * 1000.0 * n / kRate));
  const std::string file = Path("five-one.wav");
  ASSERT_EQ(audioFileWriteWav(&buffer, file.c_str()), 0);
  audioFileFree(&buffer);

  const std::string config = "--set \"Channel Config=5.1/6.0 Ch\"", routing = " --set \"Channel Routing=5.1 ITU\"";
  const std::string warning = "au-host: warning: " + file +
                              " has 6 channels but \"Channel Config\" (Stereo) measures 2; ";
  const std::string routingLine = "au-host: warning: " + file +
                                  ": \"Channel Routing\" is 2.0 Stereo, where its channel mask gives 5.1 ITU, "
                                  "which \"WFilter Mode\" weights each channel after, as front, surround or LFE; "
                                  "--set \"Channel Routing=5.1 ITU\"\n";
  const struct
  {
    std::string settings, err;
  } cases[] = {
    {"", warning + config + routing + " measures them all\n"},
    {routing, warning + config + " measures them all\n"},
    {" " + config + " --set \"WFilter Mode=Leq(K)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(M)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(C)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(K)\"" + routing, ""},
    {" " + config, ""},
    {" " + config + " --set \"WFilter Mode=Leq(A)+3\"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Measure(Quoted(file) + c.settings).err, c.err) << c.settings;
  const Measurement followed = Measure(Quoted(file) + " --set \"WFilter Mode=Leq(K)\" " + config + routing + " --json");
  EXPECT_EQ(followed.err, "");
  EXPECT_NEAR(ReportValues(followed.out)["OUT:ML"], -25.3, 0.15);
}

// The editor's own settings, which the plug-in does not take from a host, are set with a warning
// that says so, and the saved state keeps them; the run goes on with the plug-in's own.
TEST_F(AuHostFile, SettingTheEditorsOwnSettingsIsWarnedOf)
{
  const std::pair<std::string, const char*> cases[] = {
    {"Online Update Check=Off", "0.000000"}, {"Toggle Tooltips=off", "0.000000"}, {"GUI Width=1000", "1000.000000"}};
  for (const auto& [setting, saved] : cases)
  {
    const std::string name = setting.substr(0, setting.find('='));
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set " + Quoted(setting) + " --state-out " +
                                    Quoted(Path("state.plist")));
    EXPECT_EQ(run.status, 0) << setting;
    EXPECT_EQ(run.err, "au-host: warning: \"" + name +
                         "\" is the editor's own setting, which the plug-in does not take from a host: this run goes "
                         "on without it, and only --state-out keeps it\n");
    EXPECT_NE(StateChunkText(Path("state.plist")).find("<Param name=\"" + name + "\" val=\"" + saved + "\" />"),
              std::string::npos)
      << setting;
  }
  EXPECT_EQ(Measure(Quoted(SAMPLE_WAV) + " --set \"GUI Layout=Compact\"").err, "");
}

// The gain matches set "PreGain" from what has been measured, and a setting is made before the file
// plays: switched on by --set, one has nothing to match, which a warning says; the run goes on.
TEST_F(AuHostFile, AGainMatchSetBeforeTheFileIsWarnedOf)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 0.2));
  const auto warning = [](const char* name) {
    return "au-host: warning: \"" + std::string(name) +
           "\" has no measurement to match before the file is played, and leaves \"PreGain\" as it is\n";
  };
  const std::pair<std::string, std::string> cases[] = {
    {"--set \"Match IL=On\"", warning("Match IL")},
    {"--set \"Match SL=1\"", warning("Match SL")},
    {"--set \"Match ML=On\" --set PreGain=-3", warning("Match ML")},
    {"--set \"Match IL=Off\"", ""},
  };
  for (const auto& [settings, err] : cases)
  {
    const Measurement run = Measure(tone + " " + settings);
    EXPECT_EQ(run.status, 0) << settings;
    EXPECT_EQ(run.err, err) << settings;
  }
}

// The editor's factory presets are read in its preset menu, found by its tooltip. Where that menu
// cannot be reached (no editor, tooltips switched off or the compact layout taken by the default
// preset) a preset of it is not called unknown: the run says why it could not be looked up, and
// list-presets lists the host's alone, with a line that says why the rest are missing.
// (list-presets, which leaves the unit uninitialised, still finds the menu with the default
// preset's tooltips off.)
TEST_F(AuHostFile, AFactoryPresetOutOfReachSaysWhy)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 0.2));
  const std::string data = Path(".local/share/Vantorelix");
  plugin_test::PresetDoc tooltipsOff;
  tooltipsOff.params = "<Param name=\"Toggle Tooltips\" val=\"0\" />";
  plugin_test::PresetDoc compact;
  compact.presetOpen = "<Preset name=\"Init\">";
  compact.params = "<Param name=\"GUI Layout\" val=\"0\" />";
  const struct
  {
    const char* name;
    const char* file;  // in the data folder, or none
    std::string text;
    std::string reason;  // empty where the menu is reached
    bool listing;        // whether list-presets is looked at
  } cases[] = {
    {"menu reached", nullptr, "", "", true},
    {"no editor", "plugin.ini", "HasUI=0\n", "the plug-in offers no editor", true},
    {"tooltips off", "AU/default.zvp", tooltipsOff.Text(),
     "the editor shows no preset menu (are its tooltips switched off?)", false},
    {"compact layout", "AU/default.zvp", compact.Text(), "the editor's compact layout shows no preset menu", true},
  };
  const std::string offline = "VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 ";
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path(".local"));
    std::filesystem::create_directories(data + "/AU");
    if (c.file)
      plugin_test::WriteFile(data + "/" + c.file, c.text);
    const Measurement run = Measure(tone + " --preset Podcast", offline);
    EXPECT_EQ(run.status, c.reason.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.reason.empty() ? ""
                                        : "au-host: preset \"Podcast\" is not among the host's presets, and the "
                                          "editor's factory presets cannot be looked up: " +
                                            c.reason + "\n");
    if (!c.listing)
      continue;
    const auto listed = Shell(offline + "HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " list-presets 2>" +
                              Quoted(Path("stderr.txt")));
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.substr(0, 8), "0: Init\n");
    EXPECT_EQ(listed.out.find("Factory/Podcast\n") != std::string::npos, c.reason.empty()) << listed.out;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")),
              c.reason.empty() ? "" : "au-host: note: the editor's factory presets are not listed: " + c.reason + "\n");
  }
}

// A value out of range is refused with the parameter's bounds written exactly, in as few digits
// as name them; a text that is none of a parameter's names with what the parameter takes: its
// names, and its range where it takes numbers too.
TEST_F(AuHostFile, ARefusedValueNamesWhatTheParameterTakes)
{
  const std::pair<const char*, const char*> cases[] = {
    {"LMC1=16777216", "au-host: value 16777216 of \"LMC1\" is out of range (0 to 16777215)\n"},
    {"GUI Scale=0.4", "au-host: value 0.4 of \"GUI Scale\" is out of range (0.5 to 3)\n"},
    {"IL Min Period=zzz", "au-host: \"zzz\" is not a value of \"IL Min Period\" (a number from 0 to 60, or Instant)\n"},
    {"IL Min Mode=zzz", "au-host: \"zzz\" is not a value of \"IL Min Mode\" (Off, On, Auto)\n"},
  };
  for (const auto& [assignment, err] : cases)
  {
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set " + Quoted(assignment));
    EXPECT_EQ(run.status, 1) << assignment;
    EXPECT_EQ(run.err, err) << assignment;
  }
}

// Standard input a slow writer keeps open: Ctrl-C, a request to end or a hang-up (the terminal
// closed) while the run waits for the rest ends the input there, and the run reports what arrived
// instead of dying with it.
TEST_F(AuHostFile, CtrlCOrARequestToEndWhileStandardInputIsAwaitedReportsWhatArrived)
{
  // The header announces ten seconds; two arrive, and the writer keeps the pipe open.
  const std::string whole = plugin_test::ReadFile(ToneFile("tone.wav", 0.0, 10.0));
  plugin_test::WriteFile(Path("part.wav"), whole.substr(0, whole.size() / 5));
  for (const char* signal : {"INT", "TERM", "HUP"})
  {
    std::remove(Path("in.fifo").c_str());
    // Signalled once it waits in a read of its input (system call 0 on descriptor 0), or after ten
    // seconds; then the input ends, so that a run that let the signal pass by does not wait forever.
    const std::string script = "cd " + Quoted(folder) + " && mkfifo in.fifo && { HOME=" + Quoted(folder) + " " +
                               Quoted(AU_HOST) +
                               " measure - <in.fifo 2>stderr.txt & pid=$!; exec 3>in.fifo; cat part.wav >&3; n=0; "
                               "until grep -qs '^0 0x0 ' /proc/$pid/syscall || [ $n -ge 500 ]; do n=$((n + 1)); "
                               "sleep 0.02; done; kill -" +
                               signal + " $pid; exec 3>&-; wait $pid; }";
    const auto run = Shell(script);
    EXPECT_EQ(run.status, 0) << signal;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "") << signal;
    EXPECT_NE(run.out.find("OUT:IL: "), std::string::npos) << signal;
  }
}

// Everything that arrived before Ctrl-C or a request to end is measured, at every block size: the
// report and the processed audio are those of a file of just that audio. What arrives comes in
// stretches of many blocks, and the rest of the last one must not be dropped.
TEST_F(AuHostFile, AllThatArrivedBeforeASignalIsMeasuredAtEveryBlockSize)
{
  constexpr uint32_t kFrames = 6 * 16384 + 10000;  // the last stretch read holds several blocks
  const std::string whole = plugin_test::ReadFile(ToneFile("tone.wav", 0.0, 10.0));
  const size_t data = whole.find("data");
  ASSERT_NE(data, std::string::npos);
  plugin_test::WriteFile(Path("part.wav"), whole.substr(0, data + 8 + kFrames * sizeof(float)));
  const std::string arrived = ToneFile("arrived.wav", 0.0, kFrames / 48000.0);
  const Measurement reference = Measure(Quoted(arrived) + " --out " + Quoted(Path("reference.wav")));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const struct
  {
    const char* block;
    const char* signal;
  } cases[] = {{"64", "INT"}, {"4096", "TERM"}, {"64", "TERM"}, {"4096", "INT"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("--block ") + c.block + ", SIG" + c.signal);
    std::remove(Path("in.fifo").c_str());
    std::remove(Path("out.wav").c_str());
    // Signalled once it waits in a read of its input (system call 0 on descriptor 0), when all
    // that was written has been read, or after ten seconds.
    const auto run = Shell("cd " + Quoted(folder) + " && mkfifo in.fifo && { HOME=" + Quoted(folder) + " " +
                           Quoted(AU_HOST) + " measure - --block " + c.block +
                           " --out out.wav <in.fifo 2>stderr.txt & pid=$!; exec 3>in.fifo; cat part.wav >&3; n=0; "
                           "until grep -qs '^0 0x0 ' /proc/$pid/syscall || [ $n -ge 500 ]; do n=$((n + 1)); "
                           "sleep 0.02; done; kill -" +
                           c.signal + " $pid; exec 3>&-; wait $pid; }");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "");
    EXPECT_EQ(run.out, reference.out);
    EXPECT_TRUE(plugin_test::ReadFile(Path("out.wav")) == plugin_test::ReadFile(Path("reference.wav")));
  }
}

// A signal while the header is still on its way ends the run with what happened, not as a read
// the system failed.
TEST_F(AuHostFile, ASignalBeforeTheHeaderHasArrivedSaysSo)
{
  plugin_test::WriteFile(Path("part.wav"), plugin_test::ReadFile(SAMPLE_WAV).substr(0, 20));
  for (const char* signal : {"INT", "TERM", "HUP"})
  {
    SCOPED_TRACE(signal);
    // Signalled once it waits in a read of its input (system call 0 on descriptor 0).
    const Measurement run = Signalled("- <in.fifo", signal, "grep -qs '^0 0x0 ' /proc/$pid/syscall",
                                      "exec 3>in.fifo; cat part.wav >&3; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "au-host: cannot read standard input: it was interrupted before its header had arrived\n");
  }
}

// A FIFO given by name is a file given by name: a signal while the run waits for a writer to open
// it ends the run as interrupted, not as a file that cannot be opened.
TEST_F(AuHostFile, ASignalWhileAFifoGivenByNameAwaitsItsWriterIsAnInterruption)
{
  for (const char* signal : {"INT", "TERM", "HUP"})
  {
    SCOPED_TRACE(signal);
    // Signalled once it waits in the FIFO's open.
    const Measurement run = Signalled("in.fifo", signal, "grep -qs -e wait_for_partner -e fifo_open /proc/$pid/wchan");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "au-host: interrupted\n");
  }
}

// Ctrl-C, a request to end or a hang-up while a file given by name renders ends the run as a
// failure, which leaves no file behind: neither the output nor a file staged for it, and an
// earlier table keeps its bytes. The run is stopped once its output has taken its first blocks and
// signalled while stopped, so that the signal lands in the render however fast the machine.
TEST_F(AuHostFile, CtrlCOrARequestToEndDuringANamedFileFailsAndLeavesNoFile)
{
  ToneFile("long.wav", 0.0, 120.0, 0.0, 16);
  plugin_test::WriteFile(Path("a.csv"), "an earlier run's table\n");
  std::filesystem::create_directory(Path("home"));
  const std::map<std::string, std::string> before = FolderContents(folder);
  for (const char* signal : {"INT", "TERM", "HUP"})
  {
    const auto run = Shell("cd " + Quoted(folder) + " && { HOME=" + Quoted(Path("home")) + " " + Quoted(AU_HOST) +
                           " measure long.wav --out out.wav --csv a.csv --state-out s.plist 2>stderr.txt & pid=$!; " +
                           UntilItsOutputHolds(1) + "kill -STOP $pid; kill -" + signal +
                           " $pid; kill -CONT $pid; wait $pid; }");
    EXPECT_EQ(run.status, 1) << signal;
    EXPECT_EQ(run.out, "") << signal;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "au-host: interrupted\n") << signal;
    EXPECT_TRUE(FolderContents(folder) == before) << signal;
  }
}

// A second signal while a file given by name renders ends au-host as that signal does, without
// the message of a run that ended on its own, and still leaves no file behind: the output, grown
// block by block, goes with the files staged beside the others. Both signals
// come while the run is stopped, so that the second lands before the run can answer the first.
TEST_F(AuHostFile, ASecondSignalDuringANamedFileEndsAuHostAndLeavesNoFile)
{
  ToneFile("long.wav", 0.0, 120.0, 0.0, 16);
  plugin_test::WriteFile(Path("a.csv"), "an earlier run's table\n");
  std::filesystem::create_directory(Path("home"));
  const std::map<std::string, std::string> before = FolderContents(folder);
  const struct
  {
    const char *first, *second;
    int statuses[2];  // the shell's for an end by either
  } cases[] = {{"INT", "TERM", {128 + SIGINT, 128 + SIGTERM}}, {"HUP", "INT", {128 + SIGHUP, 128 + SIGINT}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.first) + ", then " + c.second);
    const auto run = Shell("cd " + Quoted(folder) + " && { HOME=" + Quoted(Path("home")) + " " + Quoted(AU_HOST) +
                           " measure long.wav --out out.wav --csv a.csv --state-out s.plist 2>stderr.txt & pid=$!; " +
                           UntilItsOutputHolds(1) + "kill -STOP $pid; kill -" + std::string(c.first) + " $pid; kill -" +
                           c.second + " $pid; kill -CONT $pid; wait $pid; }");
    EXPECT_TRUE(run.status == c.statuses[0] || run.status == c.statuses[1]) << run.status;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "");
    EXPECT_TRUE(FolderContents(folder) == before);
  }
}

// A run ended where it stands by SIGKILL (the out-of-memory killer, a crash, kill -9), which no
// program can answer, leaves no file that was not there before, and the earlier ones as they were:
// the files it stages have no name until the run has succeeded. Ten minutes of audio, killed as
// its output is staged, as the render starts, halfway through, and as the last of its samples are
// written (as floats, four bytes each, before the file is brought to 16 bits).
TEST_F(AuHostFile, ARunKilledAnywhereLeavesNoFileBehind)
{
  constexpr uint64_t kSamples = 600 * 48000;
  ToneFile("long.wav", 0.0, 600.0, 0.0, 16);
  plugin_test::WriteFile(Path("s.plist"), "an earlier run's state\n");
  std::filesystem::create_directory(Path("home"));
  const std::map<std::string, std::string> before = FolderContents(folder);
  for (const uint64_t bytes : {uint64_t{0}, uint64_t{1}, kSamples * 2, kSamples * 4, kSamples * 4 + 44})
  {
    SCOPED_TRACE(bytes);
    const auto run = Shell("cd " + Quoted(folder) + " && { HOME=" + Quoted(Path("home")) + " " + Quoted(AU_HOST) +
                           " measure long.wav --out out.wav --state-out s.plist >/dev/null 2>stderr.txt & pid=$!; " +
                           UntilItsOutputHolds(bytes) + "kill -KILL $pid; wait $pid; }");
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_TRUE(FolderContents(folder) == before);
  }
}

// Every file a run writes, and the export the plug-in writes for it, is on the disk before it takes
// its name, and its name after: each is flushed (fsync) before it is linked or renamed into place,
// and its folder after, so that a power loss right after the run leaves the file whole. A new
// file is linked at its free name; one that replaces an earlier file is linked beside it and
// renamed over it. Seen in the calls the run makes to the system.
TEST_F(AuHostFile, EveryFileIsOnTheDiskBeforeItTakesItsName)
{
  plugin_test::WriteFile(Path("s.plist"), "an earlier run's state\n");
  // The leak check of a sanitized build cannot run under a tracer: it is left out of this run.
  const auto run = Shell("cd " + Quoted(folder) + " && HOME=" + Quoted(folder) +
                         " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o trace.txt -e "
                         "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2 " +
                         Quoted(AU_HOST) + " measure " + Quoted(SAMPLE_WAV) +
                         " --out out.wav --state-out s.plist --csv a.csv >/dev/null 2>stderr.txt");
  ASSERT_EQ(run.status, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  // The calls that succeeded, each as a word: F for a flush, L or R and the name it gave (a
  // staged one as ".vantorelix-") for a link or a rename.
  std::string calls;
  std::istringstream trace(plugin_test::ReadFile(Path("trace.txt")));
  for (std::string line; std::getline(trace, line);)
  {
    const size_t call = line.find_first_not_of("0123456789 ");
    if (call == std::string::npos || line.compare(line.size() - 4, 4, " = 0") != 0)
      continue;
    if (line.compare(call, 5, "fsync") == 0 || line.compare(call, 9, "fdatasync") == 0)
    {
      calls += "F ";
      continue;
    }
    const size_t end = line.rfind('"');
    const size_t start = line.rfind('/', end);
    std::string name = line.substr(start + 1, end - start - 1);
    if (name.rfind(".vantorelix-", 0) == 0)
      name = ".vantorelix-";
    calls += (line.compare(call, 4, "link") == 0 ? "L:" : "R:") + name + " ";
  }
  for (const char* placed : {"F L:out.wav F", "F L:.vantorelix- R:s.plist F", "F L:a.csv F",
                             "F L:.vantorelix- R:.vantorelix- F"})  // the plug-in's export, by name
    EXPECT_NE(calls.find(placed), std::string::npos) << placed << " in " << calls;
  EXPECT_EQ(plugin_test::ReadFile(Path("s.plist")).rfind("<?xml", 0), 0u);
}

// A report whose reader has gone (au-host measure ... | head, the reader done first) is a write
// that failed, not the end of au-host where it stands: the run says so in one line and leaves no
// file behind, neither its outputs nor what it staged for them. au-host starts once the reader has
// closed its end of the pipe.
TEST_F(AuHostFile, AReportWhoseReaderHasGoneFailsAndLeavesNoFile)
{
  ToneFile("tone.wav", 0.0, 1.0);
  std::filesystem::create_directory(Path("home"));  // the plug-in's data folder and the run's notes
  const std::map<std::string, std::string> before = FolderContents(folder);
  const std::string readerGone = "n=0; until [ -e home/closed ] || [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.02; done";
  const std::string measure = "HOME=" + Quoted(Path("home")) + " " + Quoted(AU_HOST) +
                              " measure tone.wav --out out.wav --state-out s.plist 2>stderr.txt; echo $? >home/status";
  Shell("cd " + Quoted(folder) + " && { " + readerGone + "; " + measure + "; } | { exec 0<&-; : >home/closed; }");
  EXPECT_EQ(plugin_test::ReadFile(Path("home/status")), "1\n");
  EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "au-host: cannot write to standard output\n");
  EXPECT_TRUE(FolderContents(folder) == before);
}

// A run that fails takes away the exports it made, and only those: a file named for an export it
// never reached stays as it was.
TEST_F(AuHostFile, AFailedRunLeavesNoExportBehind)
{
  const std::string csv = Path("a.csv"), log = Path("a.log"), kept = Path("kept.log");
  const struct
  {
    std::string arguments, err;
    std::vector<std::string> gone;
  } cases[] = {
    {" --csv " + Quoted(csv) + " --log /nonexistent/a.log",
     "au-host: cannot write /nonexistent/a.log: creating it failed (No such file or directory)\n",
     {csv}},
    {" --csv " + Quoted(csv) + " --log " + Quoted(log) + " --state-out /nonexistent/s.plist",
     "au-host: cannot write /nonexistent/s.plist: creating it failed (No such file or directory)\n",
     {csv, log}},
    {" --csv /nonexistent/a.csv --log " + Quoted(kept),
     "au-host: cannot write /nonexistent/a.csv: creating it failed (No such file or directory)\n",
     {}},
  };
  for (const auto& c : cases)
  {
    plugin_test::WriteFile(kept, "an earlier run's log\n");
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
    for (const std::string& file : c.gone)
      EXPECT_FALSE(std::filesystem::exists(file)) << c.arguments << ": " << file;
    EXPECT_EQ(plugin_test::ReadFile(kept), "an earlier run's log\n") << c.arguments;
  }
}

// A run that fails, however late, leaves every path it was given as it was: the input that --out
// names, and an earlier table, log and state, keep their bytes, and a free name stays free. A
// picture run's click on the CSV button is no exception.
TEST_F(AuHostFile, AFailedRunLeavesEveryPathAsItWas)
{
  const std::string in = ToneFile("in.wav", 0.2, 1.0, 0.0, 16);
  plugin_test::WriteFile(Path("a.csv"), "an earlier run's table\n");
  plugin_test::WriteFile(Path("a.log"), "an earlier run's log\n");
  plugin_test::WriteFile(Path("s.plist"), "an earlier run's state\n");
  const std::string home = Path("home");  // the plug-in's data folder goes there, out of the way
  std::filesystem::create_directory(home);
  const std::string over = " --out " + Quoted(in) + " --csv " + Quoted(Path("a.csv"));
  const struct
  {
    std::string command, arguments, err;
  } cases[] = {
    {"measure", over + " --log " + Quoted(Path("a.log")) + " --state-out /nonexistent/s.plist",
     "au-host: cannot write /nonexistent/s.plist: creating it failed (No such file or directory)\n"},
    {"measure", over + " --log /nonexistent/a.log --state-out " + Quoted(Path("s.plist")),
     "au-host: cannot write /nonexistent/a.log: creating it failed (No such file or directory)\n"},
    {"measure",
     " --out " + Quoted(Path("free.wav")) + " --csv " + Quoted(Path("free.csv")) + " --state-out " +
       Quoted(Path("free.plist")) + " --log /nonexistent/a.log",
     "au-host: cannot write /nonexistent/a.log: creating it failed (No such file or directory)\n"},
    {"editor", over + " --png " + Quoted(Path("free.png")) + " --click 499,26 --state-out /nonexistent/s.plist",
     "au-host: cannot write /nonexistent/s.plist: creating it failed (No such file or directory)\n"},
  };
  const std::map<std::string, std::string> before = FolderContents(folder);
  for (const auto& c : cases)
  {
    const auto run = Shell("HOME=" + Quoted(home) + " " + Quoted(AU_HOST) + " " + c.command + " " + Quoted(in) +
                           c.arguments + " 2>" + Quoted(Path("stderr.txt")));
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), c.err) << c.arguments;
    EXPECT_TRUE(FolderContents(folder) == before) << c.arguments;
  }
}

// The names taken in a folder (made, or moved to) and freed (removed, or moved away), in the order
// the system reports them, from when it is made on.
class FolderEvents
{
public:
  explicit FolderEvents(const std::string& folder) : mDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
  {
    EXPECT_GE(inotify_add_watch(mDescriptor, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
  }
  ~FolderEvents() { close(mDescriptor); }
  FolderEvents(const FolderEvents&) = delete;
  FolderEvents& operator=(const FolderEvents&) = delete;

  // The names that were freed and then taken again since the last call, in that order.
  std::vector<std::string> TakenAgain()
  {
    std::vector<std::string> again;
    std::set<std::string> freed;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(mDescriptor, buffer, sizeof buffer)) > 0;)
      for (const char* at = buffer; at < buffer + n;)
      {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const std::string name = event->len > 0 ? event->name : "";
        if (event->mask & (IN_CREATE | IN_MOVED_TO))
        {
          if (freed.count(name))
            again.push_back(name);
        }
        else
          freed.insert(name);
        at += sizeof(inotify_event) + event->len;
      }
    return again;
  }

private:
  int mDescriptor;
};

// No name a run makes up beside its outputs is left free for a moment and then used again: in a
// folder others may write to, someone else's link could take it meanwhile, to be written through
// (as the plug-in writes the file its save dialog is given) or moved over the user's file. Each
// such name is taken once and freed once: the staged file keeps its name from when it is made until
// it is moved into place, and what is written over it is renamed onto it.
TEST_F(AuHostFile, NoNameARunMakesUpIsFreedAndTakenAgain)
{
  ToneFile("in.wav", 0.0, 1.0);
  std::filesystem::create_directory(Path("home"));
  plugin_test::WriteFile(Path("a.csv"), "an earlier run's table\n");
  const struct
  {
    const char* command;
    const char* arguments;
  } cases[] = {
    {"measure", "--out out.wav --state-out s.plist --csv a.csv --log a.log"},
    {"editor", "--png p.png --click 499,26 --csv a.csv --log a.log"},  // the CSV button clicked twice
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.arguments);
    FolderEvents events(folder);
    const auto run = Shell("cd " + Quoted(folder) + " && HOME=" + Quoted(Path("home")) + " " + Quoted(AU_HOST) + " " +
                           c.command + " in.wav " + c.arguments + " 2>stderr.txt");
    ASSERT_EQ(run.status, 0) << plugin_test::ReadFile(Path("stderr.txt"));
    EXPECT_EQ(events.TakenAgain(), std::vector<std::string>());
  }
  EXPECT_EQ(plugin_test::Lines(plugin_test::ReadFile(Path("a.csv"))).size(), 11u);
}

// A file the disk does not take whole (a full disk; a limit on the size of the files written
// stands in for it) fails the run with the system's reason, and leaves the earlier file at its path
// with its bytes and nothing staged beside it. The picture, whose encoder would report success
// whatever became of the bytes it wrote, and the state, which the run encodes as it writes, are no
// exception. The signal a write past the limit raises, which ends a program that leaves it be,
// ends no run where it stands: the shell that starts au-host may ignore it or not.
TEST_F(AuHostFile, AnOutputTheDiskDoesNotTakeWholeFailsWithTheReasonAndLeavesTheEarlierFile)
{
  ToneFile("in.wav", 0.0, 0.5);
  std::filesystem::create_directory(Path("home"));
  const struct
  {
    const char* command;
    const char* option;
    const char* file;
  } cases[] = {
    {"editor", "--png", "p.png"},           // some 50 KB
    {"measure", "--state-out", "s.plist"},  // some 15 KB
    {"measure", "--out", "o.wav"},          // some 50 KB
  };
  for (const char* signal : {"trap '' XFSZ && ", ""})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(signal) + c.option);
      plugin_test::WriteFile(Path(c.file), "an earlier run's file\n");
      const std::map<std::string, std::string> before = FolderContents(folder);
      const auto run = Shell("cd " + Quoted(folder) + " && " + signal + "ulimit -f 4 && HOME=" + Quoted(Path("home")) +
                             " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 " + Quoted(AU_HOST) + " " + c.command +
                             " in.wav " + c.option + " " + c.file + " 2>stderr.txt");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")), "au-host: cannot write " + std::string(c.file) +
                                                             ": writing it failed (" + std::strerror(EFBIG) + ")\n");
      EXPECT_TRUE(FolderContents(folder) == before);
    }
}

// The plug-in keeps to itself why it could not write an export it was given (a full disk; a limit
// on the size of files stands in for it: the log fits, the table does not). The run fails in one
// line that names what may stand in the way, and leaves the earlier table and nothing staged.
TEST_F(AuHostFile, AnExportThePlugInCouldNotWriteSaysWhatMayStandInTheWay)
{
  std::filesystem::create_directory(Path("home"));
  plugin_test::WriteFile(Path("a.csv"), "an earlier run's table\n");
  const std::map<std::string, std::string> before = FolderContents(folder);
  const auto run = Shell("cd " + Quoted(folder) + " && ulimit -f 8 && HOME=" + Quoted(Path("home")) + " " +
                         Quoted(AU_HOST) + " measure " + Quoted(SAMPLE_WAV) + " --log a.log --csv a.csv 2>stderr.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
    plugin_test::ReadFile(Path("stderr.txt")),
    "au-host: cannot write a.csv: the plug-in could not write it (a full disk, a size limit or no permission)\n");
  EXPECT_TRUE(FolderContents(folder) == before);
}

// Every file a run writes is staged before anything is read, as --out's is: one that cannot be
// written fails the run at once, saying why, rather than after the whole render, and the audio
// piped in is left unread (its writer finds the pipe closed, where it would finish with status 0
// had au-host read it all).
TEST_F(AuHostFile, AnOutputThatCannotBeWrittenFailsBeforeAnyAudioIsRead)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 4.0));
  std::filesystem::create_directory(Path("folder.log"));
  const std::string missing = std::string("creating it failed (") + std::strerror(ENOENT) + ")";
  const struct
  {
    const char* option;
    std::string file;
    std::string reason;
  } cases[] = {
    {"--out", Path("none/out.wav"), missing},        {"--csv", Path("none/a.csv"), missing},
    {"--log", Path("none/a.log"), missing},          {"--state-out", Path("none/s.plist"), missing},
    {"--log", Path("folder.log"), "it is a folder"},
  };
  const std::string writer = Path("writer-status.txt");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.option) + " " + c.file);
    const Measurement run = Measure("- " + std::string(c.option) + " " + Quoted(c.file),
                                    "(cat " + tone + "; echo $? >" + Quoted(writer) + ") | ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "au-host: cannot write " + c.file + ": " + c.reason + "\n");
    EXPECT_NE(plugin_test::ReadFile(writer), "0\n");
  }
}

// The exports of the editor's CSV and LOG buttons, made from the command line: the CSV holds a
// row for each of the history's points, ten a second, and the log's statistics are the report's.
TEST_F(AuHostFile, ExportsWriteTheHistoryAndALogThatAgreesWithTheReport)
{
  const std::string csv = Path("sample.csv"), log = Path("sample.log");
  const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --json --csv " + Quoted(csv) + " --log " + Quoted(log));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::istringstream rows(plugin_test::ReadFile(csv));
  std::string header, row, last;
  std::getline(rows, header);
  EXPECT_EQ(header.rfind("Time,IL (dBFS),SL (dBFS),", 0), 0u) << header;
  int points = 0;
  for (; std::getline(rows, row); ++points)
    last = row;
  EXPECT_EQ(points, 100);
  EXPECT_EQ(last.rfind("00:00:09.9,", 0), 0u) << last;

  std::map<std::string, double> report = ReportValues(run.out);
  const std::string logText = plugin_test::ReadFile(log);
  const size_t from = logText.find("--- Statistics"), to = logText.find("--- Alerts");
  ASSERT_LT(from, to) << logText;
  std::map<std::string, double> statistics = ReportValues(logText.substr(from, to - from));
  const std::pair<const char*, const char*> pairs[] = {
    {"Integrated Loudness (IL)", "OUT:IL"},
    {"Max Short Term Loudness (Max SL)", "OUT:SL Max"},
    {"Max Momentary Loudness (Max ML)", "OUT:ML Max"},
    {"Loudness Range (LRA)", "OUT:LRA"},
    {"PLR", "OUT:PLR"},
    {"Peak Max", "OUT:Peak/TP Max"},
  };
  for (const auto& [line, output] : pairs)
  {
    ASSERT_TRUE(statistics.count(line)) << line;
    EXPECT_DOUBLE_EQ(statistics[line], report[output]) << line;
  }
}

// An export is written only to a file: a directory or a device of the file's name fails the run.
TEST_F(AuHostFile, ExportToWhatIsNotAFileFails)
{
  std::filesystem::create_directory(Path("folder.csv"));
  std::filesystem::create_directory(Path("folder.log"));
  std::filesystem::create_symlink("/dev/full", Path("full.csv"));
  const struct
  {
    const char* option;
    const char* file;
    const char* reason;
  } cases[] = {
    {"--csv", "folder.csv", "it is a folder"},
    {"--log", "folder.log", "it is a folder"},
    {"--csv", "full.csv", "it is not a regular file"},
  };
  for (const auto& c : cases)
  {
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + " " + c.option + " " + Quoted(Path(c.file)));
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_EQ(run.err, "au-host: cannot write " + Path(c.file) + ": " + c.reason + "\n") << c.file;
  }
}

// A run replaces only what it could have written over: an output over a file that cannot be
// opened for writing (here a program running, which the tests' user may not write either) fails
// before the run, and the file stays.
TEST_F(AuHostFile, AnOutputOverAFileThatCannotBeWrittenFailsAndLeavesIt)
{
  namespace fs = std::filesystem;
  for (const auto& c : kOutputs)
  {
    const std::string busy = Path(std::string("busy") + c.extension);
    fs::copy_file("/bin/sleep", busy);
    fs::permissions(busy, fs::perms::owner_exec, fs::perm_options::add);
    const std::string before = plugin_test::ReadFile(busy);
    const auto run = Shell(Quoted(busy) + " 30 >/dev/null 2>&1 & busy=$!; sleep 0.2; HOME=" + Quoted(folder) +
                           " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 " + Quoted(AU_HOST) + " " + c.command + " " +
                           Quoted(SAMPLE_WAV) + " " + c.option + " " + Quoted(busy) + " 2>" +
                           Quoted(Path("stderr.txt")) + "; status=$?; kill $busy; exit $status");
    EXPECT_EQ(run.status, 1) << c.option;
    EXPECT_EQ(run.out, "") << c.option;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")),
              "au-host: cannot write " + busy + ": it cannot be opened for writing\n")
      << c.option;
    EXPECT_EQ(plugin_test::ReadFile(busy), before) << c.option;
  }
}

// Every file a run writes takes the place of a regular file or of nothing. A FIFO at its path is
// refused before the run, and stays; a symbolic link to a file has its target replaced, which
// keeps its permissions, and stays a link to it. Its name may be the longest the folder takes: what is staged beside it has a short
// name of its own.
TEST_F(AuHostFile, OutputsReplaceOnlyRegularFilesWriteThroughLinksKeepPermissionsAndTakeTheLongestNames)
{
  namespace fs = std::filesystem;
  const std::string in = ToneFile("in.wav", 0.0, 0.5);
  const auto run = [&](const char* command, const char* option, const std::string& file) {
    const auto shell = Shell("HOME=" + Quoted(Path("home")) + " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 " +
                             Quoted(AU_HOST) + " " + command + " " + Quoted(in) + " " + option + " " + Quoted(file) +
                             " 2>" + Quoted(Path("stderr.txt")));
    return Measurement{shell.status, shell.out, plugin_test::ReadFile(Path("stderr.txt"))};
  };
  for (const auto& c : kOutputs)
  {
    const std::string fifo = Path(std::string("fifo") + c.extension);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Measurement refused = run(c.command, c.option, fifo);
    EXPECT_EQ(refused.status, 1) << c.option;
    EXPECT_EQ(refused.out, "") << c.option;
    EXPECT_EQ(refused.err, "au-host: cannot write " + fifo + ": it is not a regular file\n") << c.option;
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo) << c.option;

    const std::string target = std::string("target") + c.extension, link = Path(std::string("link") + c.extension);
    plugin_test::WriteFile(Path(target), "an earlier run's file\n");
    const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(Path(target), privateFile);
    fs::create_symlink(target, link);
    const Measurement written = run(c.command, c.option, link);
    EXPECT_EQ(written.status, 0) << c.option << ": " << written.err;
    EXPECT_TRUE(fs::is_symlink(link)) << c.option;
    EXPECT_EQ(fs::read_symlink(link), target) << c.option;
    const std::string bytes = plugin_test::ReadFile(Path(target));
    EXPECT_GT(bytes.size(), 100u) << c.option;
    EXPECT_NE(bytes, "an earlier run's file\n") << c.option;
    EXPECT_EQ(fs::status(Path(target)).permissions(), privateFile) << c.option;

    const size_t longest = size_t(pathconf(folder.c_str(), _PC_NAME_MAX));
    const std::string named = Path(std::string(longest - std::strlen(c.extension), 'n') + c.extension);
    const Measurement longName = run(c.command, c.option, named);
    EXPECT_EQ(longName.status, 0) << c.option << ": " << longName.err;
    EXPECT_GT(plugin_test::ReadFile(named).size(), 100u) << c.option;
    fs::remove(named);
  }
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().rfind(".vantorelix-", 0), 0u) << entry.path();
}

}  // namespace
