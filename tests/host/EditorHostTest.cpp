#include "host/EditorHost.h"
#include "host/HostedUnit.h"
#include "host/PluginBundle.h"
#include "platform/CoreFoundation/CFRunLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void RunFrames(int frames)
{
  for (int i = 0; i < frames; ++i)
  {
    platform::AdvanceClock(1.0 / 60.0);
    platform::RunMainLoop();
  }
}

// A press or a release at a point given from the window's top left, as a person sees it.
void Send(NSWindow* window, NSEventType type, NSPoint fromTop, NSInteger clicks)
{
  const NSPoint at = NSMakePoint(fromTop.x, window->frame().size.height - fromTop.y);
  window->sendEvent(NSEvent::mouseEventWithType(type, at, NSEventModifierFlags(0), window, clicks));
}

// A window resized while the person had something open in the editor takes the new size, and
// what was open is dropped, not applied: a value typed but never confirmed leaves the parameter
// as it was, and an in-window menu closes.
TEST(EditorHost, AResizeDropsWhatIsOpenAndTakesTheNewSize)
{
  host::PluginBundle bundle;
  ASSERT_TRUE(bundle.Open(PRODUCT_BUNDLE, false)) << bundle.Error();
  host::Instance instance(bundle.Component());
  ASSERT_EQ(instance.Status(), noErr);
  const host::HostedUnit hosted(instance.Unit());
  const AudioUnitParameterID preGain = hosted.Find("PreGain")->id;
  const float preGainBefore = hosted.Value(preGain);

  const struct
  {
    const char* what;
    std::function<void(NSWindow*)> open;
  } cases[] = {
    {"nothing open", [](NSWindow*) {}},
    {"a value being typed",
     [](NSWindow* window) {
       const NSPoint box = NSMakePoint(372, 29);  // the pre-gain box
       for (NSInteger clicks : {1, 2})
       {
         Send(window, NSEventTypeLeftMouseDown, box, clicks);
         Send(window, NSEventTypeLeftMouseUp, box, clicks);
       }
       for (char16_t digit : {u'4', u'5'})
         for (NSEventType type : {NSEventTypeKeyDown, NSEventTypeKeyUp})
           window->sendEvent(NSEvent::keyEventWithType(type, NSEventModifierFlags(0), window, {digit}, {digit},
                                                       digit == u'4' ? 21 : 23));
     }},
    {"the plug-in menu",
     [](NSWindow* window) {
       Send(window, NSEventTypeLeftMouseDown, NSMakePoint(70, 24), 1);
       Send(window, NSEventTypeLeftMouseUp, NSMakePoint(70, 24), 1);
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    host::EditorHost editor(instance.Unit());
    ASSERT_EQ(editor.Open(), "");
    RunFrames(3);
    const NSSize first = editor.View()->frame().size;
    c.open(editor.Window());
    RunFrames(30);  // the menu has faded in
    editor.ResizeTo(NSMakeSize(first.width + 200, first.height + 100));
    RunFrames(3);
    EXPECT_EQ(editor.View()->frame().size.width, first.width + 200);
    EXPECT_EQ(editor.View()->frame().size.height, first.height + 100);
    EXPECT_EQ(hosted.Value(preGain), preGainBefore);
    // Back to the first size, so that the next case starts from it.
    editor.ResizeTo(first);
    RunFrames(3);
  }
}

}  // namespace
