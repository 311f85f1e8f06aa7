// au-host run as a person runs it: its output, error line and exit status.

#include "host/Measure.h"
#include "host/PluginBundle.h"
#include "reports/AudioFile.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What list-presets says of the test plug-in, which has no editor, whose preset menu would offer
// presets of its own.
constexpr const char* kNoEditor =
  "au-host: note: the editor's factory presets are not listed: the plug-in offers no editor\n";

struct Outcome
{
  std::string out;
  int status;
};

// Runs au-host with the arguments, after the shell text that feeds its input (if any); stderr is
// folded into the output, unless stdout is sent to a file of its own, when the output is stderr
// alone.
Outcome AuHost(const std::string& arguments, const std::string& standardOutput = "", const std::string& input = "")
{
  const std::string redirection = standardOutput.empty() ? " 2>&1" : " 2>&1 >" + standardOutput;
  const vtest::ShellRun run = vtest::Shell(input + AU_HOST + " " + arguments + redirection);
  return {run.out, run.status};
}

TEST(AuHost, InfoThroughBothRoads)
{
  for (const char* road : {"", "--entry"})
  {
    const Outcome run = AuHost(std::string("--plugin " TEST_GAIN_BUNDLE " ") + road + " info");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "Name: Vantorelix Test: TestGain\nVersion: 1.2.3\nChannel configurations: 1-1 2-2 3-3 4-4 5-5 6-6 7-7 "
              "8-8 9-9 10-10\n"
              "Parameters: 4\n");
  }
}

// A folder per test and per process, since builds of several checkouts run the same tests at once,
// with a stereo 16-bit WAV of 1000 frames in it.
class AuHostMeasure : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mFolder = std::filesystem::temp_directory_path() /
              ("au-host-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mFolder);
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    audioFileAllocate(&buffer, 1000, 2, 16, 48000, 0);
    for (uint32_t i = 0; i < 1000; ++i)
    {
      buffer.samples[i] = float(std::sin(i * 0.05) * 0.5);
      buffer.samples[1000 + i] = float(i % 100) / 200.0f;
    }
    ASSERT_EQ(audioFileWriteWav(&buffer, Path("in.wav").c_str()), 0);
    audioFileFree(&buffer);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  std::string Path(const std::string& name) const { return (mFolder / name).string(); }
  std::string Measure(const std::string& arguments) const
  {
    return "--plugin " TEST_GAIN_BUNDLE " measure " + Path("in.wav") + " " + arguments;
  }
  // host::Measure run in this process on in.wav through the test plug-in, with the options given;
  // what it returns. The report it prints is dropped.
  std::string MeasureInProcess(host::MeasureOptions options, const host::MeasureStages& stages = {}) const
  {
    host::PluginBundle bundle;
    if (!bundle.Open(TEST_GAIN_BUNDLE, false))
      return bundle.Error();
    host::Instance instance(bundle.Component());
    if (instance.Status() != noErr)
      return "the plug-in could not be opened";
    options.file = Path("in.wav");
    ::testing::internal::CaptureStdout();
    std::string problem = host::Measure(instance.Unit(), options, stages);
    ::testing::internal::GetCapturedStdout();
    return problem;
  }

  std::filesystem::path mFolder;
};

// Reads a WAV file; empty when it cannot be read.
std::vector<float> Samples(const std::string& path)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  std::vector<float> samples;
  if (audioFileRead(&buffer, path.c_str(), 0, 0, false) == 0)
    samples.assign(buffer.samples, buffer.samples + buffer.frames * buffer.channels);
  audioFileFree(&buffer);
  return samples;
}

std::string Text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(AuHostMeasure, OutGivesTheFileBackWithTheGainApplied)
{
  for (const char* block : {"512", "100", "1000"})
  {
    const char* polarity = block[0] == '5' ? "Polarity=Inverted" : "Polarity=1";  // by text or by number
    const Outcome run = AuHost(
      Measure(std::string("--block ") + block + " --set Gain=-6 --set " + polarity + " --out " + Path("out.wav")));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<float> in = Samples(Path("in.wav"));
    const std::vector<float> out = Samples(Path("out.wav"));
    ASSERT_EQ(out.size(), in.size());
    const float gain = -std::pow(10.0f, -6.0f / 20.0f);
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_NEAR(out[i], in[i] * gain, 1.0f / 32768) << "block " << block << " sample " << i;
  }
}

TEST_F(AuHostMeasure, ReadsHeaderlessPcmItIsToldAbout)
{
  const std::vector<float> in = Samples(Path("in.wav"));
  {
    std::FILE* raw = std::fopen(Path("in.raw").c_str(), "wb");  // the same audio, big-endian 16-bit
    for (size_t i = 0; i < 1000; ++i)
      for (size_t c = 0; c < 2; ++c)
      {
        const auto v = int16_t(std::lround(in[c * 1000 + i] * 32768.0f));
        const unsigned char bytes[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
        std::fwrite(bytes, 1, 2, raw);
      }
    std::fclose(raw);
  }
  const std::string plugin = "--plugin " TEST_GAIN_BUNDLE " measure " + Path("in.raw");
  ASSERT_EQ(AuHost(plugin + " --raw 2:16:48000:be --out " + Path("out.wav")).status, 0);
  const std::vector<float> out = Samples(Path("out.wav"));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out[i], in[i], 1.0f / 32768) << i;
  EXPECT_EQ(AuHost(plugin + " --raw 2:12:48000").status, 2);
  EXPECT_EQ(AuHost(plugin).out, "au-host: cannot read " + Path("in.raw") +
                                  ": it is not a WAV or AIFF file (give --raw for headerless PCM)\n");
}

