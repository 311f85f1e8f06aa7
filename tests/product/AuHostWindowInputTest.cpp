// What a person does in au-host's editor window reaches the editor: clicks on its menus, keys and
// values typed, the clipboard, and the pointer resting for a tooltip.

#include "AuHostWindowFixture.h"

#include <gtest/gtest.h>

namespace au_host_window_test {

TEST_F(AuHostWindow, APresetIsChosenInTheMenuAndAClickBesideTheMenuChoosesNothing)
{
  const std::string tone = ToneFile(1.0, 1);
  const Picture untouched = EditorPicture(tone, "untouched.png");
  ASSERT_GT(untouched.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  const auto meters = {kPresetName, kPresetMenuTop, kProbes[0], kProbes[1], kProbes[2]};
  // A menu that closed opens again only some frames later, which the window does not show: each
  // part has an editor of its own.
  const auto open = [&](Child& editor, const std::vector<std::string>& arguments) -> Window {
    const Window window = StartEditor(editor, arguments) ? FindWindow("Vantorelix") : 0;
    return window && Eventually(kPatience, [&] { return Shows(window, untouched, meters); }) ? window : 0;
  };
  const auto close = [&](Child& editor, Window window) {
    AskToClose(window);
    const std::optional<int> status = editor.Wait(kPatience);
    ASSERT_TRUE(status.has_value()) << "the window did not close";
    EXPECT_EQ(*status, 0) << plugin_test::ReadFile(Path("err.txt"));
    ASSERT_TRUE(Eventually(kPatience, [&] { return ShownWindow("Vantorelix") == 0; })) << "the window stayed";
  };

  // A click beside the open menu, on the graph button, closes the menu and reaches nothing under
  // it, then or later.
  {
    Child editor;
    const Window window = open(editor, {tone});
    ASSERT_NE(window, 0u) << "the editor never showed: " << plugin_test::ReadFile(Path("err.txt"));
    Click(window, kPresetsX, kPresetsY);
    ASSERT_TRUE(Opens(window, untouched, kPresetMenuTop)) << "the preset menu did not open";
    Click(window, kGraphX, kGraphY);
    EXPECT_TRUE(Eventually(kPatience, [&] { return Shows(window, untouched, meters); })) << "the menu stayed open";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Shows(window, untouched, meters)) << "the click beside the menu did something";
    ASSERT_NO_FATAL_FAILURE(close(editor, window));
  }

  // Down the factory presets' sub-menu, as a person's pointer goes.
  Child editor;
  const Window window = open(editor, {tone, "--state-out", Path("state.bin")});
  ASSERT_NE(window, 0u) << "the editor never showed: " << plugin_test::ReadFile(Path("err.txt"));
  Click(window, kPresetsX, kPresetsY);
  ASSERT_TRUE(Opens(window, untouched, kPresetMenuTop)) << "the preset menu did not open";
  Move(window, kFactoryX, kFactoryY);
  ASSERT_TRUE(Opens(window, untouched, kFactoryMenuTop)) << "the factory presets did not open";
  Move(window, kFactoryPresetX, kFactoryPresetY);
  Click(window, kFactoryPresetX, kFactoryPresetY);
  ASSERT_TRUE(Eventually(
    kPatience,
    [&] {
      return Shows(window, untouched, {kPresetMenuTop, kFactoryMenuTop}) && !Shows(window, untouched, {kPresetName});
    }))
    << "no preset was loaded";
  const std::vector<Colour> loaded = Pixels(window, kPresetName);
  ASSERT_NO_FATAL_FAILURE(close(editor, window));

  // The state saved holds the preset: the editor opened from it shows its name.
  const Picture restored = EditorPicture(tone, "restored.png", "--state-in " + Quoted(Path("state.bin")));
  ASSERT_GT(restored.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  EXPECT_EQ(Pixels(restored, kPresetName), loaded);
}

// A busy machine holds the editor up while the file plays, and the audio falls behind. A click made
// meanwhile, once the menu's fade has had its time, meets the menu open when the editor goes on,
// not at the time the audio stalled at, when the menu was still opening and took no clicks.
TEST_F(AuHostWindow, AClickMadeWhileTheEditorWasHeldUpMeetsTheMenuOpen)
{
  const Picture untouched = EditorPicture(ToneFile(1.0, 1), "untouched.png");
  ASSERT_GT(untouched.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  // Long enough to be playing still when the click comes, on a slow build too; closing ends it.
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {product_test::WriteTone(Path("long.wav"), 60.0, 1)}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << "the editor never showed: " << plugin_test::ReadFile(Path("err.txt"));
  const auto closed = {kPresetMenuTop, kProbes[0], kProbes[1], kProbes[2]};
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, untouched, closed); }));
  Click(window, kPresetsX, kPresetsY);
  ASSERT_TRUE(Eventually(kPatience, [&] { return !Shows(window, untouched, {kPresetMenuTop}); }));
  editor.Signal(SIGSTOP);
  std::this_thread::sleep_for(kLongestFade);
  Click(window, kGraphX, kGraphY);
  editor.Signal(SIGCONT);
  EXPECT_TRUE(Eventually(kPatience, [&] { return Shows(window, untouched, closed); })) << "the click was lost";
  AskToClose(window);
  EXPECT_EQ(editor.Wait(kPatience), 0) << plugin_test::ReadFile(Path("err.txt"));
}

