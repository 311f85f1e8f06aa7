#include "host/X11Window.h"

#include <algorithm>
#include <cstring>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Connection.h"
#include "host/X11Keyboard.h"
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace host {
namespace {

unsigned FontCursorShape(PointerShape shape)
{
  switch (shape)
  {
    case PointerShape::IBeam: return XC_xterm;
    case PointerShape::Crosshair: return XC_crosshair;
    case PointerShape::ResizeUp: return XC_top_side;
    case PointerShape::ResizeUpDown: return XC_sb_v_double_arrow;
    case PointerShape::ResizeLeftRight: return XC_sb_h_double_arrow;
    case PointerShape::ResizeTopLeftBottomRight: return XC_bottom_right_corner;
    case PointerShape::ResizeTopRightBottomLeft: return XC_bottom_left_corner;
    case PointerShape::NotAllowed: return XC_X_cursor;
    case PointerShape::PointingHand: return XC_hand2;
    case PointerShape::Busy: return XC_watch;
    case PointerShape::Help: return XC_question_arrow;
    case PointerShape::Move: return XC_fleur;
    default: return XC_left_ptr;
  }
}

// Xlib's answer to a broken connection ends the program; it must return for the run to end as a
// run does, with what was measured.
int LetTheConnectionGo(Display*)
{
  return 0;
}

// Xlib's answer to a protocol error ends the program too. One failed request is no reason to end
// the run: the one other programs can cause, an answer to a clipboard request whose requestor has
// gone (its window with it), is simply dropped, and the run goes on.
int DropTheRequest(Display*, XErrorEvent*)
{
  return 0;
}

}  // namespace

X11Window::Connection::~Connection()
{
  DropImage();
  if (font)
    XFreeFont(display, font);
  if (gc)
    XFreeGC(display, gc);  // held on this side too
  if (!display)
    return;
  XCloseDisplay(display);  // the window and its cursors go with the connection; safe once broken
  XSetIOErrorHandler(previousIOErrorHandler);
  XSetErrorHandler(previousErrorHandler);
}

void X11Window::Connection::Hide()
{
  XUnmapWindow(display, window);
  XFlush(display);
}

void X11Window::Connection::DropImage()
{
  if (!image)
    return;
  image->data = nullptr;
  XDestroyImage(image);
  image = nullptr;
}

void X11Window::Connection::Uncover(int x, int y, int width, int height)
{
  if (width <= 0 || height <= 0)
    return;
  const bool none = exposed.right <= exposed.left || exposed.bottom <= exposed.top;
  exposed.left = none ? x : std::min(exposed.left, x);
  exposed.top = none ? y : std::min(exposed.top, y);
  exposed.right = none ? x + width : std::max(exposed.right, x + width);
  exposed.bottom = none ? y + height : std::max(exposed.bottom, y + height);
}

void X11Window::Connection::PutExposed()
{
  Put(exposed.left, exposed.top, exposed.right - exposed.left, exposed.bottom - exposed.top);
  exposed = {};
}

void X11Window::Connection::Put(int x, int y, int width, int height)
{
  x = std::max(x, 0);
  y = std::max(y, 0);
  width = std::min(width, shownWidth - x);
  height = std::min(height, shownHeight - y);
  if (image && width > 0 && height > 0)
    XPutImage(display, window, gc, image, x, y, x, y, unsigned(width), unsigned(height));
}

Cursor X11Window::Connection::CursorOf(PointerShape shape)
{
  Cursor& cursor = cursors[shape];
  if (cursor)
    return cursor;
  if (shape == PointerShape::Hidden)
  {
    const char empty = 0;
    const Pixmap blank = XCreateBitmapFromData(display, window, &empty, 1, 1);
    XColor black{};
    cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
  }
  else
  {
    cursor = XCreateFontCursor(display, FontCursorShape(shape));
  }
  return cursor;
}

X11Window::X11Window() : mX(std::make_unique<Connection>()) {}

X11Window::~X11Window() = default;

std::string X11Window::Open(const std::string& title, int width, int height, const std::optional<SizeLimits>& limits)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
  {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? "cannot open the X display \"" + std::string(name) + "\""
                         : "cannot open a window: no X display (DISPLAY is not set)";
  }
  mX->display = display;
  mX->previousIOErrorHandler = XSetIOErrorHandler(LetTheConnectionGo);
  mX->previousErrorHandler = XSetErrorHandler(DropTheRequest);
  XSetIOErrorExitHandler(display, &Connection::Broke, mX.get());
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  // Frames are BGRA bytes: shown as they are on a true-colour display of 32-bit pixels, least
  // significant byte first, blue in the lowest byte.
  XImage* probe = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
  const bool direct = probe && probe->bits_per_pixel == 32 && probe->byte_order == LSBFirst &&
                      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
  if (probe)
    XDestroyImage(probe);
  if (!direct)
    return "the X display does not show 24-bit true colour";

  mX->confirmed = {width, height};
  mX->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                   BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, mX->window, title.c_str());
  XChangeProperty(display, mX->window, XInternAtom(display, "_NET_WM_NAME", 0), XInternAtom(display, "UTF8_STRING", 0),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  mX->protocols = XInternAtom(display, "WM_PROTOCOLS", 0);
  mX->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", 0);
  mX->numLockMask = NumLockMask(display);
  mX->clipboard = XInternAtom(display, "CLIPBOARD", 0);
  mX->utf8String = XInternAtom(display, "UTF8_STRING", 0);
  mX->targets = XInternAtom(display, "TARGETS", 0);
  mX->textAtom = XInternAtom(display, "TEXT", 0);
  mX->pasted = XInternAtom(display, "VANTORELIX_PASTED", 0);
  XSetWMProtocols(display, mX->window, &mX->deleteWindow, 1);
  // Before the window is mapped: a window manager reads the hints as it places the window.
  mX->SetLimits(limits);
  XSelectInput(display, mX->window,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask);
  mX->gc = XCreateGC(display, mX->window, 0, nullptr);
  XMapWindow(display, mX->window);
  XFlush(display);
  return "";
}

