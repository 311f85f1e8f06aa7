// The size of au-host's editor window: the one the X server confirms, what the corner resizer and
// a window manager give, and the sizes the window manager is told the editor can take.

#include "AuHostWindowFixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

namespace au_host_window_test {

TEST_F(AuHostWindow, ResizedTheWindowTakesTheSizeTheCornerResizerGives)
{
  const std::string tone = ToneFile(1.0, 1);
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  // Larger, and smaller than the editor allows.
  for (const auto& [width, height] : {std::array<int, 2>{1000, 600}, std::array<int, 2>{300, 200}})
  {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const Picture sized = EditorPicture(tone, "sized.png", "--size " + size);
    ASSERT_GT(sized.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
    XResizeWindow(display, window, unsigned(width), unsigned(height));  // as a window manager does
    XFlush(display);
    // The resizer's handle in the bottom right corner shows where the editor's edge is.
    const Area corner = {sized.width - 16, sized.height - 16, 16, 16};
    EXPECT_TRUE(Eventually(kPatience,
                           [&] {
                             XWindowAttributes attributes{};
                             XGetWindowAttributes(display, window, &attributes);
                             return attributes.width == sized.width && attributes.height == sized.height &&
                                    Shows(window, sized, {corner});
                           }))
      << size;
  }
}

// A size another program makes up while the person drags the editor's corner is none of the
// window's: the drag goes on, and the window and the editor end it at one size.
TEST_F(AuHostWindow, ASizeMadeUpDuringACornerDragLeavesTheWindowAndTheEditorAtOneSize)
{
  const std::string tone = ToneFile(30.0, 1);
  const Picture plain = EditorPicture(tone, "plain.png");
  const Picture sized = EditorPicture(tone, "sized.png", "--size 1000x600");
  ASSERT_GT(plain.width * sized.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  // The resizer's handle in the bottom right corner shows where the editor's edge is.
  const auto corner = [](const Picture& picture) { return Area{picture.width - 16, picture.height - 16, 16, 16}; };
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, plain, {corner(plain)}); }))
    << "the editor never showed";

  Button(window, plain.width - 3, plain.height - 3, ButtonPress, serverTime += 50);
  Move(window, 900, 500, Button1Mask);
  ASSERT_TRUE(Eventually(kPatience,
                         [&] {
                           return SizeOf(window) == std::array<int, 2>{900, 500};
                         }))
    << "the drag did not resize the window";
  MakeUpSize(window, 1400, 700);
  Move(window, 1000, 600, Button1Mask);
  Button(window, 1000, 600, ButtonRelease, serverTime += 50);
  EXPECT_TRUE(Eventually(kPatience, [&] {
    return SizeOf(window) == std::array<int, 2>{sized.width, sized.height} && Shows(window, sized, {corner(sized)});
  }));
}

