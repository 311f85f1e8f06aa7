#include "host/X11Window.h"

#include "platform/shared/Utf8.h"

#include <algorithm>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Connection.h"

namespace host {
namespace {

// The classic tooltip colours: black text on pale yellow, in a thin black frame.
constexpr unsigned long kTooltipBackground = 0xFFFFE1;
constexpr unsigned long kTooltipInk = 0x000000;
constexpr int kTooltipPadding = 3;
// Below the pointer's hot spot, clear of the arrow.
constexpr int kTooltipBelowPointer = 20;

// The text in the 8-bit characters of the server's built-in font; others show as "?".
std::string Latin1(const std::string& text)
{
  std::string latin1;
  for (char16_t unit : utf8::ToUtf16(text))
    latin1 += unit < 0x100 ? char(unit) : '?';
  return latin1;
}

}  // namespace

void X11Window::Connection::DrawTooltip()
{
  XClearWindow(display, tooltip);
  XSetForeground(display, gc, kTooltipInk);
  XSetFont(display, gc, font->fid);
  XDrawString(display, tooltip, gc, kTooltipPadding, kTooltipPadding + font->ascent, tooltipText.data(),
              int(tooltipText.size()));
}

void X11Window::Connection::HideTooltip()
{
  if (!tooltip)
    return;
  XDestroyWindow(display, tooltip);
  tooltip = 0;
  tooltipText.clear();
}

void X11Window::ShowTooltip(const std::string& text, int x, int y)
{
  Connection& c = *mX;
  c.HideTooltip();
  if (!c.font)
    c.font = XLoadQueryFont(c.display, "fixed");  // built into every X server
  if (!c.font || text.empty())
    return;
  c.tooltipText = Latin1(text);
  const int width = XTextWidth(c.font, c.tooltipText.data(), int(c.tooltipText.size())) + 2 * kTooltipPadding;
  const int height = c.font->ascent + c.font->descent + 2 * kTooltipPadding;
  const int border = 1;
  // Below the pointer where it fits, else above it; never past the window's edges.
  int top = y + kTooltipBelowPointer;
  if (top + height + 2 * border > c.confirmed.height)
    top = y - height - 2 * border - 4;
  const int left = std::max(0, std::min(x, c.confirmed.width - width - 2 * border));
  top = std::max(0, top);
  c.tooltip = XCreateSimpleWindow(c.display, c.window, left, top, unsigned(width), unsigned(height), border,
                                  kTooltipInk, kTooltipBackground);
  XSelectInput(c.display, c.tooltip, ExposureMask);
  XMapRaised(c.display, c.tooltip);
  XFlush(c.display);
}

void X11Window::HideTooltip()
{
  mX->HideTooltip();
  XFlush(mX->display);
}

}  // namespace host
