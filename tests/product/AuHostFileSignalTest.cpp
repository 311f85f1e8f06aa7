// A measure run ended from outside, by Ctrl-C, a request to end, a hang-up or SIGKILL: what
// arrived is reported, and a file given by name leaves nothing behind.

#include "AuHostFileFixture.h"

#include <gtest/gtest.h>

namespace au_host_file_test {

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

// A signal while the header or the first frame is still on its way ends the run with what
// happened, not as a read the system failed or a file cut short; on a FIFO given by name, as an
// interruption.
TEST_F(AuHostFile, ASignalBeforeTheHeaderOrTheFirstFrameHasArrivedSaysSo)
{
  const std::string sample = plugin_test::ReadFile(SAMPLE_WAV);
  const struct
  {
    size_t bytes;  // of the sample that arrive
    const char* input;
    const char* error;
  } cases[] = {
    {20, "- <in.fifo", "au-host: cannot read standard input: it was interrupted before its header had arrived\n"},
    {44, "- <in.fifo", "au-host: cannot read standard input: it was interrupted before its first frame had arrived\n"},
    {44, "in.fifo", "au-host: interrupted\n"},
  };
  for (const auto& c : cases)
    for (const char* signal : {"INT", "TERM", "HUP"})
    {
      SCOPED_TRACE(std::string(c.input) + ", " + std::to_string(c.bytes) + " bytes, SIG" + signal);
      plugin_test::WriteFile(Path("part.wav"), sample.substr(0, c.bytes));
      // Signalled once it waits in a read of its input (system call 0).
      const Measurement run = Signalled(c.input, signal, "grep -qs '^0 ' /proc/$pid/syscall",
                                        "exec 3>in.fifo; cat part.wav >&3; ");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.error);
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

}  // namespace au_host_file_test