// An input given by name that can seek but is no regular file (a /proc file, a device) is read as
// a stream, as the same bytes through a pipe are: its size, if it tells one, is no audio's. Here
// au-host's own environment, 8-bit samples whatever they hold.
TEST_F(AuHostMeasure, AnInputThatIsNoRegularFileIsReadAsAStream)
{
  const std::string measure = "--plugin " TEST_GAIN_BUNDLE " measure ";
  const std::string raw = " --raw 1:8:8000:unsigned --out ";
  const std::string environment = "env -i X=abcdef ";
  const Outcome named = AuHost(measure + "/proc/self/environ" + raw + Path("named.wav"), "", environment);
  ASSERT_EQ(named.status, 0) << named.out;
  const Outcome piped = AuHost(measure + "-" + raw + Path("piped.wav"), "", "printf 'X=abcdef\\0' | " + environment);
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(Samples(Path("named.wav")).size(), 9u);
  EXPECT_EQ(Samples(Path("named.wav")), Samples(Path("piped.wav")));
}

// An input that cannot be read says why: a folder is no file, and an open or a read the system
// fails gives the system's reason, headerless PCM among them (it has no header to call damaged).
// The control characters of a name, and its bytes that are not UTF-8, are printed escaped: they
// neither break the line nor reach the terminal as a command to it; a letter outside ASCII stays.
TEST_F(AuHostMeasure, AnInputThatCannotBeReadSaysWhy)
{
  const std::string raw = " --raw 2:16:48000";
  std::ofstream(Path("in.raw")) << std::string(4000, '\x10');
  std::filesystem::create_symlink("loop.wav", Path("loop.wav"));
  const std::string folder = "it is a folder, not a file";
  const std::string failed = std::string("reading it failed (") + std::strerror(EBADF) + ")";
  const struct
  {
    std::string arguments, name, reason;
  } cases[] = {
    {mFolder.string(), mFolder.string(), folder},
    {mFolder.string() + raw, mFolder.string(), folder},
    {"-" + raw + " <" + mFolder.string(), "standard input", folder},
    // Standard input open for writing only, which every read refuses.
    {"-" + raw + " 0>>" + Path("in.raw"), "standard input", failed},
    {"- 0>>" + Path("in.raw"), "standard input", failed},
    {"/proc/self/mem", "/proc/self/mem", std::string("reading it failed (") + std::strerror(EIO) + ")"},
    {Path("missing.wav"), Path("missing.wav"), "it does not exist"},
    {"'" + Path("no\nsuch\x1b[2J\x7f\xc2\x9b\x9b\xc3\xa9.wav") + "'",
     Path("no\\nsuch\\x1b[2J\\x7f\\xc2\\x9b\\x9b\xc3\xa9.wav"), "it does not exist"},
    {Path("in.wav/x.wav"), Path("in.wav/x.wav"), std::string("reading it failed (") + std::strerror(ENOTDIR) + ")"},
    {Path("loop.wav"), Path("loop.wav"), std::string("reading it failed (") + std::strerror(ELOOP) + ")"},
  };
  for (const auto& c : cases)
  {
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, "au-host: cannot read " + c.name + ": " + c.reason + "\n") << c.arguments;
  }
}

// An output that cannot be made says why, in the system's words: a folder on its way that is
// missing or is a file, a loop of links, a folder the system keeps for itself.
TEST_F(AuHostMeasure, AnOutputThatCannotBeCreatedSaysWhy)
{
  std::filesystem::create_symlink("loop.wav", Path("loop.wav"));
  const auto failed = [](int error) { return std::string("creating it failed (") + std::strerror(error) + ")"; };
  const std::pair<std::string, std::string> cases[] = {
    {Path("none/out.wav"), failed(ENOENT)}, {Path("in.wav/out.wav"), failed(ENOTDIR)},
    {Path("loop.wav"), failed(ELOOP)},      {Path("loop.wav/out.wav"), failed(ELOOP)},
    {"/proc/out.wav", failed(ENOENT)},      {"/sys/out.wav", failed(EACCES)},
  };
  for (const auto& [path, reason] : cases)
  {
    const Outcome run = AuHost(Measure("--out " + path));
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.out, "au-host: cannot write " + path + ": " + reason + "\n") << path;
  }
}

// A file is read a stretch at a time: blocks that straddle two stretches come out whole, and a
// file cut short is rendered up to its end, with a warning.
TEST_F(AuHostMeasure, LongFilesAreReadInStretches)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  audioFileAllocate(&buffer, 200000, 1, 16, 48000, 0);
  for (uint32_t i = 0; i < 200000; ++i)
    buffer.samples[i] = float(std::sin(i * 0.01) * 0.5);
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("long.wav").c_str()), 0);
  audioFileFree(&buffer);
  const std::string measure = "--plugin " TEST_GAIN_BUNDLE " measure ";
  ASSERT_EQ(AuHost(measure + Path("long.wav") + " --block 999 --out " + Path("out.wav")).status, 0);
  EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("long.wav")));

  std::filesystem::resize_file(Path("long.wav"), 44 + 2 * 199999);  // the last frame is missing
  const Outcome cut = AuHost(measure + Path("long.wav") + " --out " + Path("cut.wav"));
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out.substr(0, cut.out.find('\n') + 1),
            "au-host: warning: " + Path("long.wav") +
              ": its audio data runs past the end of the file; measuring the 199999 frames it holds\n");
  std::vector<float> held = Samples(Path("out.wav"));
  held.pop_back();
  EXPECT_EQ(Samples(Path("cut.wav")), held);
}

