/*
 * Tests how the mac editor view turns window events into control calls: clicks and their counts,
 * modifiers, drags, leaving the view, drops, keys, focus loss and the wheel. Each test opens the
 * editor through EditorTest and sends events through the fixture's Mouse helper or the window. It
 * then compares either the LogControl log, which records each event as a line of text, or values
 * kept by a small control subclass.
 */
#include "graphics/IPopupMenuControl.h"
#include "graphics/ITextEntryControl.h"
#include "tests/platform-mac/EditorFixture.h"


namespace vtest {
namespace {

// No modifier keys held.
constexpr auto kNone = NSEventModifierFlags(0);

TEST_F(EditorTest, ClicksCountUpToDoubleClicksAndStartOverOnTheThird)
{
  Open();
  for (NSInteger count : {1, 2, 3})
  {
    // A count of 2 is logged as one "double" with no up line after it, and a count of 3 is a
    // single click again.
    Mouse(NSEventTypeLeftMouseDown, 110, 120, count);
    Mouse(NSEventTypeLeftMouseUp, 110, 120, count);
  }
  Mouse(NSEventTypeRightMouseDown, 150, 150, 2);
  EXPECT_EQ(delegate.log, (Log{"down 110,120 L", "up 110,120", "double 110,120 L", "down 110,120 L", "up 110,120",
                               "double 150,150 R"}));
}

TEST_F(EditorTest, ModifierKeysReachTheControlAndACommandClickIsARightClick)
{
  Open();
  // The command-click is logged as both a left and a right press, "L R".
  Mouse(NSEventTypeLeftMouseDown, 110, 120, 1, NSEventModifierFlagCommand);
  Mouse(NSEventTypeLeftMouseUp, 110, 120, 1);
  Mouse(NSEventTypeLeftMouseDown, 110, 120, 1,
        NSEventModifierFlagShift | NSEventModifierFlagControl | NSEventModifierFlagOption);
  EXPECT_EQ(delegate.log, (Log{"down 110,120 L R", "up 110,120", "down 110,120 L S C A"}));
}

TEST_F(EditorTest, DragsReportTheMovementFromThePreviousEventStartingAtThePress)
{
  // With a scale of 2, positions and movements are both reported in graphics coordinates.
  delegate.drawScale = 2.f;  // movements come in graphics coordinates too
  Open();
  Mouse(NSEventTypeLeftMouseDown, 110, 120);
  // Each drag reports its movement from the previous event: 115-110 gives 5 and 110-120 gives -10,
  // then 10,2 from the first drag.
  Mouse(NSEventTypeLeftMouseDragged, 115, 110);
  Mouse(NSEventTypeLeftMouseDragged, 125, 112);
  Mouse(NSEventTypeLeftMouseUp, 125, 112);
  EXPECT_EQ(delegate.log, (Log{"down 110,120 L", "drag 115,110 L by 5,-10", "drag 125,112 L by 10,2", "up 125,112"}));
}

TEST_F(EditorTest, LeavingTheViewDuringADragIsToldAfterTheRelease)
{
  Open();
  Mouse(NSEventTypeMouseMoved, 50, 50);
  Mouse(NSEventTypeLeftMouseDown, 110, 120);
  Mouse(NSEventTypeLeftMouseDragged, 900, 120);  // beyond the view's right edge
  Mouse(NSEventTypeLeftMouseUp, 900, 120);
  // The "out" for the drag beyond the edge is logged only after the release and the next move.
  Mouse(NSEventTypeMouseMoved, 950, 120);
  EXPECT_EQ(delegate.log, (Log{"down 110,120 L", "drag 900,120 L by 790,0", "up 900,120", "out"}));

  delegate.log.clear();
  Mouse(NSEventTypeMouseMoved, 110, 120);
  Mouse(NSEventTypeMouseMoved, 900, 120);  // no button held: told at once
  EXPECT_EQ(delegate.log, (Log{"out"}));
}

TEST_F(EditorTest, ADropOfSeveralFilesPassesTheFirstAtItsGraphicsPosition)
{
  delegate.drawScale = 2.f;
  IGraphicsView_vVantorelix_au* view = Open();
  auto files = std::make_shared<NSPasteboard>();
  files->setPropertyList({"/music/one.wav", "/music/two.wav", "/music/three.wav"}, NSFilenamesPboardType);
  auto text = std::make_shared<NSPasteboard>();
  // A pasteboard holding only text is refused by the drop.
  text->setPropertyList({"words"}, "public.utf8-plain-text");
  // (150, 150) lies on the control; undivided, (300, 300) would miss it.
  EXPECT_FALSE(window->performDrag(NSDraggingInfo(text, InWindow(*view, 150, 150))));
  EXPECT_TRUE(window->performDrag(NSDraggingInfo(files, InWindow(*view, 150, 150))));
  EXPECT_EQ(delegate.log, (Log{"drop /music/one.wav"}));
}

TEST_F(EditorTest, KeysTheEditorLeavesReachTheHostsResponder)
{
  IGraphicsView_vVantorelix_au* view = Open();
  EXPECT_EQ(window->firstResponder(), view);
  std::vector<int> used;
  // The handler records each key press and consumes only 'A'.
  delegate.Graphics()->SetKeyHandlerFunc([&](const IKeyPress& key, bool isUp) {
    if (!isUp)
      used.push_back(key.VK);
    return key.VK == 'A';
  });
  for (auto [keyCode, text] : {std::pair{0, u"a"}, std::pair{11, u"b"}})
    window->sendEvent(NSEvent::keyEventWithType(NSEventTypeKeyDown, kNone, window.get(), text, text, keyCode));
  EXPECT_EQ(used, (std::vector<int>{'A', 'B'}));
  // 'b' is left unhandled by the editor, so its key code 11 reaches the host's responder.
  EXPECT_EQ(host->keys, std::vector<int>{11});
}

TEST_F(EditorTest, LosingFocusEndsAnInWindowMenuAndDropsAnOpenEntry)
{
  class MenuControl : public LogControl
  {
  public:
    using LogControl::LogControl;
    // A dismissed menu reaches its owner as a null menu.
    void PopupMenuChosen(IPopupMenu* menu, int) override { chosen.push_back(menu); }
    std::vector<IPopupMenu*> chosen;
  };
  Open();
  IGraphicsMac& g = *delegate.Graphics();
  g.AddPopupMenuControl(IText());
  g.AddTextEntryControl();
  auto* owner = new MenuControl(IRECT(400.f, 100.f, 500.f, 200.f), delegate.log);
  g.AddControl(owner);
  IPopupMenu menu;
  menu.AddItem("one");
  g.OpenMenu(owner, menu, owner->GetRECT(), 0);
  ASSERT_TRUE(g.GetPopupMenuControl()->TakesPointer());

  // Losing key status closes the menu, and the owner hears null.
  window->resignKeyWindow();
  EXPECT_FALSE(g.GetPopupMenuControl()->TakesPointer());
  EXPECT_EQ(owner->chosen, std::vector<IPopupMenu*>{nullptr});
  EXPECT_EQ(g.GetControlInPopupMenu(), nullptr);

  g.OpenTextEntry(owner, IText(), owner->GetRECT(), "12", -1);
  // Losing first responder ends the open entry, so nothing is left in text entry.
  window->makeFirstResponder(nullptr);  // the view resigns
  EXPECT_FALSE(g.GetTextEntryControl()->EditInProgress());
  EXPECT_EQ(g.GetControlInTextEntry(), nullptr);
}

// A value typed on the keypad is applied from the keypad: its Enter ends the in-window entry as
// Return does.
TEST_F(EditorTest, KeypadEnterEndsAnInWindowEntryAsReturnDoes)
{
  class EntryControl : public LogControl
  {
  public:
    using LogControl::LogControl;
    void TextEntryDone(const char* str, int) override { done = str; }
    std::string done = "(none)";
  };
  Open();
  IGraphicsMac& g = *delegate.Graphics();
  g.AddTextEntryControl();
  const auto key = [this](unsigned short keyCode, const char16_t* text) {
    window->sendEvent(NSEvent::keyEventWithType(NSEventTypeKeyDown, kNone, window.get(), text, text, keyCode));
  };
  constexpr unsigned short kReturn = 36, kKeypadEnter = 76, kKeypad4 = 86, kKeypad2 = 84;
  // Both ending keys are tried, each on a fresh control.
  for (auto [keyCode, text] : {std::pair{kReturn, u"\r"}, std::pair{kKeypadEnter, u"\x03"}})
  {
    SCOPED_TRACE(keyCode);
    auto* owner = new EntryControl(IRECT(400.f, 100.f, 500.f, 200.f), delegate.log);
    g.AddControl(owner);
    g.OpenTextEntry(owner, IText(), owner->GetRECT(), "12", -1);
    // The typed digits replace the initial "12", so the entry ends as "42".
    key(kKeypad4, u"4");
    key(kKeypad2, u"2");
    key(keyCode, text);
    EXPECT_EQ(owner->done, "42");
    EXPECT_FALSE(g.GetTextEntryControl()->EditInProgress());
    EXPECT_EQ(g.GetControlInTextEntry(), nullptr);
    // Removed so the next round starts with a new owner.
    g.RemoveControl(owner);
  }
}

TEST_F(EditorTest, TheWheelGoesToTheControlUnderThePointer)
{
  class WheelControl : public LogControl
  {
  public:
    using LogControl::LogControl;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override
    {
      // Logs the wheel as a down so the log shows its position and modifiers.
      LogControl::OnMouseDown(x, y, mod);
      delta = d;
    }
    float delta = 0.f;
  };
  Open();
  auto* wheel = new WheelControl(IRECT(400.f, 100.f, 500.f, 200.f), delegate.log);
  delegate.Graphics()->AddControl(wheel);
  const NSPoint at = InWindow(*delegate.Graphics()->GetView(), 450, 150);
  // A shift-held wheel step of -3 at the control's centre must reach that control.
  window->sendEvent(NSEvent::scrollWheelEvent(at, -3.0, NSEventModifierFlagShift, window.get()));
  EXPECT_EQ(delegate.log, (Log{"down 450,150 S"}));
  EXPECT_EQ(wheel->delta, -3.f);
}

}  // namespace
}  // namespace vtest
