#pragma once
// The connection to the X server behind an X11Window, shared by the files that speak Xlib for it:
// the window and its frames (X11Window.cpp), the input it hands over (X11Input.cpp), its size as
// asked for, confirmed and limited (X11WindowSize.cpp), the tooltip (X11Tooltip.cpp) and the
// clipboard (X11Clipboard.cpp).

#include "host/X11Window.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib defines macros (Bool, Status, None...) that would rename what follows it.
#include <X11/Xlib.h>

namespace host {

struct PixelSize
{
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct X11Window::Connection
{
  ~Connection();

  // Called by Xlib when the connection broke, in place of ending the program. Xlib then returns
  // from the call that met the break, and asks nothing more of the server.
  static void Broke(Display*, void* connection) { static_cast<Connection*>(connection)->lost = true; }

  // Off the screen at once.
  void Hide();

  // The image over the pixels shown; its data is ours, not Xlib's to free.
  void DropImage();
  // Adds a part that other windows uncovered to what is drawn again, which PutExposed draws.
  void Uncover(int x, int y, int width, int height);
  void PutExposed();
  // Sends that part of the frame shown to the server.
  void Put(int x, int y, int width, int height);

  Cursor CursorOf(PointerShape shape);

  // What an event tells the view; none for what the window deals with itself.
  std::optional<WindowInput> Translate(XEvent& event);

  // The server's word on the window's size; a resize from outside when it confirms no request of
  // the window's own.
  std::optional<WindowInput> Configured(const XConfigureEvent& configure);
  // Tells the window manager the sizes the window can take.
  void SetLimits(const std::optional<SizeLimits>& wanted);

  // Another program asks for the clipboard's text in a form: the list of forms, or the text as
  // UTF-8 (also for TEXT) or, when it is plain ASCII, as STRING; anything else is refused.
  void AnswerSelection(const XSelectionRequestEvent& request);

  void DrawTooltip();
  void HideTooltip();

  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Atom protocols = 0;
  Atom deleteWindow = 0;
  Atom clipboard = 0;
  Atom utf8String = 0;
  Atom targets = 0;
  Atom textAtom = 0;
  Atom pasted = 0;                   // the property of this window a paste arrives in
  std::optional<std::string> owned;  // the clipboard's text while this window owns the selection
  Time lastTime = CurrentTime;       // of the last input, which owning the selection is dated by
  Window tooltip = 0;
  std::string tooltipText;  // in the font's characters
  XFontStruct* font = nullptr;
  unsigned numLockMask = 0;
  // The size the server confirmed last, apart from the ones asked for and not yet confirmed, oldest
  // first: a request is a wish, which a window manager may refuse. The last asked for is the last
  // of them, else the one confirmed.
  PixelSize confirmed;
  std::deque<PixelSize> awaited;
  std::optional<SizeLimits> limits;  // told the window manager
  XImage* image = nullptr;
  std::vector<uint8_t> shown;  // the pixels on the screen, as the frame that was shown
  int shownWidth = 0;
  int shownHeight = 0;
  // What exposures asked to be drawn again since it was last drawn, as one rectangle: a program
  // may send them by the thousand, and each would otherwise send the frame's pixels anew.
  struct
  {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom past the rectangle
  } exposed;
  std::map<PointerShape, Cursor> cursors;
  std::optional<PointerShape> shape;
  XIOErrorHandler previousIOErrorHandler = nullptr;
  XErrorHandler previousErrorHandler = nullptr;
  bool lost = false;
};

}  // namespace host