// A window manager of the test's own: it takes the display's windows to manage, and answers their
// requests as the test serves it.
class TestWindowManager
{
public:
  explicit TestWindowManager(const std::string& display) : mDisplay(XOpenDisplay(display.c_str()))
  {
    if (!mDisplay)
      return;
    XSelectInput(mDisplay, DefaultRootWindow(mDisplay), SubstructureRedirectMask);
    XSync(mDisplay, 0);
  }
  virtual ~TestWindowManager()
  {
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;

  bool Running() const { return mDisplay != nullptr; }
  // Answers what has come.
  virtual void Serve() = 0;
  // Serves it while the time passes.
  void ServeFor(double seconds)
  {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
      Serve();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

protected:
  Display* mDisplay;
};

// A window manager of the test's own, as a tiling one is (or one that keeps a window maximised): it
// holds every window it maps at one size, and refuses their requests to resize with the synthetic
// notice of the size held that a refusal sends. It answers as the test serves it.
class HoldingWindowManager : public TestWindowManager
{
public:
  HoldingWindowManager(const std::string& display, int width, int height)
  : TestWindowManager(display), mWidth(width), mHeight(height)
  {
  }

  int Refused() const { return mRefused; }

  void Serve() override
  {
    while (XPending(mDisplay) > 0)
    {
      XEvent event;
      XNextEvent(mDisplay, &event);
      if (event.type == MapRequest)
      {
        XResizeWindow(mDisplay, event.xmaprequest.window, unsigned(mWidth), unsigned(mHeight));
        XMapWindow(mDisplay, event.xmaprequest.window);
      }
      else if (event.type == ConfigureRequest)
      {
        ++mRefused;
        XEvent held{};
        held.type = ConfigureNotify;
        held.xconfigure.event = held.xconfigure.window = event.xconfigurerequest.window;
        held.xconfigure.width = mWidth;
        held.xconfigure.height = mHeight;
        XSendEvent(mDisplay, event.xconfigurerequest.window, 0, StructureNotifyMask, &held);
      }
    }
    XFlush(mDisplay);
  }

private:
  int mWidth;
  int mHeight;
  int mRefused = 0;
};

// Held at a size the editor cannot take (smaller than its least, larger than its largest, or, at a
// scale of no whole number, between two sizes it can take), the window asks the window manager for
// the editor's size a few times at most and then no more: it keeps the size held, and the editor,
// at its own size inside it, opens its menus on a click, which no resize drops.
TEST_F(AuHostWindow, AWindowHeldAtASizeTheEditorCannotTakeAsksNoMoreAndTheEditorStillOpensItsMenus)
{
  const std::string tone = ToneFile(30.0, 1);
  const std::string scaledState = ScaledState(tone, 1.5);
  ASSERT_NE(scaledState, "") << plugin_test::ReadFile(Path("stderr.txt"));
  struct Case
  {
    const char* what;
    int width, height;  // held
    double scale;       // 1.5: opened from the state saved at that scale
  };
  const Case cases[] = {
    {"smaller than the least", 700, 400, 1.0},
    {"larger than the largest", 2600, 1400, 1.0},
    {"between two sizes at one and a half", 1502, 701, 1.5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const bool scaled = c.scale != 1.0;
    const std::string state = scaled ? "--state-in " + Quoted(scaledState) : "";
    const Picture plain = EditorPicture(tone, "plain.png", state);
    const Picture menu = EditorPicture(tone, "menu.png", state + " --click " + Point(kPluginMenuX, kPluginMenuY));
    ASSERT_GT(plain.width * menu.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
    const auto atScale = [&](int points) { return int(points * c.scale); };
    const Area menuTop = AtScale(kPluginMenuTop, c.scale);
    ASSERT_NE(Pixels(plain, menuTop), Pixels(menu, menuTop));

    HoldingWindowManager manager(displayName, c.width, c.height);
    ASSERT_TRUE(manager.Running());
    Child editor;
    std::vector<std::string> arguments = {tone};
    if (scaled)
      arguments.insert(arguments.end(), {"--state-in", scaledState});
    ASSERT_TRUE(StartEditor(editor, arguments));
    const Window window = ShownServing([&] { manager.Serve(); }, plain, menuTop);
    ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
    // However slowly the editor follows, a few requests at most, then and later.
    constexpr int kFewRequests = 3;
    manager.ServeFor(1.0);
    EXPECT_LE(manager.Refused(), kFewRequests);
    EXPECT_EQ(SizeOf(window), (std::array<int, 2>{c.width, c.height}));

    Click(window, atScale(kPluginMenuX), atScale(kPluginMenuY));
    EXPECT_TRUE(Eventually(kPatience,
                           [&] {
                             manager.Serve();
                             return Shows(window, menu, {menuTop});
                           }))
      << "the menu did not open";
    manager.ServeFor(0.5);
    EXPECT_TRUE(Shows(window, menu, {menuTop})) << "the menu closed";
    EXPECT_LE(manager.Refused(), kFewRequests) << "the window went on asking";
    AskToClose(window);
    ExpectItEndsWithTheMeasurement(editor);
  }
}

// A window manager of the test's own that keeps every window it maps within the least and largest
// sizes the window tells it, as stacking ones do: a window whose limits change is resized into them
// at once, and its requests to resize are granted within them.
class LimitKeepingWindowManager : public TestWindowManager
{
public:
  using TestWindowManager::TestWindowManager;

  void Serve() override
  {
    while (XPending(mDisplay) > 0)
    {
      XEvent event;
      XNextEvent(mDisplay, &event);
      if (event.type == MapRequest)
      {
        XSelectInput(mDisplay, event.xmaprequest.window, PropertyChangeMask);
        XMapWindow(mDisplay, event.xmaprequest.window);
      }
      else if (event.type == ConfigureRequest)
        KeepWithin(event.xconfigurerequest.window, event.xconfigurerequest.width, event.xconfigurerequest.height);
      else if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS)
      {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, event.xproperty.window, &attributes) != 0)
          KeepWithin(event.xproperty.window, attributes.width, attributes.height);
      }
    }
    XFlush(mDisplay);
  }

private:
  // Resizes the window to the size given, brought within its limits.
  void KeepWithin(Window window, int width, int height)
  {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(mDisplay, window, &hints, &supplied) != 0)
    {
      if (hints.flags & PMinSize)
      {
        width = std::max(width, hints.min_width);
        height = std::max(height, hints.min_height);
      }
      if (hints.flags & PMaxSize)
      {
        width = std::min(width, hints.max_width);
        height = std::min(height, hints.max_height);
      }
    }
    XResizeWindow(mDisplay, window, unsigned(width), unsigned(height));
  }
};