void X11Window::Show(const uint8_t* bgra, int width, int height)
{
  Connection& x = *mX;
  const size_t rowBytes = size_t(width) * 4;
  if (width != x.shownWidth || height != x.shownHeight || !x.image)
  {
    x.DropImage();
    x.shown.assign(bgra, bgra + rowBytes * size_t(height));
    // A larger frame shown before may have left pixels where the margin now is.
    if (width < x.shownWidth)
      XClearArea(x.display, x.window, width, 0, 0, 0, 0);
    if (height < x.shownHeight)
      XClearArea(x.display, x.window, 0, height, 0, 0, 0);
    x.shownWidth = width;
    x.shownHeight = height;
    const int screen = DefaultScreen(x.display);
    x.image = XCreateImage(x.display, DefaultVisual(x.display, screen), unsigned(DefaultDepth(x.display, screen)),
                           ZPixmap, 0, reinterpret_cast<char*>(x.shown.data()), unsigned(width), unsigned(height), 32,
                           int(rowBytes));
    x.Put(0, 0, width, height);
    XFlush(x.display);
    return;
  }
  // The frame's changes, bounded: the rows first, then the columns within them.
  auto differs = [&](int row) {
    return std::memcmp(&x.shown[size_t(row) * rowBytes], bgra + size_t(row) * rowBytes, rowBytes) != 0;
  };
  int top = 0;
  while (top < height && !differs(top))
    ++top;
  if (top == height)
    return;
  int bottom = height - 1;
  while (!differs(bottom))
    --bottom;
  int left = width, right = -1;
  for (int row = top; row <= bottom; ++row)
  {
    const auto* before = reinterpret_cast<const uint32_t*>(&x.shown[size_t(row) * rowBytes]);
    const auto* after = reinterpret_cast<const uint32_t*>(bgra + size_t(row) * rowBytes);
    int l = 0;
    while (l < left && before[l] == after[l])
      ++l;
    left = l;
    int r = width - 1;
    while (r > right && before[r] == after[r])
      --r;
    right = r;
  }
  for (int row = top; row <= bottom; ++row)
    std::memcpy(&x.shown[size_t(row) * rowBytes + size_t(left) * 4], bgra + size_t(row) * rowBytes + size_t(left) * 4,
                size_t(right - left + 1) * 4);
  x.Put(left, top, right - left + 1, bottom - top + 1);
  XFlush(x.display);
}

void X11Window::Hide()
{
  mX->Hide();
}

bool X11Window::Lost() const
{
  return mX->lost;
}

void X11Window::SetPointerShape(PointerShape shape)
{
  if (mX->shape == shape)
    return;
  mX->shape = shape;
  XDefineCursor(mX->display, mX->window, mX->CursorOf(shape));
}

void X11Window::WarpPointer(int x, int y)
{
  XWarpPointer(mX->display, 0, mX->window, 0, 0, 0, 0, x, y);
}

}  // namespace host