TEST_F(AuHostWindow, AValueTypedIntoASetupFieldAppliesOnReturnAndNotOnEscapeAndGoesThroughTheClipboard)
{
  const std::string tone = ToneFile(1.0, 1);
  const std::string setup = "--click " + Point(kSetupX, kSetupY);
  const Picture before = EditorPicture(tone, "setup.png", setup);
  const Picture typed = EditorPicture(tone, "typed.png", "--set " + Quoted("SL Integration Time=2500") + " " + setup);
  ASSERT_GT(before.width * typed.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  ASSERT_NE(Pixels(before, kField), Pixels(typed, kField));
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  Click(window, kSetupX, kSetupY);
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, before, {kField}); })) << "the setup page never showed";
  const std::string display = "DISPLAY=" + displayName + " ";
  const auto clipboard = [&] { return Shell(display + "xclip -o -selection clipboard 2>/dev/null").out; };

  struct Ending
  {
    const char* what;
    std::function<void()> edit;
    KeySym key;
    const Picture& shown;
  };
  const Ending endings[] = {
    // Typed, selected and copied: another program reads it from the clipboard.
    {"copied",
     [&] {
       Type(window, {XK_2, XK_5, XK_0, XK_0});
       Type(window, {XK_a, XK_c}, kCommand);
       EXPECT_TRUE(Eventually(kPatience, [&] { return clipboard() == "2500"; })) << clipboard();
     },
     XK_Escape, before},
    // Copied in another program and pasted.
    {"pasted",
     [&] {
       // xclip stays to serve the one paste: its output must not hold the pipe open.
       ASSERT_EQ(Shell("printf 2500 | " + display + "xclip -i -selection clipboard -loops 1 >/dev/null 2>&1").status,
                 0);
       Type(window, {XK_v}, kCommand);
     },
     XK_Return, typed},
    // On the keypad, with Num Lock on: the setting's own value again.
    {"keypad",
     [&] {
       Type(window, {XK_KP_3, XK_KP_0, XK_KP_0, XK_KP_0}, kNumLock);
     },
     XK_Return, before},
  };
  const Picture* shown = &before;
  for (const Ending& ending : endings)
  {
    SCOPED_TRACE(ending.what);
    Click(window, kFieldX, kFieldY, 2);
    ASSERT_TRUE(Opens(window, *shown, kField)) << "the field did not open for typing";
    shown = &ending.shown;
    ending.edit();
    Type(window, {ending.key}, kNumLock);
    Move(window, kSetupX, kSetupY);  // where the pictures leave the pointer
    EXPECT_TRUE(Eventually(kPatience, [&] { return Shows(window, ending.shown, {kField}); }));
  }
}

