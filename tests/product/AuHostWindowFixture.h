#pragma once
// au-host editor --window on a virtual X display of the test's own: the server, the window found
// on it, and clicks, keys and pictures through the X server.

#include "Picture.h"
#include "ToneFile.h"

#include "host/X11Window.h"
#include "reports/AudioFile.h"
#include "tests/meter-plugin/PluginFixture.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would rename what follows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace au_host_window_test {

using vtest::Quoted;
using vtest::Shell;
using Clock = std::chrono::steady_clock;
using product_test::Colour;
using product_test::Picture;
using product_test::Read;

// How long a wait may last before it counts as a failure: the editor under the sanitizers on a busy
// machine draws many times slower than alone. Waits end as soon as what they wait for is seen.
constexpr double kPatience = 60;

// Controls fade by the wall clock: a menu takes clicks once its fade-in (0.1 s, a sub-menu's 0.2 s)
// has had its time.
constexpr auto kLongestFade = std::chrono::milliseconds(250);

// Polls until the condition holds or the time runs out; whether it held.
inline bool Eventually(double seconds, const std::function<bool()>& condition)
{
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!condition())
  {
    if (Clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A program run with its output in files, killed if the test leaves before it ended.
class Child
{
public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { End(); }

  // Asked to end first, so that a server leaves no lock behind.
  void End()
  {
    if (mPid <= 0)
      return;
    kill(mPid, SIGTERM);
    if (!Wait(5))
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
      mPid = 0;
    }
  }

  void Signal(int signal) { kill(mPid, signal); }

  // Whether every thread of the program but its first holds the signals off, so that only the
  // first, the one that reads the input, can take them.
  bool OnlyTheFirstThreadTakes(std::initializer_list<int> signals) const
  {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(mPid) + "/task", error))
    {
      if (task.path().filename() == std::to_string(mPid))
        continue;
      const std::string status = plugin_test::ReadFile((task.path() / "status").string());
      const size_t at = status.find("SigBlk:");
      if (at == std::string::npos)
        continue;  // the thread has ended
      const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
      for (const int signal : signals)
        if (!(blocked >> (signal - 1) & 1))
          return false;
    }
    return true;
  }

  // Whether the program is stopped (SIGSTOP, Ctrl-Z).
  bool Stopped() const
  {
    const std::string stat = plugin_test::ReadFile("/proc/" + std::to_string(mPid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && stat.compare(end + 1, 3, " T ") == 0;
  }

  // Whether the program waits in a read of its standard input.
  bool ReadingInput() const
  {
    const std::string call = plugin_test::ReadFile("/proc/" + std::to_string(mPid) + "/syscall");
    return call.rfind(std::to_string(SYS_read) + " 0x0 ", 0) == 0;
  }

  // The environment is this process's with the settings given added or replaced; descriptors not
  // marked close-on-exec stay open in the program. Standard input is the descriptor given, else
  // empty.
  bool Start(std::vector<std::string> arguments, const std::vector<std::string>& settings, const std::string& out,
             const std::string& err, int input = -1)
  {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
    {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (std::none_of(settings.begin(), settings.end(), [&](const std::string& s) { return s.rfind(name, 0) == 0; }))
        environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
      posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&mPid, arguments[0].c_str(), &actions, nullptr, Pointers(arguments).data(),
                                    Pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
      mPid = 0;
    return spawned == 0;
  }

  // The exit status once the program ended within the time, else nothing.
  std::optional<int> Wait(double seconds)
  {
    int status = 0;
    if (!Eventually(seconds, [&] { return waitpid(mPid, &status, WNOHANG) == mPid; }))
      return std::nullopt;
    mPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  // The texts as a null-ended array of C strings, valid while the texts are.
  static std::vector<char*> Pointers(std::vector<std::string>& texts)
  {
    std::vector<char*> pointers;
    for (std::string& text : texts)
      pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t mPid = 0;
};

// Places of the editor, in its layout's points: the graph button, what it changes and the audio
// does not (the graph's memory button, one of its curve buttons, the middle of the panel), and the
// time read-out, which stops where the file ends.
constexpr int kGraphX = 425, kGraphY = 18;
struct Area
{
  int x, y, width, height;
};
const Area kProbes[] = {{628, 65, 1, 1}, {812, 113, 1, 1}, {700, 240, 1, 1}};
constexpr Area kTimeReadout = {160, 92, 120, 30};
// The preset drop-down in the top bar, where the loaded preset's name shows, and the top row of
// the menu it opens; its "Factory" item, the top row of the sub-menu that item opens over the top
// bar, and a factory preset in it.
constexpr int kPresetsX = 670, kPresetsY = 23;
constexpr Area kPresetName = {560, 8, 220, 30};
constexpr Area kPresetMenuTop = {625, 38, 120, 14};
constexpr int kFactoryX = 660, kFactoryY = 140;
constexpr Area kFactoryMenuTop = {470, 12, 100, 14};
constexpr int kFactoryPresetX = 510, kFactoryPresetY = 134;
// The plug-in menu's button at the top left, which stays there at every size of the editor, the
// top row of the menu it opens, and its item that resets the editor's scale.
constexpr int kPluginMenuX = 70, kPluginMenuY = 24;
constexpr Area kPluginMenuTop = {30, 40, 80, 12};
constexpr int kResetScaleY = 216;
// The setup button, and the value field of the first setup page's short-term window.
constexpr int kSetupX = 458, kSetupY = 18;
constexpr int kFieldX = 460, kFieldY = 131;
constexpr Area kField = {430, 121, 60, 20};
// The CSV export button, which opens a save dialog.
constexpr int kCsvX = 499, kCsvY = 26;

// The area in pixels of an editor at that scale.
inline Area AtScale(const Area& area, double scale)
{
  return {int(area.x * scale), int(area.y * scale), int(area.width * scale), int(area.height * scale)};
}

inline std::string Point(int x, int y)
{
  return std::to_string(x) + "," + std::to_string(y);
}

// au-host run as a person runs it, in a home and a folder of the test's own.
class AuHostWindowCommand : public ::testing::Test
{
protected:
  vtest::ShellRun Run(const std::string& arguments)
  {
    return Shell(environment + Quoted(AU_HOST) + " " + arguments + " 2>" + Quoted(Path("stderr.txt")));
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  // The picture au-host editor --png writes of the file with the arguments added; empty when the
  // run failed.
  Picture EditorPicture(const std::string& file, const std::string& name, const std::string& arguments = "")
  {
    if (Run("editor " + Quoted(file) + " --png " + Quoted(Path(name)) + " " + arguments).status != 0)
      return {};
    return Read(Path(name));
  }

  // The state of the editor rescaled to that scale, as a person leaves it, for --state-in; empty
  // when it could not be saved.
  std::string ScaledState(const std::string& file, double scale)
  {
    const std::string state = Path("scaled.plist");
    return Run("editor " + Quoted(file) + " --png " + Quoted(Path("scaled.png")) + " --scale " + std::to_string(scale) +
               " --state-out " + Quoted(state))
                 .status == 0
             ? state
             : "";
  }

  std::string folder = plugin_test::TempFolder();
  std::string home = folder + ".home";
  std::string environment = "HOME=" + Quoted(home) + " VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 ";
};

// The same with a virtual X server of the test's own to show the window on.
class AuHostWindow : public AuHostWindowCommand
{
protected:
  void SetUp() override
  {
    std::string xvfb = Shell("command -v Xvfb").out;
    xvfb = xvfb.substr(0, xvfb.find('\n'));
    if (xvfb.empty())
      GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    ASSERT_TRUE(StartServer(xvfb)) << plugin_test::ReadFile(Path("xvfb.txt"));
    // A window can go between two requests about it, as an editor ends: the request then fails
    // and says so by its result, rather than ending the test as Xlib's own handler does.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }

  void TearDown() override
  {
    if (display)
      XCloseDisplay(display);
  }

  // Starts au-host editor FILE --window with the arguments added, on the virtual display; its
  // standard input is the descriptor given, else empty.
  bool StartEditor(Child& editor, const std::vector<std::string>& arguments, int input = -1,
                   const std::vector<std::string>& settings = {})
  {
    std::vector<std::string> command = {AU_HOST, "editor"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("--window");
    std::vector<std::string> environment = {"DISPLAY=" + displayName, "HOME=" + home,
                                            "VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    return editor.Start(command, environment, Path("out.txt"), Path("err.txt"), input);
  }

  // A virtual X server on a display number it finds free itself; false when none started.
  bool StartServer(const std::string& xvfb)
  {
    int ends[2];
    if (pipe(ends) != 0)
      return false;
    const bool started = server.Start(
      {xvfb, "-displayfd", std::to_string(ends[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {},
      "/dev/null", Path("xvfb.txt"));
    close(ends[1]);
    std::string number;
    pollfd readable{ends[0], POLLIN, 0};
    char c = 0;
    while (started && poll(&readable, 1, int(kPatience * 1000)) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ends[0]);
    if (number.empty())
      return false;
    displayName = ":" + number;
    display = XOpenDisplay(displayName.c_str());
    return display != nullptr;
  }

  // The top-level window whose name holds the text, once it is shown.
  Window FindWindow(const std::string& name)
  {
    Window found = 0;
    Eventually(kPatience, [&] { return (found = ShownWindow(name)) != 0; });
    return found;
  }

  // The top-level window shown now whose name holds the text; none when there is none.
  Window ShownWindow(const std::string& name)
  {
    Window found = 0, root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i)
    {
      char* title = nullptr;
      XWindowAttributes attributes{};
      if (XFetchName(display, children[i], &title) && title && std::string(title).find(name) != std::string::npos &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
      if (title)
        XFree(title);
    }
    if (children)
      XFree(children);
    return found;
  }

  // The window's pixels over the area, row by row; none when they cannot be read.
  std::vector<Colour> Pixels(Window window, const Area& area)
  {
    XImage* image = XGetImage(display, window, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes,
                              ZPixmap);
    if (!image)
      return {};
    std::vector<Colour> pixels;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x)
      {
        const unsigned long pixel = XGetPixel(image, x, y);
        pixels.push_back({uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
      }
    XDestroyImage(image);
    return pixels;
  }

  static std::vector<Colour> Pixels(const Picture& picture, const Area& area)
  {
    std::vector<Colour> pixels;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x)
        pixels.push_back(picture.At(area.x + x, area.y + y));
    return pixels;
  }

  // Whether the window shows the picture's pixels over the areas.
  bool Shows(Window window, const Picture& picture, std::initializer_list<Area> areas)
  {
    return std::all_of(areas.begin(), areas.end(),
                       [&](const Area& area) { return Pixels(window, area) == Pixels(picture, area); });
  }

  // Waits until the area differs from the picture and then lets the longest fade have its time,
  // counted from when it was seen, which is after it began: what opened there then takes clicks,
  // however few frames a busy editor has drawn meanwhile. Whether it opened.
  bool Opens(Window window, const Picture& picture, const Area& area)
  {
    if (!Eventually(kPatience, [&] { return !Shows(window, picture, {area}); }))
      return false;
    std::this_thread::sleep_for(kLongestFade);
    return true;
  }

  // The window once it shows the picture's area, with serve (a window manager of the test's, say)
  // run meanwhile; 0 when it does not within the patience.
  Window ShownServing(const std::function<void()>& serve, const Picture& picture, const Area& area)
  {
    Window window = 0;
    const bool shown = Eventually(kPatience, [&] {
      serve();
      return (window = ShownWindow("Vantorelix")) != 0 && Shows(window, picture, {area});
    });
    return shown ? window : 0;
  }

  // Starts the editor on the file (for `--window`) with a stand-in for zenity (the shell script
  // given, first on the PATH) and clicks the CSV export button once the editor shows, which opens
  // the save dialog; the window, or 0 with the test failed.
  Window StartEditorAtItsSaveDialog(Child& editor, const std::string& file, const std::string& zenity)
  {
    const Picture plain = EditorPicture(file, "plain.png");
    std::filesystem::create_directory(Path("bin"));
    plugin_test::WriteFile(Path("bin/zenity"), zenity);
    std::filesystem::permissions(Path("bin/zenity"), std::filesystem::perms::owner_all);
    if (plain.width == 0 || !StartEditor(editor, {file}, -1, {"PATH=" + Path("bin") + ":" + std::getenv("PATH")}))
    {
      ADD_FAILURE() << "the editor did not start: " << plugin_test::ReadFile(Path("stderr.txt"));
      return 0;
    }
    const Window window = FindWindow("Vantorelix");
    if (window == 0 || !Eventually(kPatience, [&] { return Shows(window, plain, {kPluginMenuTop}); }))
    {
      ADD_FAILURE() << "the editor never showed: " << plugin_test::ReadFile(Path("err.txt"));
      return 0;
    }
    Click(window, kCsvX, kCsvY);
    return window;
  }

  // Starts the editor on the file (for `--window`) and opens the first setup page's first value
  // field for typing, as a double click opens it; the window, or 0 with the test failed.
  Window StartEditorTypingIntoAField(Child& editor, const std::string& file)
  {
    const Picture setup = EditorPicture(file, "setup.png", "--click " + Point(kSetupX, kSetupY));
    if (setup.width == 0 || !StartEditor(editor, {file}))
    {
      ADD_FAILURE() << "the editor did not start: " << plugin_test::ReadFile(Path("stderr.txt"));
      return 0;
    }
    const Window window = FindWindow("Vantorelix");
    if (window == 0)
    {
      ADD_FAILURE() << "no window: " << plugin_test::ReadFile(Path("err.txt"));
      return 0;
    }
    Click(window, kSetupX, kSetupY);
    if (!Eventually(kPatience, [&] { return Shows(window, setup, {kField}); }))
    {
      ADD_FAILURE() << "the setup page never showed";
      return 0;
    }
    Click(window, kFieldX, kFieldY, 2);
    if (!Opens(window, setup, kField))
    {
      ADD_FAILURE() << "the field did not open for typing";
      return 0;
    }
    return window;
  }


  void Send(Window window, XEvent event, long mask)
  {
    XSendEvent(display, window, 0, mask, &event);
    XFlush(display);
  }

  // A press (ButtonPress) or a release (ButtonRelease) of the left button at that time.
  void Button(Window window, int x, int y, int type, Time time)
  {
    XEvent event{};
    event.type = type;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = 1;
    event.xbutton.time = time;
    event.xbutton.state = type == ButtonPress ? 0 : Button1Mask;
    Send(window, event, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
  }

  // A press and a release of the left button; a double click is two of them within a moment. Clicks
  // apart in time are a second apart on the server's clock, as a person's are.
  void Click(Window window, int x, int y, int times = 1)
  {
    serverTime += 1000;
    for (int time = 0; time < times; ++time)
    {
      serverTime += 50;
      Button(window, x, y, ButtonPress, serverTime);
      Button(window, x, y, ButtonRelease, serverTime);
    }
  }

  // The pointer moved there, with the buttons and keys of the state held (Button1Mask: a drag).
  void Move(Window window, int x, int y, unsigned state = 0)
  {
    XEvent event{};
    event.type = MotionNotify;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.state = state;
    event.xmotion.time = serverTime += 50;
    event.xmotion.same_screen = 1;
    Send(window, event, PointerMotionMask);
  }

  // A notice of a size that another program made up and sent to the window.
  void MakeUpSize(Window window, int width, int height)
  {
    XEvent event{};
    event.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = window;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    Send(window, event, StructureNotifyMask);
  }

  // A window as au-host's live editor opens it, once it shows on the virtual display; none when it
  // did not open.
  Window OpenShown(host::X11Window& window, const std::string& title, int width, int height)
  {
    setenv("DISPLAY", displayName.c_str(), 1);
    return window.Open(title, width, height).empty() ? FindWindow(title) : 0;
  }

  // The window's size as the server has it.
  std::array<int, 2> SizeOf(Window window)
  {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
  }

  // Presses and releases the keys, one after the other, with the modifiers of the state held.
  void Type(Window window, std::initializer_list<KeySym> keys, unsigned state = 0)
  {
    for (const KeySym key : keys)
    {
      XEvent event{};
      event.xkey.window = window;
      event.xkey.root = DefaultRootWindow(display);
      event.xkey.keycode = XKeysymToKeycode(display, key);
      event.xkey.state = state;
      event.xkey.time = serverTime += 50;
      event.xkey.same_screen = 1;
      event.type = KeyPress;
      Send(window, event, KeyPressMask);
      event.type = KeyRelease;
      Send(window, event, KeyReleaseMask);
    }
  }

  void AskToClose(Window window)
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", 0));
    Send(window, event, NoEventMask);
  }

  // Waits for the run to end, and checks that it ended well and printed the measurement.
  void ExpectItEndsWithTheMeasurement(Child& editor)
  {
    const std::optional<int> status = editor.Wait(kPatience);
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_EQ(*status, 0) << plugin_test::ReadFile(Path("err.txt"));
    EXPECT_NE(plugin_test::ReadFile(Path("out.txt")).find("OUT:IL: "), std::string::npos);
  }

  std::string ToneFile(double seconds, uint16_t channels)
  {
    return product_test::WriteTone(Path("tone.wav"), seconds, channels);
  }

  Child server;
  std::string displayName;
  Display* display = nullptr;
  Time serverTime = 0;
};

// Num Lock is the second modifier on the virtual server's keyboard, as on most; the command key
// is the Super key.
constexpr unsigned kNumLock = Mod2Mask;
constexpr unsigned kCommand = Mod4Mask;

}  // namespace au_host_window_test