TEST_F(AuHostMeasure, OneIdleTickPer20MillisecondsOfAudioWhateverTheBlockSize)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  audioFileAllocate(&buffer, 48000, 1, 16, 48000, 0);  // one second
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("second.wav").c_str()), 0);
  audioFileFree(&buffer);
  for (const char* block : {"64", "512", "4096"})
  {
    // Ticks at 0, 20, ... 1000 ms: the first when the plug-in starts its timer.
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + Path("second.wav") + " --block " + block);
    EXPECT_EQ(run.out, "OUT:Ticks: 51.00\n") << "block " << block;
  }
}

TEST_F(AuHostMeasure, StateFilesCarryTheSettings)
{
  ASSERT_EQ(AuHost(Measure("--set Gain=-12 --set Mute=on --state-out " + Path("state.plist"))).status, 0);
  ASSERT_EQ(AuHost(Measure("--state-in " + Path("state.plist") + " --set Mute=off --out " + Path("out.wav"))).status,
            0);
  const std::vector<float> in = Samples(Path("in.wav"));
  const std::vector<float> out = Samples(Path("out.wav"));
  ASSERT_EQ(out.size(), in.size());
  EXPECT_NEAR(out[10], in[10] * std::pow(10.0f, -12.0f / 20.0f), 1.0f / 32768);  // Gain from the state file
}

TEST_F(AuHostMeasure, RefusesBadRequestsAndWritesNothing)
{
  struct Case
  {
    std::string arguments;
    std::string line;
  };
  const Case cases[] = {
    {"--set Gain=40", "au-host: value 40 of \"Gain\" is out of range (-60 to 12)"},
    {"--set Gain=1e400", "au-host: value 1e400 of \"Gain\" is out of range (-60 to 12)"},
    {"--set Gain=-1e400", "au-host: value -1e400 of \"Gain\" is out of range (-60 to 12)"},
    {"--set Gain=loud", "au-host: \"loud\" is not a number, which \"Gain\" needs"},
    {"--set Gain=+-5", "au-host: \"+-5\" is not a number, which \"Gain\" needs"},
    {"--set Gain=nan", "au-host: \"nan\" is not a number, which \"Gain\" needs"},
    {"--set Gain=-NaN", "au-host: \"-NaN\" is not a number, which \"Gain\" needs"},
    {"--set Polarity=0.5", "au-host: value 0.5 of \"Polarity\" is not a whole number (0 to 1)"},
    {"--set Nope=1", "au-host: unknown parameter \"Nope\" (au-host list-params shows the names)"},
    // A name as long as a command line takes is quoted cut short, not echoed whole.
    {"--set " + std::string(100000, 'n') + "=1",
     "au-host: unknown parameter \"" + std::string(60, 'n') + "...\" (au-host list-params shows the names)"},
    {"--set OUT:Ticks=5", "au-host: \"OUT:Ticks\" is one of the plug-in's results, which a host reads and cannot set"},
    {"--set Polarity=Sideways", "au-host: \"Sideways\" is not a value of \"Polarity\" (Normal, Inverted)"},
    {"--preset Loud",
     "au-host: preset \"Loud\" is not among the host's presets, and the editor's factory presets cannot be looked "
     "up: the plug-in offers no editor"},
    {"--preset 1",
     "au-host: preset \"1\" is not among the host's presets, and the editor's factory presets cannot be looked up: "
     "the plug-in offers no editor"},
    {"--state-in " + Path("missing.plist"),
     "au-host: cannot read the state file " + Path("missing.plist") + ": it does not exist"},
    {"--state-out " + Path("no/folder.plist"),
     "au-host: cannot write " + Path("no/folder.plist") + ": creating it failed (" + std::strerror(ENOENT) + ")"},
  };
  for (const Case& c : cases)
  {
    const Outcome run = AuHost(Measure(c.arguments + " --out " + Path("out.wav")));
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, c.line + "\n") << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << c.arguments;
  }
  const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + Path("missing.wav"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "au-host: cannot read " + Path("missing.wav") + ": it does not exist\n");
  EXPECT_EQ(AuHost(Measure("--block 0")).status, 2);
  EXPECT_EQ(AuHost(Measure("--preset Quiet --json")).out, "{\"OUT:Ticks\": 2.00}\n");
  // A number too small for a double is the zero it rounds to, as a number too large is infinite.
  EXPECT_EQ(AuHost(Measure("--set Gain=1e-400 --set Polarity=-1e-400 --json")).out, "{\"OUT:Ticks\": 2.00}\n");
}

// An option of one value given twice is a malformed command line: the later value silently took
// the place of the earlier, and a run asked for two files wrote one. Nothing is run or written.
// --set, which adds to the settings, repeats as before.
TEST_F(AuHostMeasure, AnOptionOfOneValueGivenTwiceIsAUsageError)
{
  const std::pair<std::string, std::string> options[] = {
    {"--plugin", TEST_GAIN_BUNDLE},
    {"--host-id", "com.example.host"},
    {"--host-version", "1.0.0"},
    {"--preset", "Quiet"},
    {"--out", Path("o.wav")},
    {"--state-in", Path("in.plist")},
    {"--state-out", Path("s.plist")},
    {"--csv", Path("a.csv")},
    {"--log", Path("a.log")},
    {"--png", Path("p.png")},
    {"--size", "400x300"},
    {"--scale", "2"},
    {"--block", "64"},
    {"--raw", "2:16:48000"},
  };
  for (const auto& [option, value] : options)
  {
    SCOPED_TRACE(option);
    // The same value twice, and a second one that differs.
    for (const std::string& second : {value, value + "2"})
    {
      const Outcome run = AuHost(Measure(option + " " + value + " " + option + " " + second));
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "au-host: " + option + " may be given only once");
      EXPECT_NE(run.out.find("\nusage: au-host"), std::string::npos);
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mFolder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"in.wav"});
  const Outcome sets = AuHost(Measure("--set Gain=-12 --set Gain=0 --set Mute=on --set Mute=off --json"));
  EXPECT_EQ(sets.status, 0) << sets.out;
}

