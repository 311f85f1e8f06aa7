#include "host/EditorHost.h"

#include "platform/AppKit/NSEvent.h"
#include "platform/AudioToolbox/AUCocoaUIView.h"
#include "platform/AudioToolbox/AudioUnitProperties.h"
#include "platform/CoreFoundation/CFRunLoop.h"
#include "platform/CoreFoundation/CoreFoundation.h"

#include <vector>

namespace host {

namespace {

constexpr unsigned short kEscapeKey = 53;  // the key code of escape
// Far above the rounding of a scale in single precision, far below a pixel.
constexpr double kPixelMargin = 1e-3;

// The class that makes the view, as the plug-in names it; empty when it offers no editor.
std::string ViewFactoryClass(AudioUnit unit)
{
  UInt32 size = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable) !=
        noErr ||
      size < sizeof(AudioUnitCocoaViewInfo))
    return {};
  AudioUnitCocoaViewInfo info{};
  size = sizeof info;
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
    return {};
  std::string name;
  if (CFStringRef className = info.mCocoaAUViewClass[0])
  {
    char text[256] = {};
    if (CFStringGetCString(className, text, sizeof text, kCFStringEncodingUTF8))
      name = text;
    CFRelease(className);
  }
  if (info.mCocoaAUViewBundleLocation)
    CFRelease(info.mCocoaAUViewBundleLocation);
  return name;
}

}  // namespace

std::string EditorHost::Open()
{
  Close();
  const std::string className = ViewFactoryClass(mUnit);
  if (className.empty())
    return "the plug-in offers no editor";
  const std::unique_ptr<platform::NSObject> object = platform::CreateObject(className);
  auto* factory = dynamic_cast<AUCocoaUIBase*>(object.get());
  if (!factory)
    return "the plug-in's view class \"" + className + "\" cannot be made";
  mUpdateServerWait.emplace();
  auto* view = static_cast<NSView*>(factory->uiViewForAudioUnit(mUnit, NSMakeSize(0, 0)));
  if (!view)
    return "the plug-in's editor could not be opened";
  mView = std::static_pointer_cast<NSView>(view->shared_from_this());
  const NSSize size = mView->frame().size;
  mWindow = std::make_shared<NSWindow>(NSMakeRect(100, 100, size.width, size.height));
  mWindow->setContentView(std::make_shared<NSView>());
  mWindow->contentView()->addSubview(mView);
  NSNotificationCenter::defaultCenter().addObserver(
    this, [this](const NSNotification&) { mWindow->setContentSize(mView->frame().size); },
    NSViewFrameDidChangeNotification, mView.get());
  mWindow->makeKeyAndOrderFront();
  return {};
}

void EditorHost::Mouse(NSEventType type, NSPoint inView, NSEventModifierFlags flags)
{
  const NSPoint at = mView->convertPointToView(inView, nullptr);
  mWindow->sendEvent(NSEvent::mouseEventWithType(type, at, flags, mWindow.get(), 1));
}

void EditorHost::Click(NSPoint inView)
{
  Mouse(NSEventTypeMouseMoved, inView);
  Mouse(NSEventTypeLeftMouseDown, inView);
  Mouse(NSEventTypeLeftMouseUp, inView);
}

bool EditorHost::Shows(NSPoint inView) const
{
  const NSSize size = mView->frame().size;
  return inView.x >= 0 && inView.y >= 0 && inView.x < size.width && inView.y < size.height;
}

std::optional<NSPoint> EditorHost::FindByTooltip(const std::string& start)
{
  for (const NSToolTipRect& tip : std::vector(mView->toolTipRects()))
  {
    const NSPoint middle{tip.rect.origin.x + tip.rect.size.width / 2, tip.rect.origin.y + tip.rect.size.height / 2};
    Mouse(NSEventTypeMouseMoved, middle);
    if (tip.owner && tip.owner->stringForToolTip(tip.tag, middle, tip.userData).rfind(start, 0) == 0)
      return middle;
  }
  return std::nullopt;
}

void EditorHost::DragCorner(NSPoint to, NSEventModifierFlags flags)
{
  const NSSize size = mView->frame().size;
  Mouse(NSEventTypeLeftMouseDown, NSMakePoint(size.width - kCornerInset, size.height - kCornerInset), flags);
  Mouse(NSEventTypeLeftMouseDragged, to, flags);
  Mouse(NSEventTypeLeftMouseUp, to, flags);
}

void EditorHost::PressEscape()
{
  NSWindow* window = mWindow.get();
  for (NSEventType type : {NSEventTypeKeyDown, NSEventTypeKeyUp})
    window->sendEvent(NSEvent::keyEventWithType(type, NSEventModifierFlags(0), window, u"\x1B", u"\x1B", kEscapeKey));
}

void EditorHost::DropWhatIsOpen()
{
  PressEscape();
  const NSSize size = mView->frame().size;
  Click(NSMakePoint(size.width - kCornerInset, size.height - kCornerInset));
  RunFrames(kSettleFrames);
}

void EditorHost::RunFrames(int count)
{
  for (int i = 0; i < count; ++i)
  {
    platform::AdvanceClock(1.0 / 60.0);
    platform::RunMainLoop();
  }
}

void EditorHost::ResizeTo(NSSize size)
{
  NSWindow* window = mWindow.get();
  PressEscape();
  // The resizer keeps the whole layout points the drag reaches, and the view the whole pixels of
  // them: at a scale of no whole number a view's last pixel is cut short, and a drag to its edge
  // reaches a point less. Ending just short of the next pixel gives the largest size within the
  // one asked for.
  const CGFloat almostAPixel = (1.0 - kPixelMargin) / window->backingScaleFactor();
  const NSPoint corner = NSMakePoint(size.width + almostAPixel, size.height + almostAPixel);
  const NSSize before = mView->frame().size;
  DragCorner(corner, NSEventModifierFlags(0));
  // An open menu takes the first press to close itself; the second drag reaches the resizer.
  const NSSize after = mView->frame().size;
  if (after.width == before.width && after.height == before.height)
    DragCorner(corner, NSEventModifierFlags(0));
}

void EditorHost::Close()
{
  NSNotificationCenter::defaultCenter().removeObserver(this);
  if (mView)
    mView->removeFromSuperview();
  mView = nullptr;
  mWindow = nullptr;
  mUpdateServerWait.reset();
}

}  // namespace host
