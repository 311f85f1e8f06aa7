// au-host editor: the product's editor opened through the host's road while the sample renders,
// clicked as a person clicks it, and its last frame written as a picture.

#include "Picture.h"
#include "StateChunk.h"
#include "ToneFile.h"

#include "reports/AudioFile.h"

#include "tests/meter-plugin/PluginFixture.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using product_test::Colour;
using product_test::Picture;
using product_test::Read;
using product_test::StateChunkText;
using vtest::Quoted;
using vtest::Shell;
using vtest::ShellRun;

::testing::AssertionResult Bright(const Colour& c)
{
  if (c[0] > 120 && c[1] > 120 && c[2] > 120)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not bright: " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

::testing::AssertionResult Dark(const Colour& c)
{
  if (c[0] < 60 && c[1] < 60 && c[2] < 60)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not dark: " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

class AuHostEditor : public ::testing::Test
{
protected:
  // au-host with the arguments and the update check pointed at a closed port, after the shell text
  // that feeds its input (if any); stderr is kept apart from the report.
  ShellRun Run(const std::string& arguments, const std::string& input = "")
  {
    const std::string errors = Path("stderr.txt");
    ShellRun run = Shell(input + "HOME=" + Quoted(home) + " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 " +
                         Quoted(AU_HOST) + " " + arguments + " 2>" + Quoted(errors));
    err = plugin_test::ReadFile(errors);
    std::filesystem::remove(errors);
    return run;
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  std::string folder = plugin_test::TempFolder();
  std::string home = folder + ".home";  // apart from the pictures
  std::string err;
};

// The layout points probed: inside the meters' panel, where the graph and a setup page also show.
constexpr int kPanelX = 700, kPanelY = 240;
// The graph button, and the setup button that opens the first setup page.
const char* const kGraphButton = "425,18";
const char* const kSetupButton = "458,18";

TEST_F(AuHostEditor, PicturesFollowTheClicksAndTheReportIsMeasuresOwn)
{
  const std::string sample = Quoted(SAMPLE_WAV);
  const ShellRun measured = Run("measure " + sample);
  ASSERT_EQ(measured.status, 0) << err;

  struct Case
  {
    const char* name;
    std::string clicks;
  };
  const Case cases[] = {{"meters", ""},
                        {"graph", std::string(" --click ") + kGraphButton},
                        {"setup", std::string(" --click ") + kSetupButton},
                        // The "Unit" popup of the first setup page opens its menu.
                        {"menu", std::string(" --click ") + kSetupButton + " --click 540,219"}};
  std::vector<Picture> pictures;
  for (const Case& c : cases)
  {
    const std::string png = Path(std::string(c.name) + ".png");
    const ShellRun run = Run("editor " + sample + " --png " + Quoted(png) + c.clicks);
    ASSERT_EQ(run.status, 0) << c.name << ": " << err;
    EXPECT_EQ(run.out, measured.out) << c.name;
    EXPECT_EQ(err, "") << c.name;
    pictures.push_back(Read(png));
    ASSERT_EQ(pictures.back().width, 832) << c.name;
    ASSERT_EQ(pictures.back().height, 446) << c.name;
  }
  const Picture& meters = pictures[0];
  const Picture& graph = pictures[1];
  const Picture& setup = pictures[2];
  const Picture& menu = pictures[3];
  // The meters followed the audio: the short-term bar stands above the empty scale's floor.
  EXPECT_NE(meters.At(390, 300), meters.At(390, 150));
  // The graph button swaps the meters for the graph; the setup button lays its light page over both.
  EXPECT_NE(graph.At(kPanelX, kPanelY), meters.At(kPanelX, kPanelY));
  EXPECT_TRUE(Dark(meters.At(kPanelX, kPanelY)));
  EXPECT_TRUE(Bright(setup.At(kPanelX, kPanelY)));
  EXPECT_FALSE(Bright(graph.At(kPanelX, kPanelY)));
  // The menu has faded in fully: its panel is white, not the page seen through it.
  const Colour panel = menu.At(565, 250);
  EXPECT_TRUE(panel[0] > 230 && panel[1] > 230 && panel[2] > 230)
    << int(panel[0]) << "," << int(panel[1]) << "," << int(panel[2]);
  // The read-outs are the same in all three: only the clicked panel changed.
  EXPECT_EQ(graph.At(100, 105), meters.At(100, 105));
  EXPECT_EQ(setup.At(100, 105), meters.At(100, 105));
}

// A click that clears the measurement (the top bar's reset button) reaches the report and the
// state saved as it reaches the picture: neither keeps the figures it cleared.
TEST_F(AuHostEditor, AClickThatClearsTheMeasurementReachesTheReportAndTheState)
{
  const std::string state = Path("state.plist");
  const ShellRun run = Run("editor " + Quoted(SAMPLE_WAV) + " --png " + Quoted(Path("reset.png")) +
                           " --click 239,22 --state-out " + Quoted(state));
  ASSERT_EQ(run.status, 0) << err;
  // Silence, as the editor shows it after the reset.
  EXPECT_NE(run.out.find("OUT:IL: -143.30\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("OUT:SL Max: -143.30\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("OUT:Peak/TP Max: -144.00\n"), std::string::npos) << run.out;
  EXPECT_NE(StateChunkText(state).find("<Param name=\"OUT:IL\" val=\"-143.300000\""), std::string::npos);
}

TEST_F(AuHostEditor, SizeAndScaleResizeTheEditorAndClicksFollowTheScale)
{
  // A second of audio: what is looked at here is the editor's size, not the meters, and the
  // largest editors are slow to draw in a sanitizer build.
  const std::string sample = Quoted(product_test::WriteTone(Path("tone.wav"), 1.0, 2));
  struct Case
  {
    std::string arguments;
    int width, height;
    int probeX, probeY;  // in the picture's pixels: inside the panel the graph button changes
  };
  const Case cases[] = {
    {"--size 1000x600", 1000, 600, kPanelX, kPanelY},
    {"--scale 1.5", 1248, 669, kPanelX * 3 / 2, kPanelY * 3 / 2},
    // Whole pixels where size times scale is whole, not one short of them.
    {"--size 1000x600 --scale 0.8", 800, 480, kPanelX * 4 / 5, kPanelY * 4 / 5},
    // Clamped as the corner resizer clamps: the full editor is never narrower than its base,
    // never larger than three base editors.
    {"--size 100x100", 832, 446, kPanelX, kPanelY},
    {"--size 3000x2000", 2496, 1338, kPanelX, kPanelY},
  };
  for (const Case& c : cases)
  {
    const std::string before = Path("before.png"), after = Path("after.png");
    ASSERT_EQ(Run("editor " + sample + " --png " + Quoted(before) + " " + c.arguments).status, 0) << err;
    ASSERT_EQ(
      Run("editor " + sample + " --png " + Quoted(after) + " " + c.arguments + " --click " + kGraphButton).status, 0)
      << err;
    const Picture meters = Read(before), graph = Read(after);
    EXPECT_EQ(meters.width, c.width) << c.arguments;
    EXPECT_EQ(meters.height, c.height) << c.arguments;
    EXPECT_EQ(graph.width, c.width) << c.arguments;
    EXPECT_NE(graph.At(c.probeX, c.probeY), meters.At(c.probeX, c.probeY)) << c.arguments;
    // Opaque, as the window shows it, where an edge falls between pixels too (at 1.5, the top bar's).
    bool opaque = true;
    for (size_t alpha = 3; alpha < meters.rgba.size(); alpha += 4)
      opaque = opaque && meters.rgba[alpha] == 0xFF;
    EXPECT_TRUE(opaque) << c.arguments;
  }
}

// A click that changes the editor's scale (the plug-in menu's scale items) or its layout (the
// compact switch) moves the later clicks with it: each lands on the control at its layout point as
// the editor is then, or fails the run when it lies outside the editor as it is then.
TEST_F(AuHostEditor, ClicksFollowTheScaleAndLayoutThatEarlierClicksChanged)
{
  const std::string sample = Quoted(product_test::WriteTone(Path("tone.wav"), 0.5, 2));
  // The plug-in menu opened, and its items that set the scale back to 1 and down to its least.
  const std::string resetScale = " --click 70,24 --click 60,216", leastScale = " --click 70,24 --click 60,232";
  // The submenu of fixed scales opens as the pointer comes to its item; its 150 %.
  const std::string fixedScale = " --click 70,24 --click 60,251 --click 255,315";
  const std::string compact = " --click 170,23";  // the switch to the compact layout, 304 points wide
  const std::string graph = std::string(" --click ") + kGraphButton, setup = std::string(" --click ") + kSetupButton;
  struct Case
  {
    std::string arguments;
    std::string parameter;  // what the last click set, as the state saved holds it
    int width, height;      // the picture's
    std::string error;      // instead, when the run fails
  };
  const Case cases[] = {
    {"--scale 1.5" + resetScale + graph, "DisplayMode", 832, 446, ""},
    {"--scale 2" + resetScale + setup, "Setup", 832, 446, ""},
    {leastScale + setup, "Setup", 416, 223, ""},
    {fixedScale + setup, "Setup", 1248, 669, ""},
    {compact + setup, "", 0, 0, "--click 458,18 lies outside the editor of 304x446"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.arguments);
    const std::string png = Path("out.png"), state = Path("state.plist");
    std::filesystem::remove(png);
    std::filesystem::remove(state);
    const ShellRun run = Run("editor " + sample + " --png " + Quoted(png) + " --state-out " + Quoted(state) + " " +
                             c.arguments);
    if (!c.error.empty())
    {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(err, "au-host: " + c.error + "\n");
      EXPECT_FALSE(std::filesystem::exists(png));
      EXPECT_FALSE(std::filesystem::exists(state));
      continue;
    }
    ASSERT_EQ(run.status, 0) << err;
    EXPECT_NE(StateChunkText(state).find("<Param name=\"" + c.parameter + "\" val=\"1.000000\""), std::string::npos);
    const Picture picture = Read(png);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

TEST_F(AuHostEditor, BadRequestsFailOnOneLineAndLeaveNoPicture)
{
  const std::string sample = Quoted(SAMPLE_WAV);
  const std::string editor = "editor " + sample + " --png " + Quoted(Path("out.png"));
  const std::string size = "--size needs WIDTHxHEIGHT in whole points from 1 to 10000, not ";
  const std::string scale = "--scale needs a number above 0 and at most 10, not ";
  const std::string click = "--click needs X,Y in editor coordinates, not ";
  struct Case
  {
    std::string arguments;
    std::string error;
  };
  const Case cases[] = {
    {editor + " --click 10", click + "\"10\""},
    {editor + " --click 10,-1", click + "\"10,-1\""},
    {editor + " --click inf,10", click + "\"inf,10\""},
    {editor + " --size 800x", size + "\"800x\""},
    {editor + " --size 0x400", size + "\"0x400\""},
    {editor + " --size 1e3x600", size + "\"1e3x600\""},
    {editor + " --size 99999999999x600", size + "\"99999999999x600\""},
    {editor + " --scale big", scale + "\"big\""},
    {editor + " --scale 0", scale + "\"0\""},
    {editor + " --scale nan", scale + "\"nan\""},
    {editor + " --scale 1.5x", scale + "\"1.5x\""},
    {editor + " --click 832,10", "--click 832,10 lies outside the editor of 832x446"},
    {editor + " --scale 2 --click 10,446", "--click 10,446 lies outside the editor of 832x446"},
    // The view's whole pixels cut its last point short: 832 points at 0.7 take 582.4.
    {editor + " --scale 0.7 --click 831.5,10", "--click 831.5,10 lies outside the editor of 831.4x445.7"},
    {editor + " --set \"GUI Scale=2\" --click 10,10",
     "--set \"GUI Scale\" does not reach the editor, by whose scale --click, --size and --scale go: give --scale"},
    {"editor " + sample + " --png " + Quoted(Path("no/such/folder/out.png")),
     "cannot write " + Path("no/such/folder/out.png") + ": creating it failed (" + std::strerror(ENOENT) + ")"},
    {"editor " + Quoted(Path("missing.wav")) + " --png " + Quoted(Path("out.png")),
     "cannot read " + Path("missing.wav") + ": it does not exist"},
  };
  for (const Case& c : cases)
  {
    const ShellRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(err, "au-host: " + c.error + "\n") << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    // Not the picture, nor a part of one.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.arguments;
  }
  // A folder in the picture's place is refused before anything is measured or written.
  const std::string taken = Path("taken.png");
  std::filesystem::create_directory(taken);
  const ShellRun run = Run("editor " + sample + " --png " + Quoted(taken) + " --csv " + Quoted(Path("a.csv")));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(err, "au-host: cannot write " + taken + ": it is a folder\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(taken));
  EXPECT_FALSE(std::filesystem::exists(Path("a.csv")));
}

// The meters as silence and a clipped square wave leave them, PSR below the loudness bars: the
// band's centre far below and far above the scale, a negative ratio. The reference labels (white)
// of markers off the scale would stand between the bar and its value row, or under the bar's top
// edge; none shows. The eight channels that are not measured draw no hold line along the floor.
TEST_F(AuHostEditor, MetersOfSilenceAndOfASquareWaveShowNoLabelOffTheScaleNorAFloorRule)
{
  constexpr uint32_t kRate = 48000, kFrames = 4 * kRate;  // the short-term window full
  const struct
  {
    const char* name;
    float (*sample)(uint32_t n);
  } cases[] = {{"silence", [](uint32_t) { return 0.0f; }},
               {"square", [](uint32_t n) { return (n / 240) % 2 ? 0.99f : -0.99f; }}};
  // The dynamics bar (456..488) and its rows: bar 94..402 under the zero mark, value row from 409.
  const auto ink = [](const Picture& p, int top, int bottom, bool (*is)(const Colour&)) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 456; x < 488; ++x)
        count += is(p.At(x, y)) ? 1 : 0;
    return count;
  };
  const auto white = [](const Colour& c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    ASSERT_EQ(audioFileAllocate(&buffer, kFrames, 2, 16, kRate, 0), AudioFileResult::kOk);
    for (uint32_t n = 0; n < 2 * kFrames; ++n)
      buffer.samples[n] = c.sample(n % kFrames);
    const std::string wav = Path(std::string(c.name) + ".wav"), png = Path(std::string(c.name) + ".png");
    ASSERT_EQ(audioFileWriteWav(&buffer, wav.c_str()), AudioFileResult::kOk);
    audioFileFree(&buffer);
    ASSERT_EQ(Run("editor " + Quoted(wav) + " --png " + Quoted(png)).status, 0) << err;
    const Picture picture = Read(png);
    ASSERT_EQ(picture.width, 832);
    EXPECT_EQ(ink(picture, 403, 408, white), 0) << "between the bar and the value row";
    EXPECT_EQ(ink(picture, 96, 105, white), 0) << "under the bar's top edge";
    EXPECT_GT(ink(picture, 409, 418, [](const Colour& c) { return c[0] > 90 && c[1] > 90 && c[2] > 90; }), 0)
      << "the read-out";
    // The hold lines' violet along the floor of the unmeasured channels' bars.
    int floorRule = 0;
    for (int x = 600; x < 780; ++x)
      for (int y = 398; y < 405; ++y)
        floorRule += picture.At(x, y)[0] > 120 && picture.At(x, y)[1] < 80 && picture.At(x, y)[2] > 150 ? 1 : 0;
    EXPECT_EQ(floorRule, 0);
  }
}

// The editor's export buttons clicked in a picture run: their save dialogs take the files given,
// and without one the run says in one line that no file was chosen, and goes on, after a factory
// preset too, which is chosen from the editor's menu. A menu the last click left open, which hides
// the buttons, is closed for au-host's own exports, and the editor keeps its size.
TEST_F(AuHostEditor, ExportButtonsTakeTheFilesGivenOrSayNoneWasChosen)
{
  const std::string tone = Quoted(product_test::WriteTone(Path("tone.wav"), 0.5, 2));
  const std::string picture = " --png " + Quoted(Path("out.png"));
  const char* const kCsvButton = " --click 499,26";
  const char* const kLogButton = " --click 533,26";

  ShellRun run;
  for (const char* preset : {"", " --preset Factory/Init"})
  {
    run = Run("editor " + tone + picture + preset + kCsvButton + kLogButton);
    EXPECT_EQ(run.status, 0) << err;
    EXPECT_EQ(err,
              "au-host: no file chosen for the .csv export (give --csv FILE)\n"
              "au-host: no file chosen for the .log export (give --log FILE)\n")
      << preset;
  }

  const std::string csv = Path("clicked.csv"), log = Path("given.log");
  run = Run("editor " + tone + picture + kCsvButton + " --csv " + Quoted(csv) + " --log " + Quoted(log));
  EXPECT_EQ(run.status, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(plugin_test::ReadFile(csv).find("Time,IL"), std::string::npos);
  EXPECT_NE(plugin_test::ReadFile(log).find("Integrated Loudness (IL)"), std::string::npos);

  const std::string afterMenu = Path("after-menu.csv"), state = Path("state.plist");
  run = Run("editor " + tone + picture + " --scale 0.5 --click 70,24 --csv " + Quoted(afterMenu) +  // the plug-in menu
            " --state-out " + Quoted(state));
  EXPECT_EQ(run.status, 0) << err;
  EXPECT_NE(plugin_test::ReadFile(afterMenu).find("Time,IL"), std::string::npos);
  for (const char* size :
       {"<Param name=\"GUI Width\" val=\"832.000000\"", "<Param name=\"GUI Height\" val=\"446.000000\""})
    EXPECT_NE(StateChunkText(state).find(size), std::string::npos) << size;

  const std::pair<const char*, const char*> misnamed[] = {
    {" --csv table.txt", "--csv needs a file name ending in .csv"},
    {" --log summary", "--log needs a file name ending in .log"}};
  for (const auto& [option, error] : misnamed)
  {
    run = Run("editor " + tone + picture + option);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(err.substr(0, err.find('\n')), std::string("au-host: ") + error);
  }
}

// Nobody is at the editor of a picture: what the plug-in tells its person in a message box, such
// as a preset it could not save, is told on stderr, in one line.
TEST_F(AuHostEditor, AMessageBoxIsToldOnStderr)
{
  // The plug-in's own folder for its default preset cannot be made: a file stands in its place.
  const std::string plugInFolder = home + "/.local/share/Vantorelix/AU";
  std::filesystem::create_directories(std::filesystem::path(plugInFolder).parent_path());
  plugin_test::WriteFile(plugInFolder, "");
  const char* const kSaveAsDefault = " --click 670,23 --click 678,119";  // the preset menu's item

  const ShellRun run = Run("editor " + Quoted(product_test::WriteTone(Path("tone.wav"), 0.5, 2)) + " --png " +
                           Quoted(Path("out.png")) + kSaveAsDefault);
  EXPECT_EQ(run.status, 0) << err;
  EXPECT_EQ(err,
            "au-host: Save as default: The default preset could not be saved: " + plugInFolder + "/default.zvp [OK]\n");
}

// A box about an export clicked in the editor, which the plug-in could not write (here for a limit
// on the size of files), names the file given for it, not the one staged in its stead.
TEST_F(AuHostEditor, AMessageBoxNamesTheExportsFileAsGiven)
{
  const std::string csv = Path("given.csv");
  const ShellRun run = Run("editor " + Quoted(product_test::WriteTone(Path("tone.wav"), 20.0, 2)) + " --png " +
                             Quoted(Path("out.png")) + " --csv " + Quoted(csv) + " --click 499,26",
                           "ulimit -f 40; ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "au-host: Export CSV: The CSV file could not be saved: " + csv + " [OK]\n");
  EXPECT_EQ(err.find(".vantorelix-"), std::string::npos) << err;
}

// The compact layout is narrower than the editor's top bar, whose export buttons it leaves out:
// --csv and --log say so and name the setting that shows them. Where the layout is known from the
// settings (set, or from a state) that is said before the render, with the audio piped in left
// unread (its writer finds the pipe closed, where it would finish with status 0 had au-host read
// it all); where a click switched to it, once the exports are made, without the setting, which is
// made before the clicks. A click that switches back to the full layout makes them. Tooltips
// switched off, by which the buttons are found, are told of before the render too.
TEST_F(AuHostEditor, ExportsInTheCompactLayoutSayWhatShowsTheirButtons)
{
  const std::string tone = Quoted(product_test::WriteTone(Path("tone.wav"), 4.0, 2));
  const std::string state = Quoted(Path("compact.plist")), untipped = Quoted(Path("untipped.plist"));
  ASSERT_EQ(Run("measure " + tone + " --set \"GUI Layout=Compact\" --state-out " + state).status, 0) << err;
  ASSERT_EQ(Run("measure " + tone + " --set \"Toggle Tooltips=off\" --state-out " + untipped).status, 0) << err;
  const std::string csv = " --csv " + Quoted(Path("a.csv")), log = " --log " + Quoted(Path("a.log"));
  const std::string png = " --png " + Quoted(Path("out.png")), layoutSwitch = " --click 170,23";
  const std::string writer = Path("writer-status.txt"),
                    piped = "(cat " + tone + "; echo $? >" + Quoted(writer) + ") | ";
  const auto noButton = [](const char* type, const char* remedy = "--set \"GUI Layout=Full\" shows it") {
    return std::string("au-host: the editor shows no .") + type + " export button in its compact layout (" + remedy +
           ")\n";
  };
  const struct
  {
    std::string arguments, input, error;
  } cases[] = {
    {"measure - --set \"GUI Layout=Compact\"" + csv + log, piped, noButton("csv")},
    {"measure - --state-in " + state + log, piped, noButton("log")},
    {"editor - --state-in " + state + png + csv, piped, noButton("csv")},
    {"measure - --state-in " + untipped + csv, piped,
     "au-host: the editor shows no .csv export button (are its tooltips switched off?)\n"},
    {"editor " + tone + png + layoutSwitch + log, "",
     noButton("log", "the clicks left it there; the full layout shows it")},
    {"editor " + tone + " --state-in " + state + png + layoutSwitch + csv + log, "", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.arguments);
    for (const char* file : {"a.csv", "a.log", "out.png", "writer-status.txt"})
      std::filesystem::remove(Path(file));
    const ShellRun run = Run(c.arguments, c.input);
    if (c.error.empty())
    {
      EXPECT_EQ(run.status, 0) << err;
      EXPECT_EQ(err, "");
      EXPECT_NE(plugin_test::ReadFile(Path("a.csv")).find("Time,IL"), std::string::npos);
      EXPECT_NE(plugin_test::ReadFile(Path("a.log")).find("Integrated Loudness (IL)"), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(err, c.error);
    if (!c.input.empty())
    {
      EXPECT_NE(plugin_test::ReadFile(writer), "0\n");
    }
    for (const char* file : {"a.csv", "a.log", "out.png"})
      EXPECT_FALSE(std::filesystem::exists(Path(file))) << file;
  }
}

// The update check, which the plug-in makes as its editor is first shown, waits on the main thread
// for a server that takes the connection and never answers: after two seconds au-host says once
// what it waits for, for how long at most and how to run without the check. The server here is a
// socket of the test's that listens on the loopback address and is never read; the run is ended
// once it has spoken, or after twenty seconds.
TEST_F(AuHostEditor, AnUpdateServerThatDoesNotAnswerIsToldOfOnce)
{
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(server, 4), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string errors = Path("stderr.txt");
  const std::string serverSetting = " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:" +
                                    std::to_string(ntohs(address.sin_port)) + " ";
  const ShellRun run = Shell("HOME=" + Quoted(home) + serverSetting + Quoted(AU_HOST) + " list-presets >/dev/null 2>" +
                             Quoted(errors) + " & pid=$!; n=0; until grep -q waiting " + Quoted(errors) +
                             " || [ $n -ge 200 ]; do sleep 0.1; n=$((n + 1)); done; sleep 0.3; "
                             "kill -KILL $pid; wait $pid");
  EXPECT_EQ(run.status, 128 + SIGKILL);
  EXPECT_EQ(plugin_test::ReadFile(errors),
            "au-host: waiting for the update server, for 30 seconds at most; to run without the check, save the "
            "plug-in's default preset with \"Online Update Check\" off, or point VANTORELIX_UPDATE_SERVER at a "
            "server of your own\n");
  // As it says, a default preset with the check off keeps the editor off the network: the server
  // is not asked again (the connection above is the only one it may hold).
  plugin_test::PresetDoc noCheck;
  noCheck.presetOpen = "<Preset name=\"Init\">";
  noCheck.params = "<Param name=\"Online Update Check\" val=\"0\" />";
  std::filesystem::create_directories(home + "/.local/share/Vantorelix/AU");
  plugin_test::WriteFile(home + "/.local/share/Vantorelix/AU/default.zvp", noCheck.Text());
  const ShellRun quiet = Shell("HOME=" + Quoted(home) + serverSetting + "timeout 20 " + Quoted(AU_HOST) +
                               " list-presets >/dev/null 2>" + Quoted(errors));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(plugin_test::ReadFile(errors), "");
  int taken = 0;
  fcntl(server, F_SETFL, O_NONBLOCK);
  for (int connection; (connection = accept(server, nullptr, nullptr)) >= 0; ++taken)
    close(connection);
  close(server);
  EXPECT_LE(taken, 1);
}

}  // namespace
