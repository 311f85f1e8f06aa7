// The files a measure run writes: each on the disk before it takes its name, none left behind by
// a run that fails, and the earlier file at its path kept when the new one cannot be written.

#include "AuHostFileFixture.h"

#include <gtest/gtest.h>

namespace au_host_file_test {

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

// A file that can be written over but not replaced (a file bound onto another, as into a
// container) fails the run before anything is read, not at its end, when the outputs put in place
// before it would stay replaced. The binding is made in a mount namespace of the run's own, where
// the system lets the tests make one.
TEST_F(AuHostFile, AnOutputOverAMountPointFailsBeforeTheRun)
{
  if (Shell("unshare -m true 2>/dev/null").status != 0)
    GTEST_SKIP() << "no mount namespace for the tests";
  plugin_test::WriteFile(Path("bound.log"), "another file\n");
  plugin_test::WriteFile(Path("target.log"), "");
  plugin_test::WriteFile(Path("a.csv"), "an earlier table\n");
  const auto run = Shell("unshare -m sh -c " +
                         Quoted("mount --bind " + Quoted(Path("bound.log")) + " " + Quoted(Path("target.log")) +
                                " && HOME=" + Quoted(folder) + " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 " +
                                Quoted(AU_HOST) + " measure " + Quoted(SAMPLE_WAV) + " --csv " + Quoted(Path("a.csv")) +
                                " --log " + Quoted(Path("target.log")) + " 2>" + Quoted(Path("stderr.txt"))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")),
            "au-host: cannot write " + Path("target.log") +
              ": it is a mount point, where no other file can be put in its place\n");
  EXPECT_EQ(plugin_test::ReadFile(Path("a.csv")), "an earlier table\n");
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

}  // namespace au_host_file_test
