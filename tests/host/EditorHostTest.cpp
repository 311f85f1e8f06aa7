#include "host/EditorHost.h"
#include "host/HostedUnit.h"
#include "host/PluginBundle.h"
#include "platform/CoreFoundation/CFRunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// The product's bundle opened and an instance made, as a host makes one, for each test.
class EditorHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(bundle.Open(PRODUCT_BUNDLE, false)) << bundle.Error();
    instance = std::make_unique<host::Instance>(bundle.Component());
    ASSERT_EQ(instance->Status(), noErr);
  }

  host::PluginBundle bundle;
  std::unique_ptr<host::Instance> instance;
};

// A window resized while the person had something open in the editor takes the new size, and
// what was open is dropped, not applied: a value typed but never confirmed leaves the parameter
// as it was, and an in-window menu closes.
TEST_F(EditorHost, AResizeDropsWhatIsOpenAndTakesTheNewSize)
{
  const host::HostedUnit hosted(instance->Unit());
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
    host::EditorHost editor(instance->Unit());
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

// At a scale that is no whole number the view's pixels do not fall evenly on the layout's points:
// a resize takes the largest size the view can have within the one asked for, exactly that size
// when the view can have it, and a resize to the view's own size leaves it as it is.
TEST_F(EditorHost, AtAScaleOfNoWholeNumberAResizeTakesTheLargestSizeWithin)
{
  host::EditorHost editor(instance->Unit());
  ASSERT_EQ(editor.Open(), "");
  RunFrames(3);
  // Rescaled by half again, with the control key, as a person drags the corner.
  const NSSize first = editor.View()->frame().size;
  const double inset = host::EditorHost::kCornerInset;
  editor.DragCorner(NSMakePoint((first.width - inset) * 1.5, (first.height - inset) * 1.5), NSEventModifierFlagControl);
  RunFrames(3);
  ASSERT_EQ(editor.View()->frame().size.width, first.width * 1.5);
  ASSERT_EQ(editor.View()->frame().size.height, first.height * 1.5);

  const struct
  {
    NSSize asked;
    NSSize taken;
  } cases[] = {
    {{1501, 700}, {1501, 700}},  // 1001 by 467 points, whose last halves of a pixel are cut
    {{1501, 700}, {1501, 700}},  // the same again
    {{1502, 701}, {1501, 700}},  // between it and 1002 by 468 points (1503 by 702)
  };
  for (const auto& c : cases)
  {
    editor.ResizeTo(c.asked);
    RunFrames(3);
    EXPECT_EQ(editor.View()->frame().size.width, c.taken.width) << c.asked.width << "x" << c.asked.height;
    EXPECT_EQ(editor.View()->frame().size.height, c.taken.height) << c.asked.width << "x" << c.asked.height;
  }
}

}  // namespace
