// What au-host measure writes: the processed audio without the plug-in's latency, the state
// files, and no staged file left behind by a run that fails or is signalled.

#include "AuHostFixture.h"

#include <gtest/gtest.h>

namespace au_host_test {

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
  ASSERT_EQ(audioFileAllocate(&buffer, frames, channels, 32, 48000, 0), AudioFileResult::kOk);
  for (const Impulse& impulse : impulses)
    buffer.samples[size_t(impulse.channel) * frames + impulse.frame] = impulse.value;
  ASSERT_EQ(audioFileWriteWav(&buffer, path.c_str()), AudioFileResult::kOk);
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

}  // namespace au_host_test
