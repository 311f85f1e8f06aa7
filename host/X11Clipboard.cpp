#include "host/X11Window.h"

#include "host/EndSignals.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

// Last: they bring Xlib, whose macros (Bool, Status, None...) would rename what follows them.
#include "host/X11Connection.h"
#include <X11/Xatom.h>

namespace host {
namespace {

// How long a paste waits for the clipboard's owner to answer.
constexpr double kClipboardPatience = 1.0;

}  // namespace

void X11Window::Connection::AnswerSelection(const XSelectionRequestEvent& request)
{
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  const Atom property = request.property != None ? request.property : request.target;  // older clients
  const bool ascii = owned && std::all_of(owned->begin(), owned->end(), [](char c) { return (c & 0x80) == 0; });
  // A text larger than one request would need the incremental transfer, which no value needs.
  const bool fits = owned && owned->size() < size_t(XMaxRequestSize(display)) * 4 - 1024;
  if (request.selection == clipboard && owned && fits)
  {
    if (request.target == targets)
    {
      const Atom forms[] = {targets, utf8String, textAtom, XA_STRING};
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(forms), 4);
      reply.property = property;
    }
    else if (request.target == utf8String || request.target == textAtom || (request.target == XA_STRING && ascii))
    {
      XChangeProperty(display, request.requestor, property, request.target == XA_STRING ? XA_STRING : utf8String, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(owned->data()), int(owned->size()));
      reply.property = property;
    }
  }
  XSendEvent(display, request.requestor, 0, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

bool X11Window::Write(const std::string& text)
{
  Connection& c = *mX;
  if (c.lost)
    return false;
  XSetSelectionOwner(c.display, c.clipboard, c.window, c.lastTime);
  if (XGetSelectionOwner(c.display, c.clipboard) != c.window)
  {
    c.owned.reset();
    return false;
  }
  c.owned = text;
  return true;
}

std::optional<std::string> X11Window::Read()
{
  Connection& c = *mX;
  if (c.lost)
    return std::nullopt;
  const Window owner = XGetSelectionOwner(c.display, c.clipboard);
  if (owner == c.window)
    return c.owned;
  if (owner == 0)
    return std::nullopt;
  XConvertSelection(c.display, c.clipboard, c.utf8String, c.pasted, c.window, c.lastTime);
  XFlush(c.display);
  // Only the answer is taken from the input; the rest stays for the window's loop, in order.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kClipboardPatience);
  XEvent answer;
  while (!XCheckTypedWindowEvent(c.display, c.window, SelectionNotify, &answer))
  {
    // An end asked for meanwhile (Ctrl-C, say) is not kept waiting by an owner that does not answer.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (c.lost || left.count() <= 0 || EndSignals::Asked())
      return std::nullopt;
    pollfd connection{ConnectionNumber(c.display), POLLIN, 0};
    poll(&connection, 1, int(left.count()));
  }
  if (answer.xselection.property == 0)
    return std::nullopt;  // the owner has no text
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(c.display, c.window, c.pasted, 0, XMaxRequestSize(c.display), 1, AnyPropertyType,
                                      &type, &format, &count, &after, &data);
  std::optional<std::string> text;
  // Only UTF-8 in one piece: an incremental transfer (type INCR) is for far more than a value.
  if (read == Success && type == c.utf8String && format == 8 && after == 0)
    text = std::string(reinterpret_cast<const char*>(data), count);
  if (data)
    XFree(data);
  return text;
}

}  // namespace host