// Under a window manager that keeps the window within its limits, a larger scale chosen in the
// plug-in menu gives the window the editor's size at that scale. The limits of the new scale went
// out before the editor took it, and the window, held to them at the old scale, handed the editor
// a size of neither: at half scale, "Reset GUI scale" left it at 833x893, not 832x446.
TEST_F(AuHostWindow, AScaleChosenUnderAWindowManagerThatKeepsTheLimitsGivesTheEditorItsSize)
{
  const std::string tone = ToneFile(30.0, 1);
  const std::string halfState = ScaledState(tone, 0.5);
  ASSERT_NE(halfState, "") << plugin_test::ReadFile(Path("stderr.txt"));
  const std::string state = "--state-in " + Quoted(halfState);
  const Picture half = EditorPicture(tone, "half.png", state);
  const Picture reset = EditorPicture(
    tone, "reset.png", state + " --click " + Point(kPluginMenuX, kPluginMenuY) + " --click " + Point(60, kResetScaleY));
  ASSERT_GT(half.width * reset.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  const Area menuTop = AtScale(kPluginMenuTop, 0.5);

  LimitKeepingWindowManager manager(displayName);
  ASSERT_TRUE(manager.Running());
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone, "--state-in", halfState}));
  const Window window = ShownServing([&] { manager.Serve(); }, half, menuTop);
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  Click(window, kPluginMenuX / 2, kPluginMenuY / 2);
  ASSERT_TRUE(Opens(window, half, menuTop)) << "the plug-in menu did not open";
  Click(window, 30, kResetScaleY / 2);
  const std::array<int, 2> size = {reset.width, reset.height};
  EXPECT_TRUE(Eventually(kPatience,
                         [&] {
                           manager.Serve();
                           return SizeOf(window) == size;
                         }))
    << SizeOf(window)[0] << "x" << SizeOf(window)[1];
  manager.ServeFor(0.5);
  EXPECT_EQ(SizeOf(window), size);
  AskToClose(window);
  ExpectItEndsWithTheMeasurement(editor);
}

// The window manager is told the least and the largest size the editor's size settings allow, in
// pixels at the editor's scale, and told anew when the scale changes. The editor's full layout
// keeps it wider than the width setting's least, a rule of its own: the least width told is no
// more than the editor's.
TEST_F(AuHostWindow, TheWindowManagerIsToldTheSizesTheEditorCanTakeAtItsScale)
{
  const std::string tone = ToneFile(30.0, 1);
  const std::string scaledState = ScaledState(tone, 1.5);
  ASSERT_NE(scaledState, "") << plugin_test::ReadFile(Path("stderr.txt"));
  const std::string scaled = "--state-in " + Quoted(scaledState);
  // The editor dragged below its least size and beyond its largest.
  struct Limits
  {
    Picture least, largest;
  };
  const auto limitsOf = [&](const std::string& state) {
    return Limits{EditorPicture(tone, "least.png", state + " --size 1x1"),
                  EditorPicture(tone, "largest.png", state + " --size 9999x9999")};
  };
  const Limits atOneAndAHalf = limitsOf(scaled), atOne = limitsOf("");
  const Picture plain = EditorPicture(tone, "plain.png", scaled);
  for (const Picture* picture : {&atOneAndAHalf.least, &atOneAndAHalf.largest, &atOne.least, &atOne.largest, &plain})
    ASSERT_GT(picture->width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  const auto told = [&](Window window, const Limits& limits) {
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PMinSize) &&
           (hints.flags & PMaxSize) && hints.max_width == limits.largest.width &&
           hints.max_height == limits.largest.height && hints.min_height == limits.least.height &&
           hints.min_width > 0 && hints.min_width <= limits.least.width;
  };

  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone, "--state-in", scaledState}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  EXPECT_TRUE(told(window, atOneAndAHalf));
  // Back to a scale of one through the plug-in menu.
  const auto atScale = [](int points) { return int(points * 1.5); };
  const Area menuTop = AtScale(kPluginMenuTop, 1.5);
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, plain, {menuTop}); })) << "the editor never showed";
  Click(window, atScale(kPluginMenuX), atScale(kPluginMenuY));
  ASSERT_TRUE(Opens(window, plain, menuTop)) << "the plug-in menu did not open";
  Click(window, atScale(kPluginMenuX), atScale(kResetScaleY));
  EXPECT_TRUE(Eventually(kPatience, [&] { return told(window, atOne); }));
}

