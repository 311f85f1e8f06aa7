#include "host/X11Window.h"

#include <poll.h>

#include <cmath>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Connection.h"
#include "host/X11Keyboard.h"
#include <X11/Xutil.h>

namespace host {
namespace {

WindowInput PointerMotion(int x, int y, unsigned state, Time time)
{
  WindowInput input;
  input.kind = WindowInput::Kind::Motion;
  input.x = x;
  input.y = y;
  input.leftHeld = state & Button1Mask;
  input.rightHeld = state & Button3Mask;
  input.modifiers = Modifiers(state);
  input.timeMs = time;
  return input;
}

}  // namespace

std::optional<WindowInput> X11Window::Connection::Translate(XEvent& event)
{
  WindowInput input;
  switch (event.type)
  {
    case ButtonPress:
    case ButtonRelease:
    {
      const XButtonEvent& button = event.xbutton;
      input.x = button.x;
      input.y = button.y;
      input.modifiers = Modifiers(button.state);
      input.timeMs = button.time;
      lastTime = button.time;
      if (button.button == Button4 || button.button == Button5)
      {
        if (event.type == ButtonRelease)
          return std::nullopt;  // a wheel step is the press alone
        input.kind = WindowInput::Kind::Wheel;
        input.wheel = button.button == Button4 ? 1 : -1;
        return input;
      }
      if (button.button > Button3)
        return std::nullopt;
      input.kind = event.type == ButtonPress ? WindowInput::Kind::ButtonDown : WindowInput::Kind::ButtonUp;
      input.button = int(button.button);
      return input;
    }
    case MotionNotify:
    {
      // Only the latest of the moves waiting matters.
      while (XEventsQueued(display, QueuedAlready) > 0)
      {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify)
          break;
        XNextEvent(display, &event);
      }
      return PointerMotion(event.xmotion.x, event.xmotion.y, event.xmotion.state, event.xmotion.time);
    }
    case EnterNotify:
    case LeaveNotify:
      return PointerMotion(event.xcrossing.x, event.xcrossing.y, event.xcrossing.state, event.xcrossing.time);
    case KeyPress:
    case KeyRelease:
    {
      XKeyEvent& key = event.xkey;
      KeySym typed = 0;
      char ignored[8];
      XLookupString(&key, ignored, sizeof ignored, &typed, nullptr);
      if (IsModifierKey(typed))
        return std::nullopt;  // the modifiers reach the view with the keys and clicks they change
      // Shift, caps lock and Num Lock: the modifiers a key's unmodified characters still follow.
      XKeyEvent plain = key;
      plain.state &= ShiftMask | LockMask | numLockMask;
      KeySym unmodified = 0;
      XLookupString(&plain, ignored, sizeof ignored, &unmodified, nullptr);
      input.kind = event.type == KeyPress ? WindowInput::Kind::KeyDown : WindowInput::Kind::KeyUp;
      input.modifiers = Modifiers(key.state);
      input.timeMs = key.time;
      lastTime = key.time;
      input.keyCode = HardwareKeyCode(unmodified);
      if (input.keyCode == kUnlistedKey)
        input.keyCode = HardwareKeyCode(XLookupKeysym(&key, 0));
      input.characters = KeyCharacters(typed);
      input.charactersIgnoringModifiers = KeyCharacters(unmodified);
      // With control held a letter types its control character, as the keyboard layer gives it.
      if ((key.state & ControlMask) && input.characters.size() == 1 && input.characters[0] >= u'@' &&
          input.characters[0] <= u'~')
        input.characters[0] = char16_t(input.characters[0] & 0x1F);
      return input;
    }
    case FocusIn:
    case FocusOut:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
        return std::nullopt;  // the window manager holding the keyboard for a moment
      input.kind = event.type == FocusIn ? WindowInput::Kind::FocusGained : WindowInput::Kind::FocusLost;
      return input;
    case ConfigureNotify: return Configured(event.xconfigure);
    case Expose:
      // Without a tooltip there is none to draw: an event of another program can name no window
      // (0), which is what the tooltip's id is then, and its font is not loaded yet.
      if (tooltip != 0 && event.xexpose.window == tooltip)
        DrawTooltip();
      else
        Uncover(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
      return std::nullopt;
    case DestroyNotify:
      // Another program destroyed the window: nothing is left for the person to close, so the run
      // ends as if they had closed it, rather than waiting for a close that cannot come.
      if (event.xdestroywindow.window != window)
        return std::nullopt;
      input.kind = WindowInput::Kind::CloseAsked;
      return input;
    case SelectionRequest: AnswerSelection(event.xselectionrequest); return std::nullopt;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard)
        owned.reset();  // another program copied
      return std::nullopt;
    case ClientMessage:
      if (event.xclient.message_type != protocols || event.xclient.format != 32 ||
          Atom(event.xclient.data.l[0]) != deleteWindow)
        return std::nullopt;
      Hide();  // whatever the run still does before it ends
      input.kind = WindowInput::Kind::CloseAsked;
      return input;
    default: return std::nullopt;
  }
}

std::optional<WindowInput> X11Window::NextInput(int& budget)
{
  // A broken connection has no events to give; reading on would fail.
  for (; budget > 0 && !mX->lost && XPending(mX->display) > 0; --budget)
  {
    XEvent event;
    XNextEvent(mX->display, &event);
    if (std::optional<WindowInput> input = mX->Translate(event))
    {
      --budget;
      return input;
    }
  }
  if (!mX->lost)
    mX->PutExposed();
  return std::nullopt;
}

void X11Window::Wait(double seconds)
{
  XFlush(mX->display);
  if (mX->lost || XPending(mX->display) > 0 || seconds <= 0)
    return;
  pollfd connection{ConnectionNumber(mX->display), POLLIN, 0};
  poll(&connection, 1, int(std::ceil(seconds * 1000)));
}

}  // namespace host