// The options of a measurement given to a command that measures nothing are a malformed command
// line: taken without a word, the file asked for was never written and the setting never checked.
TEST_F(AuHostMeasure, MeasureOptionsOutsideAMeasurementAreAUsageError)
{
  const std::string options[] = {"--out " + Path("o.wav"),
                                 "--state-out " + Path("s.plist"),
                                 "--state-in " + Path("in.plist"),
                                 "--csv " + Path("a.csv"),
                                 "--log " + Path("a.log"),
                                 "--preset Quiet",
                                 "--set Gain=-6",
                                 "--block 64",
                                 "--raw 2:16:48000",
                                 "--json"};
  for (const char* command : {"info", "list-params", "list-presets"})
    for (const std::string& option : options)
    {
      const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " " + std::string(command) + " " + option);
      EXPECT_EQ(run.status, 2) << command << " " << option;
      EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
                "au-host: --preset, --set, --block, --raw, --json, --out, --state-in, --state-out, --csv and --log go "
                "with the measure and editor commands")
        << command << " " << option;
    }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder), {}), 1);  // in.wav alone
}

// A result that cannot be written to stdout (a full disk) fails in one line, and a measurement
// that fails so leaves every path it was given as it found it; the same run to a stdout that takes
// its report puts its files in place.
TEST_F(AuHostMeasure, AResultStdoutCannotTakeFails)
{
  const std::string plugin = "--plugin " TEST_GAIN_BUNDLE " ";
  const std::string files = " --out " + Path("out.wav") + " --state-out " + Path("state.plist");
  for (const std::string& arguments : {plugin + "info", plugin + "list-params", plugin + "--entry list-presets",
                                       std::string("--help"), Measure("--json" + files), Measure(files)})
  {
    std::ofstream(Path("state.plist")) << "the state saved before\n";
    const Outcome run = AuHost(arguments, "/dev/full");
    EXPECT_EQ(run.status, 1) << arguments;
    const std::string note = arguments.find("list-presets") == std::string::npos ? "" : kNoEditor;
    EXPECT_EQ(run.out, note + "au-host: cannot write to standard output\n") << arguments;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << arguments;
    EXPECT_EQ(Text(Path("state.plist")), "the state saved before\n") << arguments;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder), {}), 2) << arguments;  // no staged file
  }
  const Outcome run = AuHost(Measure("--json" + files), Path("report.json"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Text(Path("report.json")), "{\"OUT:Ticks\": 2.00}\n");
  EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("in.wav")));
  EXPECT_EQ(Text(Path("state.plist")).rfind("<?xml", 0), 0u);
}

// Two outputs of one file would leave only the one written last, and an output other than --out
// in the input's place would take the audio away: the command line is refused before anything is
// measured or written, whether the two name the file alike, by another path, through a symbolic
// link or by a second hard link.
TEST_F(AuHostMeasure, RefusesTwoOutputsOfOneFile)
{
  namespace fs = std::filesystem;
  std::ofstream(Path("kept.wav")) << "an earlier file\n";
  fs::create_hard_link(Path("kept.wav"), Path("hard.plist"));
  fs::create_symlink("kept.wav", Path("link.plist"));
  fs::create_symlink("in.wav", Path("in.csv"));
  fs::create_hard_link(Path("in.wav"), Path("in.log"));
  fs::create_symlink("kept.wav", Path("link.csv"));
  fs::create_hard_link(Path("kept.wav"), Path("hard.log"));
  const std::string input = Text(Path("in.wav"));
  const struct
  {
    std::string arguments, line;
  } cases[] = {
    {"--out " + Path("same.wav") + " --state-out " + Path("same.wav"),
     "au-host: --out and --state-out name the same file (" + Path("same.wav") + ")"},
    {"--state-out " + Path("same.wav") + " --out " + (mFolder / "." / "same.wav").string(),
     "au-host: --out and --state-out name the same file (" + Path("same.wav") + ")"},
    {"--out " + Path("kept.wav") + " --state-out " + Path("link.plist"),
     "au-host: --out and --state-out name the same file (" + Path("link.plist") + ")"},
    {"--out " + Path("kept.wav") + " --state-out " + Path("hard.plist"),
     "au-host: --out and --state-out name the same file (" + Path("hard.plist") + ")"},
    {"--state-out " + Path("in.wav"), "au-host: the input and --state-out name the same file (" + Path("in.wav") + ")"},
    {"--state-out " + (mFolder / "." / "in.wav").string(),
     "au-host: the input and --state-out name the same file (" + (mFolder / "." / "in.wav").string() + ")"},
    {"--csv " + Path("in.csv"), "au-host: the input and --csv name the same file (" + Path("in.csv") + ")"},
    {"--log " + Path("in.log"), "au-host: the input and --log name the same file (" + Path("in.log") + ")"},
    // A state read is no file to write: a typo would lose it.
    {"--state-in " + Path("kept.wav") + " --out " + Path("kept.wav"),
     "au-host: --state-in and --out name the same file (" + Path("kept.wav") + ")"},
    {"--state-in " + Path("kept.wav") + " --csv " + (mFolder / "." / "link.csv").string(),
     "au-host: --state-in and --csv name the same file (" + (mFolder / "." / "link.csv").string() + ")"},
    {"--state-in " + Path("hard.plist") + " --log " + Path("hard.log"),
     "au-host: --state-in and --log name the same file (" + Path("hard.log") + ")"},
  };
  for (const auto& c : cases)
  {
    const Outcome run = AuHost(Measure(c.arguments));
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.line) << c.arguments;
    EXPECT_NE(run.out.find("usage: au-host"), std::string::npos) << c.arguments;
    EXPECT_FALSE(fs::exists(Path("same.wav"))) << c.arguments;
    std::ifstream kept(Path("kept.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier file\n") << c.arguments;
    EXPECT_EQ(Text(Path("in.wav")), input) << c.arguments;
  }
  const Outcome picture = AuHost("--plugin " TEST_GAIN_BUNDLE " editor " + Path("in.wav") + " --png " + Path("in.wav"));
  EXPECT_EQ(picture.status, 2) << picture.out;
  EXPECT_EQ(picture.out.substr(0, picture.out.find('\n')),
            "au-host: the input and --png name the same file (" + Path("in.wav") + ")");
  EXPECT_EQ(Text(Path("in.wav")), input);
  const Outcome apart = AuHost(Measure("--out " + Path("a.wav") + " --state-out " + Path("a.plist")));
  EXPECT_EQ(apart.status, 0) << apart.out;
  EXPECT_TRUE(fs::exists(Path("a.wav")) && fs::exists(Path("a.plist")));
  // A state updated in place is one read, then written.
  const Outcome update = AuHost(Measure("--state-in " + Path("a.plist") + " --state-out " + Path("a.plist")));
  EXPECT_EQ(update.status, 0) << update.out;
}

