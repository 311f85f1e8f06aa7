// au-host's command line: what it tells of a plug-in, its usage, and the requests it refuses on
// one line that names the cause, writing nothing.

#include "AuHostFixture.h"

#include <gtest/gtest.h>

namespace au_host_test {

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

// Two outputs of one file would leave only the one written last, and an output other than --out
// in the input's place would take the audio away: the command line is refused before anything is
// measured or written, whether the two name the file alike, by another path, through a symbolic
// link, by a second hard link or as the file standard input reads or standard output writes.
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
  // Read through standard input, the audio is still the file it comes from.
  const Outcome piped = AuHost("--plugin " TEST_GAIN_BUNDLE " measure - --state-out " + Path("in.wav") + " < " +
                               Path("in.wav"));
  EXPECT_EQ(piped.status, 2) << piped.out;
  EXPECT_EQ(piped.out.substr(0, piped.out.find('\n')),
            "au-host: the input and --state-out name the same file (" + Path("in.wav") + ")");
  EXPECT_EQ(Text(Path("in.wav")), input);
  // Nor may one take the place of the file standard output appends the report to.
  std::ofstream(Path("results.txt")) << "earlier results\n";
  const Outcome report = AuHost(Measure("--state-out /dev/stdout"), ">" + Path("results.txt"));
  EXPECT_EQ(report.status, 2) << report.out;
  EXPECT_EQ(report.out.substr(0, report.out.find('\n')),
            "au-host: --state-out names the file standard output writes to (/dev/stdout)");
  EXPECT_EQ(Text(Path("results.txt")), "earlier results\n");
  const Outcome apart = AuHost(Measure("--out " + Path("a.wav") + " --state-out " + Path("a.plist")));
  EXPECT_EQ(apart.status, 0) << apart.out;
  EXPECT_TRUE(fs::exists(Path("a.wav")) && fs::exists(Path("a.plist")));
  // A state updated in place is one read, then written.
  const Outcome update = AuHost(Measure("--state-in " + Path("a.plist") + " --state-out " + Path("a.plist")));
  EXPECT_EQ(update.status, 0) << update.out;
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

// A component version that is no whole number of 32 bits is refused, not read as 0.
TEST_F(AuHostMeasure, ABundleWhoseComponentVersionIsNoNumberIsRefused)
{
  namespace fs = std::filesystem;
  const fs::path bundle = mFolder / "Versioned.component";
  fs::copy(TEST_GAIN_BUNDLE, bundle, fs::copy_options::recursive);
  const fs::path info = bundle / "Contents" / "Info.plist";
  const std::string original = Text(info.string()), number = "<integer>66051</integer>";
  ASSERT_NE(original.find(number), std::string::npos);
  for (const char* version :
       {"<string>1.0</string>", "<integer>-1</integer>", "<integer>4294967296</integer>", "<real>1.5</real>"})
  {
    std::string changed = original;
    changed.replace(changed.find(number), number.size(), version);
    std::ofstream(info) << changed;
    const Outcome run = AuHost("--plugin " + bundle.string() + " info");
    EXPECT_EQ(run.status, 1) << version;
    EXPECT_EQ(run.out, "au-host: the audio component of " + bundle.string() +
                         " has a version that is no whole number from 0 to 4294967295\n")
      << version;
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
    {"--plugin " TEST_GAIN_BUNDLE " measure in.wav --out -", 2,
     "au-host: --out needs a file name: \"-\" names standard input, for the audio alone"},
    {"--plugin " TEST_GAIN_BUNDLE " measure in.wav --state-out -", 2,
     "au-host: --state-out needs a file name: \"-\" names standard input, for the audio alone"},
    // The identifier and version the plug-in reads of its host are texts, and the host's own.
    {"--plugin " TEST_GAIN_BUNDLE " --host-id \"$(printf 'a\\377')\" info", 2,
     "au-host: --host-id needs a text in UTF-8"},
    {"--plugin " TEST_GAIN_BUNDLE " --host-version \"$(printf '1\\377')\" info", 2,
     "au-host: --host-version needs a text in UTF-8"},
    {"--plugin " TEST_GAIN_BUNDLE " --host-id com.vantorelix.testgain info", 1,
     "au-host: --host-id gives au-host the identifier of the plug-in bundle " TEST_GAIN_BUNDLE
     " (com.vantorelix.testgain)"},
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

}  // namespace au_host_test