// A program that asks for the clipboard's text and is gone before the answer (a paste that gave
// up, a clipboard manager that ended) costs the run nothing: the answer is dropped, and the run
// goes on to its report.
TEST_F(AuHostWindow, AClipboardRequestorThatLeavesBeforeTheAnswerDoesNotEndTheRun)
{
  Child editor;
  const Window window = StartEditorTypingIntoAField(editor, ToneFile(30.0, 1));
  ASSERT_NE(window, 0u);
  Type(window, {XK_a, XK_c}, kCommand);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", 0);
  ASSERT_TRUE(Eventually(kPatience, [&] { return XGetSelectionOwner(display, clipboard) != None; }));

  for (const char* form : {"UTF8_STRING", "TARGETS"})
  {
    // The request and the requestor's end reach the server together, before the answer can.
    Display* requestor = XOpenDisplay(displayName.c_str());
    ASSERT_NE(requestor, nullptr);
    const Window asking = XCreateSimpleWindow(requestor, DefaultRootWindow(requestor), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(requestor, clipboard, XInternAtom(requestor, form, 0), XInternAtom(requestor, "PASTED", 0),
                      asking, CurrentTime);
    XCloseDisplay(requestor);
  }
  EXPECT_FALSE(editor.Wait(1.0).has_value()) << plugin_test::ReadFile(Path("err.txt"));
  AskToClose(window);
  ExpectItEndsWithTheMeasurement(editor);
}

TEST_F(AuHostWindow, ATooltipShowsBelowThePointerOnceItRestsAndGoesWithAClick)
{
  const std::string tone = ToneFile(1.0, 1);
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  // The tooltip's pale paper below the pointer, over the graph button's tooltip.
  const Area below = {kGraphX, kGraphY + 15, 120, 30};
  const Colour paper = {0xFF, 0xFF, 0xE1};
  const auto paperShown = [&] {
    const std::vector<Colour> pixels = Pixels(window, below);
    return std::count(pixels.begin(), pixels.end(), paper) > 200;
  };
  Move(window, kGraphX, kGraphY);
  ASSERT_TRUE(Eventually(kPatience, paperShown)) << "no tooltip showed";
  Click(window, kGraphX, kGraphY);
  EXPECT_TRUE(Eventually(kPatience, [&] { return !paperShown(); })) << "the click left the tooltip";
}

// The keyboard layer's keys as the window hands them to the editor: the hardware key code the key
// table looks up, and the characters without the modifiers (but Num Lock).
TEST_F(AuHostWindow, KeysOfTheKeyboardReachTheEditorAsTheKeyTableExpects)
{
  host::X11Window keys;
  const Window window = OpenShown(keys, "keys", 64, 64);
  ASSERT_NE(window, 0u);
  struct Case
  {
    KeySym key;
    unsigned state;
    unsigned short code;
    std::u16string characters;  // ignoring the modifiers
  };
  const Case cases[] = {
    {XK_KP_1, kNumLock, 83, u"1"},  // keypad digits with Num Lock
    {XK_KP_0, kNumLock, 82, u"0"},
    {XK_KP_9, kNumLock, 92, u"9"},
    {XK_KP_Delete, kNumLock, 65, u"."},  // the key is found by its other symbol
    {XK_KP_1, 0, 119, u""},              // without it, the cursor keys they carry: end,
    {XK_KP_0, 0, 114, u""},              // insert,
    {XK_KP_Delete, 0, 117, u""},         // forward delete,
    {XK_KP_4, 0, 123, u""},              // and the arrows
    {XK_KP_Enter, kNumLock, 76, u"\x03"},
    {XK_KP_Add, 0, 69, u"+"},
    {XK_a, kNumLock | ShiftMask, 127, u"A"},  // the letters by their characters
    {XK_2, 0, 127, u"2"},
    {XK_Tab, ShiftMask, 48, std::u16string(1, NSBackTabCharacter)},
    {XK_F1, 0, 122, std::u16string(1, NSF1FunctionKey)},
  };
  for (const Case& c : cases)
  {
    Type(window, {c.key}, c.state);
    std::optional<host::WindowInput> input;
    Eventually(kPatience, [&] {
      int budget = std::numeric_limits<int>::max();
      while ((input = keys.NextInput(budget)) && input->kind != host::WindowInput::Kind::KeyDown)
      {
      }
      return input.has_value();
    });
    ASSERT_TRUE(input.has_value()) << XKeysymToString(c.key);
    EXPECT_EQ(input->keyCode, c.code) << XKeysymToString(c.key) << " state " << c.state;
    EXPECT_EQ(input->charactersIgnoringModifiers, c.characters) << XKeysymToString(c.key) << " state " << c.state;
  }
}

}  // namespace au_host_window_test