// A WAV file whose audio comes first: given by name, a format after the audio is read and none is
// a damaged header; on standard input, which cannot go back, the one answer for both says what it
// saw and where a later format would be read.
TEST_F(AuHostMeasure, AudioBeforeAnyFormatIsToldAsItCanBeKnown)
{
  const auto le = [](uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
      text += char(value >> (8 * i));
    return text;
  };
  const std::string data = "data" + le(8, 4) + std::string(8, '\x10');
  const std::string format = "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) +
                             le(16, 2);
  const std::string streamed =
    "au-host: cannot read standard input: no format comes before its audio, and a pipe "
    "cannot go back to the audio once a format after it has been read (a format after the "
    "audio is read from a file)\n";
  const struct
  {
    const char* name;
    std::string chunks;
    std::string byName;  // what au-host says of the file given by name; empty for a report
  } cases[] = {
    {"no format", data, "au-host: cannot read " + Path("first.wav") + ": its header is damaged\n"},
    {"format after the audio", data + format, ""},
  };
  for (const auto& c : cases)
  {
    std::ofstream(Path("first.wav"), std::ios::binary)
      << "RIFF" << le(uint32_t(4 + c.chunks.size()), 4) << "WAVE" << c.chunks;
    const std::string command = "--plugin " TEST_GAIN_BUNDLE " measure ";
    const Outcome byName = AuHost(command + Path("first.wav"));
    EXPECT_EQ(byName.status, c.byName.empty() ? 0 : 1) << c.name;
    if (!c.byName.empty())
    {
      EXPECT_EQ(byName.out, c.byName) << c.name;
    }
    const Outcome piped = AuHost(command + "-", "", "cat " + Path("first.wav") + " | ");
    EXPECT_EQ(piped.status, 1) << c.name;
    EXPECT_EQ(piped.out, streamed) << c.name;
  }
}

// The rate in a file header is the file's word only: rates nothing can be measured at are refused
// in one line, before anything is sized by them.
TEST_F(AuHostMeasure, RefusesSampleRatesItCannotMeasure)
{
  const struct
  {
    uint32_t rate;
    std::string line;
  } cases[] = {
    {0, "au-host: cannot read " + Path("rate.wav") + ": its header is damaged"},
    {1, "au-host: the plug-in does not run at a sample rate of 1 Hz (status -10868)"},
    {7999, "au-host: the plug-in does not run at a sample rate of 7999 Hz (status -10868)"},
    {100000000, "au-host: the plug-in does not run at a sample rate of 100000000 Hz (status -10868)"},
    {1380000000, "au-host: the plug-in does not run at a sample rate of 1380000000 Hz (status -10868)"},
  };
  for (const auto& c : cases)
  {
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    ASSERT_EQ(audioFileAllocate(&buffer, 100, 1, 16, 48000, 0), 0);
    ASSERT_EQ(audioFileWriteWav(&buffer, Path("rate.wav").c_str()), 0);
    audioFileFree(&buffer);
    std::fstream file(Path("rate.wav"), std::ios::binary | std::ios::in | std::ios::out);
    const uint8_t rate[4] = {uint8_t(c.rate), uint8_t(c.rate >> 8), uint8_t(c.rate >> 16), uint8_t(c.rate >> 24)};
    file.seekp(24).write(reinterpret_cast<const char*>(rate), 4);  // the header's sample rate
    file.close();
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + Path("rate.wav") + " --out " +
                               Path("out.wav"));
    EXPECT_EQ(run.status, 1) << c.rate;
    EXPECT_EQ(run.out, c.line + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << c.rate;
  }
}

