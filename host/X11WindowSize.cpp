#include "host/X11Window.h"

#include <algorithm>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Connection.h"
#include <X11/Xutil.h>

namespace host {
namespace {

// Sizes asked for whose confirmation is still awaited; a window manager that swallows requests
// without a word must not make the list grow without end.
constexpr size_t kMostAwaited = 32;

}  // namespace

std::optional<WindowInput> X11Window::Connection::Configured(const XConfigureEvent& configure)
{
  // A synthetic event is a window manager's answer to a request it did not grant (which leaves
  // the size as it was), or another program's invention: only the server's own tells the size.
  if (configure.send_event || configure.window != window)
    return std::nullopt;
  const PixelSize size{configure.width, configure.height};
  // Requests are carried out in order: one confirmed, the ones before it are done with.
  if (const auto own = std::find(awaited.begin(), awaited.end(), size); own != awaited.end())
  {
    awaited.erase(awaited.begin(), own + 1);
    confirmed = size;
    return std::nullopt;
  }
  if (size == confirmed)
    return std::nullopt;  // moved, or set again to the size it had
  // The window manager's or the person's size, which answers whatever was still asked for.
  awaited.clear();
  confirmed = size;
  WindowInput input;
  input.kind = WindowInput::Kind::Resized;
  input.width = size.width;
  input.height = size.height;
  return input;
}

void X11Window::Connection::SetLimits(const std::optional<SizeLimits>& wanted)
{
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  limits = wanted;
  if (wanted)
  {
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = wanted->minWidth;
    hints->min_height = wanted->minHeight;
    hints->max_width = wanted->maxWidth;
    hints->max_height = wanted->maxHeight;
  }
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void X11Window::Resize(int width, int height)
{
  Connection& x = *mX;
  const PixelSize size{width, height};
  if (size == (x.awaited.empty() ? x.confirmed : x.awaited.back()))
    return;
  if (x.awaited.size() == kMostAwaited)
    x.awaited.pop_front();
  x.awaited.push_back(size);
  XResizeWindow(x.display, x.window, unsigned(width), unsigned(height));
}

void X11Window::Limit(const std::optional<SizeLimits>& limits)
{
  if (limits != mX->limits)
    mX->SetLimits(limits);
}

int X11Window::Width() const
{
  return mX->confirmed.width;
}

int X11Window::Height() const
{
  return mX->confirmed.height;
}

}  // namespace host
