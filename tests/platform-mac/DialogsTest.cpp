/*
 * Tests the editor's dialogs on the mac platform layer, each answered by a scripted person:
 * alerts, file and folder panels, the colour panel, the clipboard, the desktop opener for links
 * and files, parsing of zenity colour answers, and tooltips. DialogTest adds a ScriptedPerson to
 * the editor fixture. Each test opens the editor, sets the person's answer (button, path or
 * colours), then checks two things: the value the graphics call returns and the question the
 * person recorded. OpenerTest replaces the platform opener with a recorder for its lifetime.
 * XdgOpenTest points $PATH at a temporary folder that holds an xdg-open script written by the
 * test. Work that finishes later, such as colour picks and reaping openers, is delivered by
 * platform::AdvanceClock and platform::RunMainLoop.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "graphics/IPopupMenuControl.h"
#include "host/EditorWindow.h"
#include "platform/AppKit/NSPasteboard.h"
#include "platform/AppKit/NSWorkspace.h"
#include "tests/platform-mac/EditorFixture.h"
#include "tests/platform-mac/ScriptedPerson.h"

namespace vtest {
namespace {

using platform::AlertButton;

class DialogTest : public EditorTest
{
protected:
  // Answers each dialog with the button, path or colours set on it and records every question it
  // is asked. Its lists grow across calls within one test, so an index such as files[1] counts the
  // dialogs shown so far.
  ScriptedPerson person;
};

TEST_F(DialogTest, EachAlertTypeShowsItsButtonsAndAnswersByTheButtonPressedAlsoToItsCompletion)
{
  Open();
  struct Case
  {
    int type;
    const char* buttons;  // default|alternate|other, as the panel shows them
    int onDefault, onAlternate, onOther;
  };
  // Each row gives the buttons as default|alternate|other and the answer for each pressed button.
  // Where a type shows no third button, pressing Other answers as Default, e.g. type 1 with Other
  // gives 1.
  const Case cases[] = {
    {0, "OK||", 1, 1, 1},    {1, "OK|Cancel|", 1, 2, 1},    {3, "Yes|Cancel|No", 6, 2, 7},
    {4, "Yes|No|", 6, 7, 6}, {5, "Retry|Cancel|", 4, 2, 4},
  };
  for (const Case& c : cases)
  {
    const int expected[] = {c.onDefault, c.onAlternate, c.onOther};
    int i = 0;
    // The order Default, Alternate, Other matches the order of expected, which i walks through.
    for (AlertButton button : {AlertButton::Default, AlertButton::Alternate, AlertButton::Other})
    {
      person.button = button;
      // Cleared for every press so that alerts[0] is always this call's question.
      person.alerts.clear();
      std::vector<int> heard;
      const int answer = delegate.Graphics()->ShowAlert("100% done", "Title", c.type,
                                                        [&](int result) { heard.push_back(result); });
      EXPECT_EQ(answer, expected[i++]) << c.type;
      // The completion must run exactly once and hear the same value ShowAlert returns.
      EXPECT_EQ(heard, std::vector<int>{answer}) << c.type << ": the completion hears it once";
      ASSERT_EQ(person.alerts.size(), 1u);
      const platform::AlertQuestion& asked = person.alerts[0];
      EXPECT_EQ(asked.defaultButton + "|" + asked.alternateButton + "|" + asked.otherButton, c.buttons);
      EXPECT_EQ(asked.title, "Title");
      EXPECT_EQ(asked.message, "100% done");  // the text is never read as a format
    }
  }
  // Type 2 and unknown types show nothing and answer Cancel, to a completion too.
  person.alerts.clear();
  for (int type : {2, 6, -1})
  {
    int heard = 0;
    EXPECT_EQ(delegate.Graphics()->ShowAlert("text", "caption", type, [&](int result) { heard = result; }), 2);
    EXPECT_EQ(heard, 2) << type;
    // A null completion is accepted; only the return value carries the answer.
    EXPECT_EQ(delegate.Graphics()->ShowAlert("text", "caption", type, nullptr), 2) << "no completion";
  }
  // alerts was cleared before the loop, so an empty list means none of the six calls showed a
  // panel.
  EXPECT_TRUE(person.alerts.empty());
}

TEST_F(DialogTest, AnAlertReleasesTheMouseBeforeItShowsAndTakesAnyText)
{
  Open();
  // The press captures the control under the pointer, which the alert must release.
  Mouse(NSEventTypeLeftMouseDown, 150, 150);
  ASSERT_TRUE(delegate.Graphics()->ControlIsCaptured());
  bool capturedWhileShown = true;
  // onAlert runs while the panel is up, so it samples capture at the moment of showing, not after
  // the call returns.
  person.onAlert = [&] { capturedWhileShown = delegate.Graphics()->ControlIsCaptured(); };
  // A null message and a title holding a byte that is not valid UTF-8: the expectations show null
  // becomes empty text and the byte becomes '?'.
  delegate.Graphics()->ShowAlert(nullptr, "bad \xff text", 0, nullptr);
  EXPECT_FALSE(capturedWhileShown);
  EXPECT_EQ(person.alerts.at(0).message, "");
  EXPECT_EQ(person.alerts.at(0).title, "bad ? text");
}

TEST_F(DialogTest, AFileDialogSplitsTheChosenPathOrLeavesThePathWhenCancelled)
{
  Open();
  IGraphicsMac& g = *delegate.Graphics();
  std::string name = "old.mcls";
  std::string folder = "/start/";
  // No path is set on the person, so the panel is cancelled: the name is emptied and the folder is
  // left as it was.
  g.AskForFile(name, folder, false, "mcls");
  EXPECT_EQ(name, "");
  EXPECT_EQ(folder, "/start/");
  ASSERT_EQ(person.files.size(), 1u);
  EXPECT_FALSE(person.files[0].save);
  EXPECT_EQ(person.files[0].directory, "/start/");
  EXPECT_EQ(person.files[0].file, "old.mcls");
  EXPECT_EQ(person.files[0].allowedFileTypes, std::vector<std::string>{"mcls"});

  // A chosen path comes back whole in name, and its directory, with a trailing slash, in folder.
  person.path = "/Users/me/presets/loud.xml";
  // The types text is split on spaces, so "zvp xml" gives two allowed types.
  g.AskForFile(name, folder, true, "zvp xml");
  EXPECT_EQ(name, "/Users/me/presets/loud.xml");
  EXPECT_EQ(folder, "/Users/me/presets/");
  EXPECT_TRUE(person.files[1].save);
  EXPECT_EQ(person.files[1].file, "");  // the name was emptied by the cancel
  EXPECT_EQ(person.files[1].allowedFileTypes, (std::vector<std::string>{"zvp", "xml"}));

  person.path = "/top.zvp";  // in the root folder
  // A null type list sets no filter on the panel.
  g.AskForFile(name, folder, false, nullptr);
  EXPECT_EQ(folder, "/");
  EXPECT_TRUE(person.files[2].allowedFileTypes.empty());

  IGraphicsMac closed(delegate, 100, 100, 60, 1.f);  // no view: nothing is shown
  closed.AskForFile(name, folder, false, "mcls");
  EXPECT_EQ(name, "");
  // The count stays at 3, so no panel was shown, yet name, which held "/top.zvp", was still
  // emptied.
  EXPECT_EQ(person.files.size(), 3u);
}

TEST_F(DialogTest, AFolderDialogStartsOnTheDesktopAndACancelEmptiesTheFolder)
{
  Open();
  std::string folder;
  person.path = "/Users/me/Exports";
  // The chosen folder is returned with a trailing slash appended.
  EXPECT_TRUE(delegate.Graphics()->AskForFolder(folder));
  EXPECT_EQ(folder, "/Users/me/Exports/");
  const platform::FileQuestion& asked = person.files.at(0);
  // folder was empty, so the first panel starts on the desktop.
  EXPECT_EQ(asked.directory, "~/Desktop");
  EXPECT_EQ(asked.title, "Choose a Directory");
  EXPECT_TRUE(asked.chooseDirectories);
  EXPECT_FALSE(asked.chooseFiles);
  EXPECT_TRUE(asked.canCreateDirectories);

  // With no path, the next panel is cancelled.
  person.path.reset();
  EXPECT_FALSE(delegate.Graphics()->AskForFolder(folder));
  // The second panel starts in the folder left by the previous choice.
  EXPECT_EQ(person.files.at(1).directory, "/Users/me/Exports/");
  EXPECT_EQ(folder, "");
}

TEST_F(DialogTest, TheColourFunctionHearsEveryColourPickedTheLastOneFinal)
{
  Open();
  // Three picks in order; the function must hear each one, not only the last.
  person.colours = {NSColor::colorWithDeviceRed(1, 0, 0, 1), NSColor::colorWithDeviceRed(0, 1, 0, 0.5),
                    NSColor::colorWithDeviceRed(0.2, 0.4, 0.6, 0.8)};
  std::vector<IColor> heard;
  EXPECT_TRUE(
    delegate.Graphics()->AskForColor(IColor(255, 10, 20, 30), "Pick", [&](const IColor& c) { heard.push_back(c); }));
  EXPECT_TRUE(heard.empty());  // the panel returns at once; the person picks later
  // Running the loop delivers the picks that the person makes after the panel opened.
  platform::RunMainLoop();
  ASSERT_EQ(person.colourStarts.size(), 1u);
  // The panel starts from the colour passed in: blue 30 of 255 becomes 30/255.
  EXPECT_NEAR(person.colourStarts[0].blueComponent(), 30 / 255.0, 1e-9);
  // Components are scaled by 255 and rounded down, with alpha first in IColor: alpha 0.5 gives
  // 127, and 0.2, 0.4, 0.6, 0.8 give 51, 102, 153, 204.
  EXPECT_EQ(heard, (std::vector<IColor>{IColor(255, 255, 0, 0), IColor(127, 0, 255, 0), IColor(204, 51, 102, 153)}));
}

TEST_F(DialogTest, AWideGamutColourIsHeldToTheChannelsRange)
{
  Open();
  // Values outside 0..1 are clamped: red 1.25 gives 255, green -0.1 gives 0, blue 0.5 gives 127,
  // alpha 1.5 gives 255.
  person.colours = {NSColor::colorWithDeviceRed(1.25, -0.1, 0.5, 1.5)};
  std::vector<IColor> heard;
  delegate.Graphics()->AskForColor(IColor(), "", [&](const IColor& c) { heard.push_back(c); });
  platform::RunMainLoop();
  EXPECT_EQ(heard, (std::vector<IColor>{IColor(255, 255, 0, 127)}));
}

TEST_F(DialogTest, AColourPickedAfterTheEditorClosedReachesNoOneThoughTheHostKeepsTheView)
{
  // The host holds a shared reference to the view, so the view outlives the editor's close.
  const std::shared_ptr<NSResponder> kept = Open()->shared_from_this();
  person.colours = {NSColor::colorWithDeviceRed(1, 0, 0, 1)};
  int heard = 0;
  delegate.Graphics()->AskForColor(IColor(), "", [&](const IColor&) { ++heard; });
  delegate.CloseWindow();
  // The panel stays up after the close, so picks can still arrive.
  ASSERT_TRUE(NSColorPanel::sharedColorPanel().isVisible());
  platform::RunMainLoop();
  EXPECT_EQ(heard, 0);
}

TEST_F(DialogTest, TheClipboardGivesBackWhatWasWrittenAndNothingOnceCleared)
{
  Open();
  IGraphicsMac& g = *delegate.Graphics();
  // Starts non-empty so that the failed read can be seen to empty it.
  std::string text = "stale";
  ASSERT_TRUE(g.WriteClipboardText("-23.0 LUFS"));
  EXPECT_TRUE(g.ReadClipboardText(text));
  EXPECT_EQ(text, "-23.0 LUFS");
  // The pasteboard is cleared from outside the editor.
  NSPasteboard::generalPasteboard().clearContents();
  EXPECT_FALSE(g.ReadClipboardText(text));
  EXPECT_EQ(text, "");
}

// What the desktop's opener is handed; it opens nothing.
class OpenerTest : public DialogTest
{
protected:
  // Installs a recorder as the opener for the fixture's lifetime. It answers with opens, so a test
  // can make opening fail.
  OpenerTest()
  {
    platform::SetOpener([this](const std::string& target) {
      handed.push_back(target);
      return opens;
    });
  }
  // Clears the recorder so it does not outlive the fixture whose members it captures.
  ~OpenerTest() override { platform::SetOpener(nullptr); }

  std::vector<std::string> handed;
  bool opens = true;
};

TEST_F(OpenerTest, WebLinksAndFilesOpenOnlyWhenAURLCanBeMadeAndTheFileExists)
{
  Open();
  // The process id in the name keeps concurrent runs from sharing the file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vantorelix-manual-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file) << "pdf";
  const NSWorkspace& workspace = NSWorkspace::sharedWorkspace();
  struct Case
  {
    const char* text;
    bool opens;
  };
  const std::string existing = file.string();
  // The workspace record is shared across tests, so counts are taken relative to this point.
  const size_t openedBefore = workspace.opened().size();
  const Case cases[] = {
    {"https://example.com/products/vantoreli#Changelog", true},
    {"https://example.com/a page", false},  // a space: no URL
    {"http://example.com/%zz", false},      // a broken escape
    {existing.c_str(), true},
    {"/no/such/manual.pdf", false},
    {"", false},
    {nullptr, false},
  };
  for (const Case& c : cases)
  {
    const size_t before = workspace.opened().size();
    EXPECT_EQ(delegate.Graphics()->OpenWebLink(c.text), c.opens) << (c.text ? c.text : "null");
    EXPECT_EQ(workspace.opened().size(), before + (c.opens ? 1 : 0));
  }

  const size_t opened = workspace.opened().size();
  // With selection, the file's parent folder is opened and the file itself is recorded as
  // selected.
  EXPECT_TRUE(delegate.Graphics()->ShowInFileBrowser(existing.c_str(), true));
  EXPECT_EQ(workspace.opened().at(opened), file.parent_path().string());
  EXPECT_EQ(workspace.selected().back(), existing);
  // Without selection, the file itself is opened.
  EXPECT_TRUE(delegate.Graphics()->ShowInFileBrowser(existing.c_str(), false));
  EXPECT_EQ(workspace.opened().back(), existing);
  EXPECT_FALSE(delegate.Graphics()->ShowInFileBrowser("", false));
  EXPECT_FALSE(delegate.Graphics()->ShowInFileBrowser("/no/such/file", true));
  // Every open the workspace saw in this test went through the opener, in the same order.
  EXPECT_EQ(handed,
            std::vector<std::string>(workspace.opened().begin() + long(openedBefore), workspace.opened().end()));

  // What the opener cannot open is not opened.
  opens = false;
  EXPECT_FALSE(delegate.Graphics()->OpenWebLink("https://example.com/products/vantoreli#Changelog"));
  EXPECT_FALSE(delegate.Graphics()->OpenWebLink(existing.c_str()));
  // The two refused opens were handed to the opener but never reached the workspace, hence the
  // minus 2.
  EXPECT_EQ(workspace.opened().size(), openedBefore + handed.size() - 2);
  std::filesystem::remove(file);
}

TEST_F(OpenerTest, TheSharedDocumentsFolderIsTheFirstSystemDataFoldersDocumentation)
{
  Open();
  // A data folder shaped like a system data folder, holding doc/Vantorelix/Vantorelix manual.pdf.
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("vantorelix-shared-" + std::to_string(::getpid()));
  const std::filesystem::path manual = data / "doc/Vantorelix/Vantorelix manual.pdf";
  std::filesystem::create_directories(manual.parent_path());
  std::ofstream(manual) << "pdf";
  // Kept so the variable can be restored, or unset if it was absent.
  const char* before = std::getenv("XDG_DATA_DIRS");
  const std::string kept = before ? before : "";
  struct Case
  {
    std::string dataDirs;
    std::string path;
    std::string opened;  // empty: nothing
    std::string said;    // on stderr
  };
  const std::string shared = "/Users/Shared/Documents/Vantorelix/Vantorelix manual.pdf";
  const std::string other = "/Users/Shared/DocumentsVantorelix/Vantorelix manual.pdf";
  // A path under the shared documents prefix is looked up under the first XDG_DATA_DIRS folder.
  // The trailing slash in the first entry still yields one path. The third row shows a path that
  // only resembles the prefix is left as it stands.
  const Case cases[] = {
    {data.string() + "/:/usr/share", shared, manual.string(), ""},
    // Only an absolute first folder counts.
    {"relative:" + data.string(), shared, "",
     "cannot open /usr/local/share/doc/Vantorelix/Vantorelix manual.pdf: it does not exist\n"},
    {data.string(), other, "", "cannot open " + other + ": it does not exist\n"},
    // What the path holds that a terminal would act on is told escaped.
    {"/nowhere\x1b[2J\n", shared, "",
     "cannot open /nowhere\\x1b[2J\\n/doc/Vantorelix/Vantorelix manual.pdf: it does not exist\n"},
  };
  for (const Case& c : cases)
  {
    setenv("XDG_DATA_DIRS", c.dataDirs.c_str(), 1);
    handed.clear();
    // Captures stderr so that a failed open's message can be compared.
    testing::internal::CaptureStderr();
    EXPECT_EQ(delegate.Graphics()->OpenWebLink(c.path.c_str()), !c.opened.empty()) << c.dataDirs << " " << c.path;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handed, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    // Compares only the text after the first ": ", so whatever comes before it is not pinned.
    EXPECT_EQ(said.empty() ? "" : said.substr(said.find(": ") + 2), c.said) << said;
  }
  // Restores the variable to its value before the test, or unsets it if it was absent.
  before ? setenv("XDG_DATA_DIRS", kept.c_str(), 1) : unsetenv("XDG_DATA_DIRS");
  std::filesystem::remove_all(data);
}

// The desktop's own opener, xdg-open, as a script of the test's in a folder of its own, which
// $PATH leads to while the test runs.
class XdgOpenTest : public DialogTest
{
protected:
  XdgOpenTest()
  {
    std::filesystem::create_directories(folder / "bin");
    // PATH is replaced entirely, so the test's script is the only xdg-open that can be found.
    setenv("PATH", (folder / "bin").c_str(), 1);
  }
  void SetUp() override
  {
    // The editor opens after PATH is set, so every open in these tests uses the script.
    DialogTest::SetUp();
    Open();
  }
  ~XdgOpenTest() override
  {
    // Restores PATH and removes the folder with its script.
    setenv("PATH", keptPath.c_str(), 1);
    std::filesystem::remove_all(folder);
  }
  // The opener runs these lines of the shell.
  void WriteOpener(const std::string& body)
  {
    const std::filesystem::path script = folder / "bin/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    // owner_all grants execute permission, without which the shell cannot run the script.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("vantorelix-opener-" + std::to_string(::getpid()));
  // Member initializers run before the constructor body, so this captures PATH before it is
  // replaced.
  const std::string keptPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* link = "https://example.com/products/vantoreli#Changelog";
};

// xdg-open when $PATH has it, else a line on stderr and nothing opened.
TEST_F(XdgOpenTest, TheDesktopOpenerIsXdgOpenAndItsAbsenceIsSaid)
{
  const std::filesystem::path record = folder / "opened.txt";
  // The script appends its first argument to the record file, one per line.
  WriteOpener("printf '%s\\n' \"$1\" >> '" + record.string() + "'");
  EXPECT_TRUE(delegate.Graphics()->OpenWebLink(link));
  std::string opened;
  // Reads the first whitespace-separated word; the link contains no spaces.
  std::ifstream(record) >> opened;
  EXPECT_EQ(opened, link);

  // The folder without bin contains no xdg-open, so the opener cannot be found.
  setenv("PATH", folder.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(delegate.Graphics()->OpenWebLink(link));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::string("cannot open ") + link + ": xdg-open is not installed (xdg-utils)\n"),
            std::string::npos)
    << said;
  // Exactly one line is written for the failed open.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

// xdg-open is waited for: one that finds nothing to open the target with (no application opens
// folders, say) fails the open. Every opener is reaped once it ends: at once, or, outliving the
// wait as the application it runs, from the main run loop.
TEST_F(XdgOpenTest, AnOpenerIsReapedAndOneThatFailsFailsTheOpen)
{
  // No child of this process is left, running or ended; one ended would be reaped here.
  const auto noChildLeft = [] { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; };
  // The script's exit status decides the result: 0 opens and 3 fails.
  for (auto [body, opens] : {std::pair{"exit 0", true}, std::pair{"exit 3", false}})
  {
    WriteOpener(body);
    EXPECT_EQ(delegate.Graphics()->OpenWebLink(link), opens) << body;
    EXPECT_TRUE(noChildLeft()) << body;
  }

  WriteOpener("exec /bin/sleep 3");  // $PATH holds the opener alone
  EXPECT_TRUE(delegate.Graphics()->OpenWebLink(link));
  // The open returned while the opener is still running, so a child remains.
  EXPECT_FALSE(noChildLeft());  // still running
  siginfo_t ended{};
  // Blocks until the sleep ends but leaves it unreaped because of WNOWAIT, so only the main loop
  // can reap it.
  ASSERT_EQ(waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT), 0);  // ended, not reaped
  // Advancing the clock and running the loop lets the editor's reaper collect the ended child.
  platform::AdvanceClock(1.0);
  platform::RunMainLoop();
  EXPECT_TRUE(noChildLeft());
}

// The live window's colour dialog is zenity's, whose answer is a text.
TEST(ZenityColour, OpaqueAndTranslucentAnswersGiveTheirChannelsAndOthersNothing)
{
  struct Case
  {
    const char* answer;
    int red, green, blue;  // -1: nothing
  };
  // Accepted forms are rgb with three channels in 0..255 and rgba with an alpha in 0..1. Rejected
  // are channels out of range, wrong counts, a missing or trailing character, a hex form and empty
  // text.
  const Case cases[] = {
    {"rgb(255,56,45)", 255, 56, 45},
    {"rgba(0,128,255,0.5)", 0, 128, 255},
    {"rgba(1,2,3,1)", 1, 2, 3},
    {"rgb(0,0,0)", 0, 0, 0},
    {"rgb(256,0,0)", -1, 0, 0},
    {"rgb(-1,0,0)", -1, 0, 0},
    {"rgb(1,2)", -1, 0, 0},
    {"rgb(1,2,3", -1, 0, 0},
    {"rgb(1,2,3) ", -1, 0, 0},
    {"rgba(1,2,3,1.5)", -1, 0, 0},
    {"rgba(1,2,3)", -1, 0, 0},
    {"#ff382d", -1, 0, 0},
    {"", -1, 0, 0},
  };
  for (const Case& c : cases)
  {
    const std::optional<host::ZenityColour> colour = host::ParseZenityColour(c.answer);
    // red -1 marks a rejected answer; green and blue are then not checked.
    ASSERT_EQ(colour.has_value(), c.red >= 0) << c.answer;
    if (colour)
    {
      EXPECT_EQ(std::vector<int>({colour->red, colour->green, colour->blue}),
                std::vector<int>({c.red, c.green, c.blue}))
        << c.answer;
    }
  }
}

TEST_F(DialogTest, TooltipsCoverShownControlsWithAreasAndTellTheTextOfTheControlUnderThePointer)
{
  IGraphicsView_vVantorelix_au* view = Open();
  IGraphicsMac& g = *delegate.Graphics();
  // A hidden control and, at 420, a control with an empty area must get no tooltip rect.
  auto* hidden = new LogControl(IRECT(0, 0, 10, 10), delegate.log);
  hidden->Hide(true);
  g.AddControl(hidden);
  g.AddControl(new LogControl(IRECT(), delegate.log));  // no area
  delegate.control->SetTooltip("Gain");
  g.UpdateTooltips();
  EXPECT_TRUE(view->toolTipRects().empty());  // switched off
  g.EnableTooltips(true);
  ASSERT_EQ(view->toolTipRects().size(), 2u);  // the background and the control
  // The second rect is the control's, starting at x 100.
  EXPECT_EQ(view->toolTipRects()[1].rect.origin.x, 100);
  EXPECT_EQ(view->toolTipRects()[1].owner, view);

  g.EnableMouseOver(true);
  Mouse(NSEventTypeMouseMoved, 150, 150);
  // The rect's tag leads to the tooltip of the control under the pointer.
  EXPECT_EQ(view->stringForToolTip(view->toolTipRects()[1].tag, NSMakePoint(150, 150), nullptr), "Gain");
  Mouse(NSEventTypeMouseMoved, 10, 300);  // the background has no text
  EXPECT_EQ(view->stringForToolTip(view->toolTipRects()[0].tag, NSMakePoint(10, 300), nullptr), "");
}

TEST_F(DialogTest, TheWindowShowsATooltipWhenThePointerRestsAndHidesItWhenItMovesAwayOrAButtonIsPressed)
{
  IGraphicsView_vVantorelix_au* view = Open();
  IGraphicsMac& g = *delegate.Graphics();
  g.EnableMouseOver(true);
  delegate.control->SetTooltip("Gain");
  g.EnableTooltips(true);
  const auto rest = [](double seconds) {
    platform::AdvanceClock(seconds);
    platform::RunMainLoop();
  };
  // Reports "(none)" when no tooltip is shown, so absence can be compared as text.
  const auto shown = [&] { return window->shownToolTip() ? window->shownToolTip()->text : "(none)"; };

  Mouse(NSEventTypeMouseMoved, 150, 150);
  // 0.1 seconds short of the delay, nothing is shown yet.
  rest(NSWindow::kToolTipDelay - 0.1);
  EXPECT_EQ(shown(), "(none)");
  // A further 0.2 seconds passes the delay, so the tooltip appears.
  rest(0.2);
  EXPECT_EQ(shown(), "Gain");
  // The tooltip is placed at the pointer in window coordinates.
  EXPECT_EQ(window->shownToolTip()->location.x, InWindow(*view, 150, 150).x);
  Mouse(NSEventTypeMouseMoved, 160, 150);  // within the control
  EXPECT_EQ(shown(), "Gain");
  // Moving onto the background hides the tooltip at once.
  Mouse(NSEventTypeMouseMoved, 10, 300);
  EXPECT_EQ(shown(), "(none)");
  rest(NSWindow::kToolTipDelay + 0.1);
  EXPECT_EQ(shown(), "(none)");  // the background has no text

  Mouse(NSEventTypeMouseMoved, 150, 150);
  rest(NSWindow::kToolTipDelay + 0.1);
  EXPECT_EQ(shown(), "Gain");
  // A press over the control hides the tooltip.
  Mouse(NSEventTypeLeftMouseDown, 150, 150);
  EXPECT_EQ(shown(), "(none)");
  Mouse(NSEventTypeLeftMouseUp, 150, 150);
  rest(NSWindow::kToolTipDelay + 0.1);
  EXPECT_EQ(shown(), "(none)");  // only a rest after a move shows one
}

TEST_F(DialogTest, TooltipsComeBackWhenTheInWindowMenuRefreshesThemInItsLastFadingStep)
{
  IGraphicsView_vVantorelix_au* view = Open();
  IGraphicsMac& g = *delegate.Graphics();
  g.AddPopupMenuControl(IText());
  g.EnableTooltips(true);
  IPopupMenuControl& menuControl = *g.GetPopupMenuControl();
  IPopupMenu menu("", {"a", "b"});
  // Opens the in-window menu over the fixture's control.
  g.OpenMenu(delegate.control, menu, delegate.control->GetRECT(), -1);
  // Each AnimationEnded advances the menu one state.
  menuControl.AnimationEnded();  // shown
  ASSERT_EQ(menuControl.GetState(), IPopupMenuControl::kExpanded);

  // A click outside the menu starts its collapse.
  Mouse(NSEventTypeLeftMouseDown, 5, 5);  // a click outside the menu closes it
  Mouse(NSEventTypeLeftMouseUp, 5, 5);
  menuControl.AnimationEnded();
  ASSERT_EQ(menuControl.GetState(), IPopupMenuControl::kCollapsing);
  g.UpdateTooltips();
  EXPECT_TRUE(view->toolTipRects().empty());  // still fading out over the editor
  menuControl.AnimationEnded();
  ASSERT_EQ(menuControl.GetState(), IPopupMenuControl::kIdling);
  g.UpdateTooltips();  // a refresh in the last step already brings them back
  EXPECT_EQ(view->toolTipRects().size(), 2u);
  menuControl.AnimationEnded();
  EXPECT_EQ(menuControl.GetState(), IPopupMenuControl::kCollapsed);
  // Once fully collapsed, the rects are still the same two, with no duplicates added.
  EXPECT_EQ(view->toolTipRects().size(), 2u);
}

}  // namespace
}  // namespace vtest