// A header's channel count is the plug-in's to refuse before any audio is read by it: a header
// of 65535 8-bit channels followed by endless zeros is refused at once, having read next to
// nothing, rather than sizing a read of 65536 such frames (4.3 GB).
TEST_F(AuHostMeasure, RefusesAChannelCountBeforeReadingAudio)
{
  const std::string errors = Path("errors.txt");
  FILE* pipe = popen((std::string(AU_HOST) + " --plugin " TEST_GAIN_BUNDLE " measure - 2>" + errors).c_str(), "w");
  const uint8_t header[44] = {'R',  'I',  'F',  'F',  0xFF, 0xFF, 0xFF, 0xFF, 'W',  'A',  'V',  'E',  'f',  'm',  't',
                              ' ',  16,   0,    0,    0,    1,    0,    0xFF, 0xFF, 0x80, 0xBB, 0,    0,    0x80, 0x44,
                              0xB5, 0xBB, 0xFF, 0xFF, 8,    0,    'd',  'a',  't',  'a',  0xFF, 0xFF, 0xFF, 0xFF};
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // au-host leaves while it is written to
  const std::vector<char> zeros(1 << 16);
  size_t written = std::fwrite(header, 1, sizeof header, pipe);
  constexpr size_t kMost = size_t(256) << 20;
  while (written < kMost && std::fwrite(zeros.data(), 1, zeros.size(), pipe) == zeros.size())
    written += zeros.size();
  const int status = WEXITSTATUS(pclose(pipe));
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(status, 1);
  std::ifstream in(errors);
  const std::string line(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(line, "au-host: the plug-in does not take 65535 channel(s)\n");
  EXPECT_LT(written, size_t(8) << 20);
}

// Frames are counted in 64 bits from the file through the playback to --out: a file played from
// near the end of 32-bit frame counts is measured and written whole.
TEST_F(AuHostMeasure, PlaysPastFourBillionFrames)
{
  host::MeasureOptions options;
  options.out = Path("out.wav");
  options.block = 256;
  options.firstFrame = (uint64_t(1) << 32) - 300;
  EXPECT_EQ(MeasureInProcess(options), "");
  EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("in.wav")));
}

// A signal that comes while a run stages its files (the picture's, then its own) is held as one
// that comes during the render: the run on a file given by name ends as interrupted, with nothing
// it staged left behind, rather than au-host ending where it stands.
TEST_F(AuHostMeasure, ASignalWhileFilesAreStagedEndsTheRunWithNoneLeftBehind)
{
  host::MeasureOptions options;
  options.out = Path("out.wav");
  options.stateOut = Path("s.plist");
  host::MeasureStages stages;
  stages.stage = [] {
    std::raise(SIGINT);
    return std::string();
  };
  EXPECT_EQ(MeasureInProcess(options, stages), "interrupted");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mFolder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"in.wav"});
}

// A second signal ends au-host as that signal does, for a run that no longer answers the first;
// what the run staged goes first, --out's staged file and the one its writer fills block by block
// among them, which a run ended by a signal would never take away. Any of the signals counts as
// the second, after any other.
TEST_F(AuHostMeasure, ASecondSignalEndsAuHostWithNoStagedFileLeftBehind)
{
  const std::pair<int, int> pairs[] = {
    {SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGHUP}, {SIGINT, SIGTERM}, {SIGHUP, SIGINT},
  };
  for (const auto& [first, second] : pairs)
  {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    host::MeasureOptions options;
    options.out = Path("out.wav");
    options.stateOut = Path("s.plist");
    host::MeasureStages stages;
    stages.beforeFirstBlock = [&] {
      std::raise(first);
      std::raise(second);
      return std::string("not ended");
    };
    // Measured in a child of this process, since the run ends with it; one that is not ended so
    // exits.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      MeasureInProcess(options, stages);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second) << "status " << status;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"in.wav"});
  }
}

// The plug-in's integrated loudness and loudness range hold an hour of what they measure: a longer
// input is measured to its end, and one line says what those two then cover. Silence at the lowest rate
// the plug-in takes, played through unmeasured ("Play" off), so that an hour passes quickly: the
// line follows the length alone.
TEST_F(AuHostMeasure, SaysWhenTheInputOutlastsTheLoudnessHour)
{
  constexpr uint64_t kHourBytes = uint64_t(3600) * 8000 * 2;
  const std::string silence = Path("silence.raw");
  for (const uint64_t bytes : {kHourBytes, kHourBytes + 1600})
  {
    std::ofstream(silence).close();
    std::filesystem::resize_file(silence, bytes);
    const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + silence +
                               " --raw 1:16:8000 --block 65536 --set Play=0 --json");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('{')), bytes == kHourBytes
                                                      ? ""
                                                      : "au-host: note: " + silence +
                                                          " is longer than an hour; integrated loudness covers "
                                                          "the last hour, and loudness range the newest hour of "
                                                          "the audio at or above -70 LUFS, so quiet stretches do "
                                                          "not count towards its hour\n");
  }
}