// The window's size is the one the X server confirmed. The answers to the window's own requests,
// however many are on their way, are no resize, nor is a size another program makes up, which
// leaves the window as it was and a request for that size still to be made; a resize from outside
// is one.
TEST_F(AuHostWindow, OnlyTheServerSaysTheWindowsSizeAndItsOwnRequestsAreNoResize)
{
  host::X11Window sized;
  const Window window = OpenShown(sized, "sized", 200, 100);
  ASSERT_NE(window, 0u);
  // The resizes the window hands over, up to the input that ends them.
  const auto resizesUntil = [&](const std::function<bool(const host::WindowInput&)>& last) {
    std::vector<std::array<int, 2>> resizes;
    EXPECT_TRUE(Eventually(kPatience, [&] {
      int budget = std::numeric_limits<int>::max();
      while (std::optional<host::WindowInput> input = sized.NextInput(budget))
      {
        if (input->kind == host::WindowInput::Kind::Resized)
          resizes.push_back({input->width, input->height});
        if (last(*input))
          return true;
      }
      return false;
    }));
    return resizes;
  };
  const auto reaches = [&](std::array<int, 2> size) {
    return Eventually(kPatience, [&] {
      sized.Wait(0);  // sends what the window asked
      return SizeOf(window) == size;
    });
  };

  // Two sizes asked for one after the other, then a resize from outside, which comes last.
  sized.Resize(300, 150);
  sized.Resize(320, 160);
  ASSERT_TRUE(reaches({320, 160}));
  XResizeWindow(display, window, 250, 120);
  XFlush(display);
  const std::vector<std::array<int, 2>> outside = {{250, 120}};
  EXPECT_EQ(resizesUntil([](const host::WindowInput& input) { return input.kind == host::WindowInput::Kind::Resized; }),
            outside);

  // A made-up size, then a key that shows it has been read.
  MakeUpSize(window, 500, 400);
  Type(window, {XK_a});
  EXPECT_TRUE(resizesUntil([](const host::WindowInput& input) {
                return input.kind == host::WindowInput::Kind::KeyDown;
              }).empty());
  EXPECT_EQ(sized.Width(), 250);
  EXPECT_EQ(sized.Height(), 120);
  sized.Resize(500, 400);
  EXPECT_TRUE(reaches({500, 400}));
}

// A window that a window manager keeps larger than the frames shows each at its top left corner
// beside an empty margin: a smaller frame leaves nothing of a larger one before it.
TEST_F(AuHostWindow, AFrameSmallerThanTheWindowShowsBesideAnEmptyMargin)
{
  host::X11Window framed;
  const Window window = OpenShown(framed, "framed", 100, 60);
  ASSERT_NE(window, 0u);
  const auto show = [&](int width, int height, Colour colour) {
    std::vector<uint8_t> frame;
    for (int pixel = 0; pixel < width * height; ++pixel)
      frame.insert(frame.end(), {colour[2], colour[1], colour[0], 0xFF});
    framed.Show(frame.data(), width, height);
  };
  const auto only = [&](const Area& area, Colour colour) {
    const std::vector<Colour> pixels = Pixels(window, area);
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](Colour c) { return c == colour; });
  };
  const Colour red = {0xFF, 0, 0}, blue = {0, 0, 0xFF}, black = {0, 0, 0};
  show(100, 60, red);
  ASSERT_TRUE(Eventually(kPatience, [&] { return only({0, 0, 100, 60}, red); }));
  show(50, 30, blue);
  EXPECT_TRUE(Eventually(kPatience, [&] {
    return only({0, 0, 50, 30}, blue) && only({50, 0, 50, 60}, black) && only({0, 30, 50, 30}, black);
  }));
}

}  // namespace au_host_window_test
