// What the person does in a session, as the script's actions choose it.

#include "tests/fuzz/editor_events/Session.h"

#include "tests/fuzz/editor_events/SharedInstance.h"

#include "platform/AppKit/NSPasteboard.h"
#include "platform/CoreFoundation/CFRunLoop.h"

#include <memory>

namespace editor_events {

void Session::Do(Action action)
{
  NSWindow* window = mEditor.Window();
  // Without a window, only actions that send no event to it go ahead; the others are dropped after
  // their action byte was read.
  if (!window && action != kReopen && action != kAudio && action != kHostParameter && action != kPreset &&
      action != kStateRoundTrip && action != kTick && action != kSecondView && action != kClipboard &&
      action != kHostReset)
    return;
  switch (action)
  {
    case kClick:
    {
      const NSPoint at = Point();
      const NSEventModifierFlags flags = Modifiers();
      Mouse(NSEventTypeLeftMouseDown, at, flags);
      Mouse(NSEventTypeLeftMouseUp, at, flags);
      break;
    }
    case kPress: Mouse(NSEventTypeLeftMouseDown, Point(), Modifiers()); break;
    case kRelease: Mouse(NSEventTypeLeftMouseUp, Point(), Modifiers()); break;
    case kDrag:
      // Three drags in four use the left button.
      Mouse(mScript.Byte() % 4 ? NSEventTypeLeftMouseDragged : NSEventTypeRightMouseDragged, Point(), Modifiers());
      break;
    case kMove: Mouse(NSEventTypeMouseMoved, Point(), Modifiers()); break;
    case kWheel:
    {
      const NSPoint at = Point();
      // A signed byte over 8 gives deltas from -16 to 15.875.
      const double delta = (int8_t(mScript.Byte())) / 8.0;
      window->sendEvent(NSEvent::scrollWheelEvent(InWindow(at), delta, Modifiers(), window));
      break;
    }
    case kDoubleClick:
    {
      const NSPoint at = Point();
      const NSEventModifierFlags flags = Modifiers();
      // Two or three clicks, each down and up pair carrying the count it would have in a real
      // multi-click.
      const NSInteger clicks = 2 + mScript.Byte() % 2;
      for (NSInteger count = 1; count <= clicks; ++count)
      {
        Mouse(NSEventTypeLeftMouseDown, at, flags, count);
        Mouse(NSEventTypeLeftMouseUp, at, flags, count);
      }
      break;
    }
    case kRightClick:
    {
      const NSPoint at = Point();
      Mouse(NSEventTypeRightMouseDown, at, Modifiers());
      Mouse(NSEventTypeRightMouseUp, at, Modifiers());
      break;
    }
    case kKey: Key(); break;
    case kPointerLeaves:
      switch (mScript.Byte() % 3)
      {
        // The pointer moves to a point outside the view.
        case 0: Mouse(NSEventTypeMouseMoved, NSMakePoint(-50, -50), NSEventModifierFlags(0)); break;
        case 1:
          window->sendEvent(
            NSEvent::mouseEventWithType(NSEventTypeMouseExited, NSMakePoint(-1, -1), NSEventModifierFlags(0), window));
          break;
        default:
          window->sendEvent(
            NSEvent::mouseEventWithType(NSEventTypeMouseEntered, InWindow(Point()), NSEventModifierFlags(0), window));
          break;
      }
      break;
    case kCornerResize: CornerResize(); break;
    // Any size from 0 by 0 up to 2399 by 1399 is set on the view directly.
    case kHostResize: mEditor.View()->setFrameSize(NSMakeSize(mScript.Word() % 2400, mScript.Word() % 1400)); break;
    case kScreenScale:
    {
      // The screens a Mac has; the editor's own scale goes up to 3 on top of these.
      window->setBackingScaleFactor(mScript.Byte() % 2 ? 2.0 : 1.0);
      break;
    }
    case kAppearance:
      window->setAppearance(mScript.Byte() % 2 ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua);
      break;
    case kTick: Tick(mScript.Byte() % 64 / 1000.0); break;
    // Runs the main loop without moving the clock, so only work already due runs.
    case kAnswerPending: platform::RunMainLoop(); break;
    case kAudio: Audio(); break;
    case kReopen:
      // No reopening once opens reach the limit; otherwise the editor closes and stays closed one
      // time in four.
      if (mOpens == kMaxOpensPerRun)
        break;
      mEditor.Close();
      if (mScript.Byte() % 4)
        OpenEditor();
      break;
    case kHostParameter: HostParameter(); break;
    case kPreset:
      if (!mPresets.empty())
        mHosted.LoadPreset(std::to_string(mScript.Byte() % mPresets.size()));
      break;
    case kStateRoundTrip:
    {
      const std::string path = mFolder + "/host-state";
      // Half the time the state is saved first, and half the time the load reads the file named
      // garbage, so a load may find what an earlier action or run left there, or nothing.
      if (mScript.Byte() % 2)
        SaveState(mHosted, path);
      mHosted.LoadStateFile(mScript.Byte() % 2 ? path : mFolder + "/garbage");
      break;
    }
    case kDrop:
    {
      auto pasteboard = std::make_shared<NSPasteboard>();
      // A file drop of either the saved state or the garbage file, at a point of the view.
      pasteboard->setPropertyList({mScript.Byte() % 2 ? mFolder + "/garbage" : mFolder + "/host-state"},
                                  NSFilenamesPboardType);
      window->performDrag(NSDraggingInfo(pasteboard, InWindow(Point())));
      break;
    }
    case kFocus:
      switch (mScript.Byte() % 3)
      {
        case 0: window->resignKeyWindow(); break;
        case 1: window->makeKeyAndOrderFront(); break;
        default: mPen = !mPen; break;  // the person takes up or puts down a tablet pen
      }
      break;
    case kSecondView:
      // A host that opens another view of the same instance, or closes it again: the first view
      // stays in its window meanwhile.
      if (mOtherEditor.View())
        mOtherEditor.Close();
      else if (mOpens < kMaxOpensPerRun)
      {
        ++mOpens;
        // Counted against the same limit as reopening the first editor.
        mOtherEditor.Open();
      }
      break;
    case kClipboard: Clipboard(); break;
    case kHostReset: HostReset(); break;
    case kActionCount: break;
  }
}

NSPoint Session::Point()
{
  const uint8_t choice = mScript.Byte();
  // Bytes below 200 aim at a hot spot with up to about 8 layout points of jitter each way, scaled
  // to view points; others spread over 120 percent of the view shifted 20 up and left, so a view
  // 400 wide gives x from -20 to 460.
  if (choice < 200)
  {
    const NSPoint spot = kHotSpots[choice % kHotSpotCount];
    const double jitterX = int8_t(mScript.Byte()) / 16.0, jitterY = int8_t(mScript.Byte()) / 16.0;
    return NSMakePoint((spot.x + jitterX) * Scale(), (spot.y + jitterY) * Scale());
  }
  const NSSize size = mEditor.View()->frame().size;
  return NSMakePoint(mScript.Word() / 65535.0 * size.width * 1.2 - 20,
                     mScript.Word() / 65535.0 * size.height * 1.2 - 20);
}

NSEventModifierFlags Session::Modifiers()
{
  const uint8_t bits = mScript.Byte();
  // Bytes 16 to 255 mean no modifiers, so 240 of the 256 values give none.
  if (bits >= 16)
    return NSEventModifierFlags(0);
  return NSEventModifierFlags((bits & 1 ? NSEventModifierFlagShift : 0) | (bits & 2 ? NSEventModifierFlagControl : 0) |
                              (bits & 4 ? NSEventModifierFlagOption : 0) | (bits & 8 ? NSEventModifierFlagCommand : 0));
}

void Session::Mouse(NSEventType type, NSPoint inView, NSEventModifierFlags flags, NSInteger clickCount)
{
  NSWindow* window = mEditor.Window();
  if (!window)
    return;  // an earlier event of the same gesture closed the editor
  NSEvent event = NSEvent::mouseEventWithType(type, InWindow(inView), flags, window, clickCount);
  if (mPen)
    event.setSubtype(NSEventSubtypeTabletPoint);
  window->sendEvent(event);
}

void Session::Key()
{
  const uint8_t code = mScript.Byte() % 128;
  const uint8_t kind = mScript.Byte();
  std::u16string characters;
  // Kind 0 sends empty characters, only a key code; 1 a printable ASCII character; 2 one of 32
  // function-key characters from the up arrow on; 3 any UTF-16 unit.
  if (kind % 4 == 1)
    characters = char16_t(0x20 + mScript.Byte() % 95);
  else if (kind % 4 == 2)
    characters = char16_t(NSUpArrowFunctionKey + mScript.Byte() % 32);
  else if (kind % 4 == 3)
    characters = char16_t(mScript.Word());
  const NSEventModifierFlags flags = Modifiers();
  NSWindow* window = mEditor.Window();
  window->sendEvent(NSEvent::keyEventWithType(NSEventTypeKeyDown, flags, window, characters, characters, code));
  // The window is fetched again because the key-down may have closed the editor.
  if ((window = mEditor.Window()))
    window->sendEvent(NSEvent::keyEventWithType(NSEventTypeKeyUp, flags, window, characters, characters, code));
}

void Session::Clipboard()
{
  std::string text;
  // Up to 255 bytes of any value, or a run of 9s whose length is a multiple of four, up to 16380.
  if (mScript.Byte() % 2)
  {
    text.resize(mScript.Byte());
    for (char& c : text)
      c = char(mScript.Byte());
  }
  else
    text.assign(size_t(mScript.Word() % 4096) * 4, '9');
  NSPasteboard& pasteboard = NSPasteboard::generalPasteboard();
  pasteboard.clearContents();
  pasteboard.setString(text, NSStringPboardType);
}

void Session::CornerResize()
{
  const NSEventModifierFlags flags = mScript.Byte() % 2 ? NSEventModifierFlagControl : NSEventModifierFlags(0);
  const NSSize size = mEditor.View()->frame().size;
  // Grabs 3 points in from the view's width and its height.
  const NSPoint grab = NSMakePoint(size.width - 3, size.height - 3);
  // The pointer may end anywhere on the screen, above and left of the editor too.
  const NSPoint end = NSMakePoint(int(mScript.Word() % 4000) - 1000, int(mScript.Word() % 2600) - 800);
  Mouse(NSEventTypeLeftMouseDown, grab, flags);
  Mouse(NSEventTypeLeftMouseDragged, end, flags);
  Mouse(NSEventTypeLeftMouseUp, end, flags);
}

}  // namespace editor_events