// The hour of the note counts only what integrated loudness and loudness range measure: ten minutes
// of a tone, an hour of silence and ten minutes of the tone 10 dB down. Gated, the silence is left
// out and IL holds both tones, the first of them 80 minutes before the end; with "Gating mode" Off, IL
// holds the last hour, silence and all. LRA spans both tones in either mode. The note says so.
TEST_F(AuHostMeasure, TheLoudnessHourCountsOnlyWhatIsMeasured)
{
  constexpr uint32_t kRate = 8000, kToneSeconds = 600;
  const std::string tones = Path("tones.raw");
  {
    std::ofstream out(tones, std::ios::binary);
    const auto tone = [&](double amplitude) {
      int16_t period[8];  // of 1 kHz, 16-bit
      for (int n = 0; n < 8; ++n)
        period[n] = int16_t(std::lround(amplitude * 32767.0 * std::sin(M_PI * n / 4.0)));
      for (uint32_t i = 0; i < kToneSeconds * kRate / 8; ++i)
        out.write(reinterpret_cast<const char*>(period), sizeof period);
    };
    tone(0.1);
    out.seekp(std::streamoff(3600) * kRate * 2, std::ios::cur);  // the silence, a hole in the file
    tone(0.1 / std::sqrt(10.0));
  }
  const struct
  {
    const char* gating;
    double integrated;
    const char* hour;  // what the note says of it
  } cases[] = {{"G10", -25.6,
                "integrated loudness and loudness range each cover the newest hour of the audio at or above -70 "
                "LUFS, so quiet stretches do not count towards the hour"},
               {"Off", -40.8,
                "integrated loudness covers the last hour, and loudness range the newest hour of the audio at or "
                "above -70 LUFS, so quiet stretches do not count towards its hour"}};
  for (const auto& c : cases)
  {
    const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + tones +
                               " --raw 1:16:8000 --block 65536 --json --set \"Gating mode=" + c.gating + "\"");
    EXPECT_EQ(run.status, 0) << run.out;
    const auto value = [&](const std::string& name) {
      const size_t at = run.out.find("\"" + name + "\": ");
      return at == std::string::npos ? NAN : std::atof(run.out.c_str() + at + name.size() + 4);
    };
    EXPECT_NEAR(value("OUT:IL"), c.integrated, 0.05) << c.gating;
    EXPECT_NEAR(value("OUT:LRA"), 10.0, 0.05) << c.gating;
    EXPECT_EQ(run.out.substr(0, run.out.find('{')),
              "au-host: note: " + tones + " is longer than an hour; " + c.hour + "\n");
  }
}

// A 48 kHz file of 32-bit floats, silent but for the impulses (frame, channel, value) given.
struct Impulse
{
  uint32_t frame, channel;
  float value;
};
void WriteImpulses(const std::string& path, uint32_t frames, uint16_t channels, std::initializer_list<Impulse> impulses)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, frames, channels, 32, 48000, 0), 0);
  for (const Impulse& impulse : impulses)
    buffer.samples[size_t(impulse.channel) * frames + impulse.frame] = impulse.value;
  ASSERT_EQ(audioFileWriteWav(&buffer, path.c_str()), 0);
  audioFileFree(&buffer);
}

// The limiter delays the audio by the latency the plug-in reports (it looks ahead). The processed
// audio leaves that delay out: it is as long as the input, and impulses in its first and last
// frames, below the limiter's ceiling, come out unchanged in the same frames, whatever the block
// size (one shorter than the latency among them).
TEST_F(AuHostMeasure, TheProcessedAudioLeavesThePlugInsLatencyOut)
{
  constexpr uint32_t kFrames = 3000;
  WriteImpulses(Path("impulses.wav"), kFrames, 2,
                {{0, 0, 0.5f}, {0, 1, -0.25f}, {kFrames - 1, 0, -0.125f}, {kFrames - 1, 1, 0.75f}});
  for (const char* block : {"512", "100", "1", "4096"})
  {
    const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + Path("impulses.wav") + " --block " + block +
                                 " --set \"Enable Limiter=On\" --out " + Path("out.wav"),
                               "", "HOME=" + mFolder.string() + " ");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("impulses.wav"))) << "block " << block;
  }
}

// The file's last frames leave a plug-in that delays its audio after the file: they are measured
// all the same, so that a peak in the last frame counts as it does without the delay.
TEST_F(AuHostMeasure, APeakInTheLastFrameIsMeasuredThroughThePlugInsLatency)
{
  WriteImpulses(Path("last.wav"), 48000, 1, {{47999, 0, 0.5f}});
  for (const char* limiter : {"Off", "On"})
    for (const char* block : {"512", "100"})
    {
      const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + Path("last.wav") + " --block " + block +
                                   " --set \"Enable Limiter=" + limiter + "\"",
                                 "", "HOME=" + mFolder.string() + " ");
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_NE(run.out.find("OUT:Peak/TP Max: -6.00\n"), std::string::npos)
        << "limiter " << limiter << ", block " << block << ": " << run.out;
    }
}

// State files that once crashed au-host or made it read past their end are refused in one line.
TEST_F(AuHostMeasure, RefusesHostileStateFiles)
{
  std::string deep = "<plist>";
  for (int i = 0; i < 40000; ++i)
    deep += "<array>";
  for (const std::string& text : {deep, std::string("<plist><string>x\xF0")})
  {
    std::ofstream(Path("state.plist"), std::ios::binary) << text;
    const Outcome run = AuHost(Measure("--state-in " + Path("state.plist")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "au-host: the state file " + Path("state.plist") + " is not a property list\n");
  }
  // Only a regular file is read: a device never ends and a FIFO would wait for a writer.
  ASSERT_EQ(mkfifo(Path("fifo.plist").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), Path("fifo.plist")})
  {
    const Outcome run = AuHost(Measure("--state-in " + path));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "au-host: cannot read the state file " + path + ": it is not a regular file\n");
  }
}

