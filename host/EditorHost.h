#pragma once
// The editor of an open instance, shown as a host shows it: the Cocoa view property names the
// view factory class, the factory made by that name hands out the view, and the view goes into
// a window of the host's. Closing takes the view out of the window again, which is how a plug-in
// learns that its editor closed. The window follows the view's size, as a host's window does when
// the editor resizes itself.

#include "host/UpdateServerWait.h"
#include "platform/AppKit/NSWindow.h"
#include "platform/AudioToolbox/AudioUnit.h"

#include <memory>
#include <optional>
#include <string>

namespace host {

class EditorHost
{
public:
  explicit EditorHost(AudioUnit unit) : mUnit(unit) {}
  ~EditorHost() { Close(); }
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Empty on success, else what went wrong. The window takes the size of the view, now and later.
  std::string Open();
  void Close();
  AudioUnit Unit() const { return mUnit; }
  // Null while closed.
  NSView* View() const { return mView.get(); }
  NSWindow* Window() const { return mWindow.get(); }

  // A press, a drag and a release at points of the view (its own coordinates), as a person's mouse
  // in the window makes them.
  void Mouse(NSEventType type, NSPoint inView, NSEventModifierFlags flags = NSEventModifierFlags(0));
  // A press and a release at a point of the view, the pointer moved there first, as a person's is
  // (a menu item opens its submenu as the pointer comes to it).
  void Click(NSPoint inView);
  // Whether a point of the view's coordinates lies within it, where a click can reach.
  bool Shows(NSPoint inView) const;
  // The middle of the control whose tooltip begins with the text, in the view's coordinates; none
  // when there is no such control (or the editor's tooltips are switched off). The pointer is
  // rested on each tooltip area, as a person finding the control by its tooltip would.
  std::optional<NSPoint> FindByTooltip(const std::string& start);
  // Where the resizer's handle is grabbed, inside the view's bottom right corner, in view points.
  static constexpr double kCornerInset = 3.0;
  // A drag of the editor's corner resizer from its handle to a point of the view: the editor takes
  // the size the drag ends at, or with the control key the scale given by the ratio of where the
  // drag ends to where it began.
  void DragCorner(NSPoint to, NSEventModifierFlags flags);
  // As a host's window is resized: the editor takes the size within its limits, through its corner
  // resizer; where its scale gives it no view of exactly that size, the largest it can take within
  // it. What the person had open in it (a value being typed, an in-window menu) is dropped
  // first, as escape or a click beside a menu drops it, so that the resizer's press is not taken
  // for a click on it: a value typed but never confirmed would be applied.
  void ResizeTo(NSSize size);
  // Drops what the person left open and lets half a second of frames pass, so that a menu fades:
  // a value being typed, as escape drops it, unapplied, and an in-window menu, which covers the
  // editor and hides its controls' tooltips while it is open, as a click beside it closes it: on
  // the resizer's handle, which every menu keeps clear of, and which a click that does not drag
  // leaves as it was where no menu is open.
  void DropWhatIsOpen();

  // Moves the run loop's clock on frame by frame and runs what came due, as the display would.
  static void RunFrames(int count);
  // Half a second: long enough for what a click or a resize starts (a page, a fade) to be drawn to
  // its end, since controls time their animations by the clock that the frames move.
  static constexpr int kSettleFrames = 30;

private:
  void PressEscape();

  AudioUnit mUnit;
  std::shared_ptr<NSWindow> mWindow;
  std::shared_ptr<NSView> mView;
  // While the editor is open: the plug-in may check for updates as it shows, and wait for the answer.
  std::optional<UpdateServerWait> mUpdateServerWait;
};

}  // namespace host