// A state file that cannot be read says why: missing, no regular file, over the 1 GB a state
// file may hold, or the system's reason for a read that failed.
TEST_F(AuHostMeasure, AStateFileThatCannotBeReadSaysWhy)
{
  std::ofstream(Path("huge.plist")).close();
  std::filesystem::resize_file(Path("huge.plist"), (uint64_t(1) << 30) + 1);  // sparse: no disk taken
  const std::pair<std::string, std::string> cases[] = {
    {Path("missing.plist"), "it does not exist"},
    {mFolder.string(), "it is not a regular file"},
    {Path("huge.plist"), "it is larger than 1 GB"},
    {"/proc/self/mem", std::string("reading it failed (") + std::strerror(EIO) + ")"},
  };
  for (const auto& [path, reason] : cases)
  {
    const Outcome run = AuHost(Measure("--state-in " + path));
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.out, "au-host: cannot read the state file " + path + ": " + reason + "\n");
  }
}

TEST(AuHost, ListsParametersAndPresets)
{
  EXPECT_EQ(AuHost("--plugin " TEST_GAIN_BUNDLE " list-params").out,
            "0: Gain = 0.0 [-60.0 .. 12.0]\n1: Mute = off [off .. on]\n2: Polarity = Normal [Normal .. Inverted]\n"
            "3: OUT:Ticks = 0 [0 .. 1000000000]\n");
  EXPECT_EQ(AuHost("--plugin " TEST_GAIN_BUNDLE " --entry list-presets").out, kNoEditor + std::string("0: Quiet\n"));
}

TEST(AuHost, HelpPrintsTheUsageAndSucceeds)
{
  for (const char* arguments : {"--help", "-h", "measure --help", "--plugin /nonexistent -h"})
  {
    const Outcome run = AuHost(arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    EXPECT_EQ(run.out.rfind("usage: au-host [--plugin BUNDLE]", 0), 0u) << arguments << ": " << run.out;
  }
  // On stdout: nothing is left when stdout goes nowhere.
  EXPECT_EQ(AuHost("--help >/dev/null").out, "");
}

// A bundle whose executable is no regular file (a FIFO, on which the loader would wait for ever,
// or a folder) is refused at once, in one line.
TEST_F(AuHostMeasure, ABundleWhoseExecutableIsNoRegularFileIsRefused)
{
  namespace fs = std::filesystem;
  const fs::path bundle = mFolder / "Odd.component";
  fs::create_directories(bundle / "Contents" / "MacOS");
  fs::copy_file(fs::path(TEST_GAIN_BUNDLE) / "Contents" / "Info.plist", bundle / "Contents" / "Info.plist");
  const std::string executable =
    fs::directory_iterator(fs::path(TEST_GAIN_BUNDLE) / "Contents" / "MacOS")->path().filename().string();
  const fs::path library = bundle / "Contents" / "MacOS" / executable;
  for (const bool fifo : {true, false})
  {
    fs::remove_all(library);
    if (fifo)
      ASSERT_EQ(mkfifo(library.c_str(), 0600), 0);
    else
      fs::create_directory(library);
    const Outcome run = AuHost("--plugin " + bundle.string() + " info", "", "timeout 20 ");
    EXPECT_EQ(run.status, 1) << fifo;
    EXPECT_EQ(run.out, "au-host: cannot load the plug-in library " + library.string() + ": it is not a regular file\n")
      << fifo;
  }
}

TEST(AuHost, ErrorsNameTheCause)
{
  struct Case
  {
    std::string arguments;
    int status;
    std::string firstLine;
  };
  const Case cases[] = {
    {"--plugin /nonexistent info", 1,
     "au-host: cannot read the plug-in bundle /nonexistent (no valid Contents/Info.plist)"},
    {"--plugin " TEST_GAIN_BUNDLE " frobnicate", 2, "au-host: unknown command \"frobnicate\""},
    {"--plugin", 2, "au-host: --plugin needs a value"},
    {"--plugin " TEST_GAIN_BUNDLE " measure in.wav --preset ''", 2,
     "au-host: --preset needs a value, not an empty one"},
    {"", 2, "au-host: no command given"},
    {"--plugin " TEST_GAIN_BUNDLE " measure in.wav --set Gain", 2, "au-host: --set needs NAME=VALUE, not \"Gain\""},
    // --raw says which limit its layout passes, and takes each option once.
    {"measure in.raw --raw 2:16", 2, "au-host: --raw needs CHANNELS:BITS:RATE, optionally :float, :unsigned, :be"},
    {"measure in.raw --raw 0:16:48000", 2, "au-host: --raw needs a channel count from 1 to 64, not \"0\""},
    {"measure in.raw --raw 2:12:48000", 2, "au-host: --raw needs a sample width of 8, 16, 24 or 32 bits, not \"12\""},
    {"measure in.raw --raw 2:16:2000000", 2,
     "au-host: --raw needs a sample rate from 1 to 1000000 Hz, not \"2000000\""},
    {"measure in.raw --raw 2:16:48000:float", 2,
     "au-host: --raw takes :float with 32-bit samples only, not 16-bit ones"},
    {"measure in.raw --raw 2:16:48000:unsigned", 2,
     "au-host: --raw takes :unsigned with 8-bit samples only, not 16-bit ones"},
    {"measure in.raw --raw 2:16:48000:be:be", 2, "au-host: --raw takes :be only once"},
    {"measure in.raw --raw 2:32:48000:float:float", 2, "au-host: --raw takes :float only once"},
    {"measure in.raw --raw 2:16:48000:le", 2,
     "au-host: --raw takes :float, :unsigned or :be after CHANNELS:BITS:RATE, not \":le\""},
  };
  for (const Case& c : cases)
  {
    const Outcome run = AuHost(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine) << c.arguments;
    EXPECT_EQ(run.out.find("\nusage: au-host") != std::string::npos, c.status == 2) << c.arguments;
  }
}

}  // namespace
