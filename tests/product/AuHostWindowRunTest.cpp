// au-host editor --window from start to end: the live editor shows what its picture shows; closing
// the window, Ctrl-C or a request to end ends the run with the measurement, whatever other
// programs send it, and a display that goes away ends it with an error after the measurement.

#include "AuHostWindowFixture.h"

#include <gtest/gtest.h>

namespace au_host_window_test {

TEST_F(AuHostWindow, ShowsTheClickedEditorAndReportsOnClosing)
{
  constexpr double kSeconds = 1.0;
  const std::string tone = ToneFile(kSeconds, 1);
  const vtest::ShellRun measured = Run("measure " + Quoted(tone));
  ASSERT_EQ(measured.status, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  const Picture meters = EditorPicture(tone, "meters.png");
  const Picture graph = EditorPicture(tone, "graph.png", "--click " + Point(kGraphX, kGraphY));
  ASSERT_GT(meters.width * graph.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  for (const Area& probe : kProbes)
    ASSERT_NE(meters.At(probe.x, probe.y), graph.At(probe.x, probe.y)) << "probe " << probe.x << "," << probe.y;

  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, meters.width);
  EXPECT_EQ(attributes.height, meters.height);

  const auto probes = {kProbes[0], kProbes[1], kProbes[2]};
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, meters, probes); })) << "the meters never showed";
  Click(window, kGraphX, kGraphY);
  EXPECT_TRUE(Eventually(kPatience, [&] { return Shows(window, graph, probes); }))
    << "the click did not bring the graph";

  // Closed once the file has played, the run reports what measure reports. The read-out shows the
  // file's length from its last tenth of a second on: a moment later the file has surely ended.
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, graph, {kTimeReadout}); })) << "the file never ended";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(editor.Wait(0).has_value()) << "ended before it was closed: " << plugin_test::ReadFile(Path("err.txt"));
  AskToClose(window);
  const std::optional<int> status = editor.Wait(kPatience);
  ASSERT_TRUE(status.has_value()) << "the window did not close";
  EXPECT_EQ(*status, 0) << plugin_test::ReadFile(Path("err.txt"));
  EXPECT_EQ(plugin_test::ReadFile(Path("out.txt")), measured.out);
  EXPECT_EQ(plugin_test::ReadFile(Path("err.txt")), "");
}

TEST_F(AuHostWindow, ClosingCtrlCOrARequestToEndDuringTheFileEndsTheRunWithWhatPlayed)
{
  constexpr double kSeconds = 30.0;
  const std::string tone = ToneFile(kSeconds, 2);
  AudioFileBuffer source;
  audioFileInit(&source);
  ASSERT_EQ(audioFileRead(&source, tone.c_str(), 0, 0, false), AudioFileResult::kOk);
  struct Ending
  {
    const char* name;
    std::function<void(Child&, Window)> end;
  };
  const Ending endings[] = {
    {"closing the window", [&](Child&, Window window) { AskToClose(window); }},
    {"Ctrl-C", [](Child& editor, Window) { editor.Signal(SIGINT); }},
    {"a request to end", [](Child& editor, Window) { editor.Signal(SIGTERM); }},
    {"a hang-up", [](Child& editor, Window) { editor.Signal(SIGHUP); }},
  };
  for (const Ending& ending : endings)
  {
    SCOPED_TRACE(ending.name);
    std::remove(Path("played.wav").c_str());
    std::remove(Path("state.bin").c_str());
    Child editor;
    ASSERT_TRUE(StartEditor(editor, {tone, "--out", Path("played.wav"), "--state-out", Path("state.bin")}));
    const Window window = FindWindow("Vantorelix");
    ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
    ending.end(editor, window);
    ExpectItEndsWithTheMeasurement(editor);
    EXPECT_FALSE(plugin_test::ReadFile(Path("state.bin")).empty());

    // The processed audio is the start of the file, as far as it played, on every channel.
    AudioFileBuffer played;
    audioFileInit(&played);
    ASSERT_EQ(audioFileRead(&played, Path("played.wav").c_str(), 0, 0, false), AudioFileResult::kOk);
    const uint32_t frames = audioFileFrames(&played);
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, audioFileFrames(&source));
    ASSERT_EQ(audioFileChannels(&played), 2);
    for (uint32_t c = 0; c < 2; ++c)
    {
      const float* in = audioFileChannel(&source, c, true);
      const float* out = audioFileChannel(&played, c, true);
      ASSERT_TRUE(in && out);
      for (uint32_t n = 0; n < frames; n += 97)
        ASSERT_EQ(out[n], in[n]) << "channel " << c << ", frame " << n;
      audioFileChannel(&source, c, false);
      audioFileChannel(&played, c, false);
    }
    audioFileFree(&played);
  }
  audioFileFree(&source);
}

// A menu the person left open when closing the window hides the export buttons' tooltips: it is
// closed for the exports, which are made.
TEST_F(AuHostWindow, AMenuLeftOpenAtClosingKeepsTheExports)
{
  const std::string tone = ToneFile(30.0, 2);
  const Picture plain = EditorPicture(tone, "plain.png");
  ASSERT_GT(plain.width, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone, "--csv", Path("a.csv")}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  ASSERT_TRUE(Eventually(kPatience, [&] { return Shows(window, plain, {kPluginMenuTop}); })) << "it never showed";
  Click(window, kPluginMenuX, kPluginMenuY);
  ASSERT_TRUE(Opens(window, plain, kPluginMenuTop)) << "the plug-in menu did not open";
  AskToClose(window);
  ExpectItEndsWithTheMeasurement(editor);
  EXPECT_NE(plugin_test::ReadFile(Path("a.csv")).find("Time,IL"), std::string::npos);
}

// The window's save dialog (zenity's, here a stand-in that notes how it was asked and waits) asks
// before it replaces a file, and an end asked for while it is open cancels it: the run ends with
// the measurement and leaves no dialog behind.
TEST_F(AuHostWindow, ASaveDialogAsksBeforeReplacingAndAnEndCancelsIt)
{
  Child editor;
  ASSERT_NE(StartEditorAtItsSaveDialog(editor, ToneFile(30.0, 2),
                                       "#!/bin/sh\necho \"$@\" >" + Quoted(Path("asked.txt")) + "\necho $$ >" +
                                         Quoted(Path("dialog.pid")) + "\nexec sleep 30\n"),
            0u);
  ASSERT_TRUE(Eventually(kPatience, [&] { return !plugin_test::ReadFile(Path("dialog.pid")).empty(); }))
    << "no dialog was asked for";
  EXPECT_NE(plugin_test::ReadFile(Path("asked.txt")).find("--save --confirm-overwrite"), std::string::npos);
  editor.Signal(SIGTERM);
  ExpectItEndsWithTheMeasurement(editor);
  EXPECT_NE(kill(std::stoi(plugin_test::ReadFile(Path("dialog.pid"))), 0), 0) << "the dialog was left open";
}

// A name typed without its ending is saved with it: where a file of that whole name stands, the
// save dialog (a stand-in for zenity's, answered with "keep" and then "no") asks again whether to
// replace it, and the file stays.
TEST_F(AuHostWindow, ANameTypedWithoutItsEndingIsAskedAboutBeforeItReplacesAFile)
{
  plugin_test::WriteFile(Path("keep.csv"), "precious\n");
  Child editor;
  const Window window = StartEditorAtItsSaveDialog(editor, ToneFile(30.0, 2),
                                                   "#!/bin/sh\necho \"$@\" >>" + Quoted(Path("asked.txt")) +
                                                     "\ncase \"$1\" in\n--file-selection) echo " +
                                                     Quoted(Path("keep")) + ";;\n--question) exit 1;;\nesac\n");
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Eventually(
    kPatience, [&] { return plugin_test::ReadFile(Path("asked.txt")).find("already exists") != std::string::npos; }))
    << plugin_test::ReadFile(Path("asked.txt"));
  AskToClose(window);
  ExpectItEndsWithTheMeasurement(editor);
  EXPECT_EQ(plugin_test::ReadFile(Path("keep.csv")), "precious\n");
}

// Standard input a slow writer keeps open: the run waits in a read for audio that does not come,
// and Ctrl-C or a request to end still ends it with the report of what arrived.
TEST_F(AuHostWindow, CtrlCOrARequestToEndWhileASlowPipeIsAwaitedEndsTheRunWithWhatArrived)
{
  // The header announces ten seconds; two arrive, more than the first read takes, so that the
  // window opens and plays them before the run waits for the rest.
  const std::string file = plugin_test::ReadFile(ToneFile(10.0, 2));
  const std::string arrived = file.substr(0, file.size() / 5);
  for (const int signal : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(strsignal(signal));
    std::remove(Path("state.bin").c_str());
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // All that arrives fits in the pipe: the write does not wait for the reader.
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), int(arrived.size()));
    ASSERT_EQ(write(ends[1], arrived.data(), arrived.size()), ssize_t(arrived.size()));
    Child editor;
    const bool started = StartEditor(editor, {"-", "--state-out", Path("state.bin")}, ends[0]);
    close(ends[0]);
    ASSERT_TRUE(started);
    ASSERT_NE(FindWindow("Vantorelix"), 0u) << plugin_test::ReadFile(Path("err.txt"));
    ASSERT_TRUE(Eventually(kPatience, [&] { return editor.ReadingInput(); })) << "the run never waited for input";
    // Any other thread would keep a signal from the read it has to interrupt.
    EXPECT_TRUE(editor.OnlyTheFirstThreadTakes({SIGINT, SIGTERM, SIGHUP}));
    // Sent while the program is stopped (Ctrl-Z, a debugger), the signal waits for the first of its
    // threads to run again.
    editor.Signal(SIGSTOP);
    ASSERT_TRUE(Eventually(kPatience, [&] { return editor.Stopped(); }));
    editor.Signal(signal);
    editor.Signal(SIGCONT);
    const std::optional<int> status = editor.Wait(kPatience);
    close(ends[1]);
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    const std::string errors = plugin_test::ReadFile(Path("err.txt"));
    EXPECT_EQ(*status, 0) << errors;
    EXPECT_EQ(errors.find("header is damaged"), std::string::npos) << errors;
    EXPECT_NE(plugin_test::ReadFile(Path("out.txt")).find("OUT:IL: "), std::string::npos);
    EXPECT_FALSE(plugin_test::ReadFile(Path("state.bin")).empty());
  }
}

// Any program on the display can send the window events of its own making. Those that name no
// window or another one, or carry sizes and formats no server gives, cost the run nothing: it goes
// on, and closing the window ends it with the measurement.
TEST_F(AuHostWindow, EventsOtherProgramsMakeUpDoNotEndTheRun)
{
  const std::string tone = ToneFile(30.0, 1);
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  struct Case
  {
    const char* what;
    int type;
    Window named;          // the window the event says it is about
    int width, height;     // of an exposure or a size
    int format;            // of a close request
    const char* protocol;  // the message type of a close request
  };
  const Case cases[] = {
    {"an exposure of no window", Expose, None, 10, 10, 0, ""},
    {"an exposure of another window", Expose, DefaultRootWindow(display), 10, 10, 0, ""},
    {"a size of nothing", ConfigureNotify, window, 0, 0, 0, ""},
    {"the largest size", ConfigureNotify, window, 65535, 65535, 0, ""},
    {"a close request of 8-bit data", ClientMessage, window, 0, 0, 8, "WM_PROTOCOLS"},
    {"a close request of 16-bit data", ClientMessage, window, 0, 0, 16, "WM_PROTOCOLS"},
    {"a close request of another protocol", ClientMessage, window, 0, 0, 32, "_NET_WM_STATE"},
  };
  for (const Case& c : cases)
  {
    XEvent event{};
    event.type = c.type;
    long mask = NoEventMask;
    if (c.type == Expose)
    {
      event.xexpose.window = c.named;
      event.xexpose.width = c.width;
      event.xexpose.height = c.height;
      mask = ExposureMask;
    }
    else if (c.type == ConfigureNotify)
    {
      event.xconfigure.event = event.xconfigure.window = c.named;
      event.xconfigure.width = c.width;
      event.xconfigure.height = c.height;
      mask = StructureNotifyMask;
    }
    else
    {
      event.xclient.window = c.named;
      event.xclient.message_type = XInternAtom(display, c.protocol, 0);
      event.xclient.format = c.format;
      event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", 0));
    }
    Send(window, event, mask);
    ASSERT_FALSE(editor.Wait(0.5).has_value()) << c.what << " ended the run";
  }
  AskToClose(window);
  ExpectItEndsWithTheMeasurement(editor);
}

// Another program that floods the window with exposures, or that owns the clipboard and answers
// no paste, slows the window at most: a request to end still ends the run at once, with the
// measurement.
TEST_F(AuHostWindow, AFloodOfEventsOrAPasteNobodyAnswersKeepsNoEndWaiting)
{
  const std::string tone = ToneFile(30.0, 1);
  {
    Child editor;
    ASSERT_TRUE(StartEditor(editor, {tone}));
    const Window window = FindWindow("Vantorelix");
    ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
    // Each exposure of the whole window, drawn alone, would send the frame's pixels anew.
    XEvent event{};
    event.type = Expose;
    event.xexpose.window = window;
    event.xexpose.width = event.xexpose.height = 65535;
    for (int i = 0; i < 50000; ++i)
      XSendEvent(display, window, 0, ExposureMask, &event);
    XFlush(display);
    editor.Signal(SIGTERM);
    const std::optional<int> status = editor.Wait(10.0);
    ASSERT_TRUE(status.has_value()) << "the run did not end after the window was flooded";
    EXPECT_EQ(*status, 0) << plugin_test::ReadFile(Path("err.txt"));
    EXPECT_NE(plugin_test::ReadFile(Path("out.txt")).find("OUT:IL: "), std::string::npos);
  }
  Child editor;
  const Window window = StartEditorTypingIntoAField(editor, tone);
  ASSERT_NE(window, 0u);
  // This connection owns the clipboard and never reads the requests for it.
  const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", 0), owner, CurrentTime);
  XFlush(display);
  for (int i = 0; i < 10; ++i)
    Type(window, {XK_v}, kCommand);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  editor.Signal(SIGTERM);
  const std::optional<int> status = editor.Wait(3.0);
  ASSERT_TRUE(status.has_value()) << "the run did not end while pastes awaited their answers";
  EXPECT_EQ(*status, 0) << plugin_test::ReadFile(Path("err.txt"));
  XDestroyWindow(display, owner);
}

// A window another program destroys can no longer be closed: the run ends then, as on closing,
// with the measurement of what was played.
TEST_F(AuHostWindow, AWindowAnotherProgramDestroysEndsTheRunWithTheMeasurement)
{
  const std::string tone = ToneFile(30.0, 1);
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone}));
  const Window window = FindWindow("Vantorelix");
  ASSERT_NE(window, 0u) << plugin_test::ReadFile(Path("err.txt"));
  XDestroyWindow(display, window);
  XFlush(display);
  ExpectItEndsWithTheMeasurement(editor);
}

TEST_F(AuHostWindow, ADisplayThatGoesAwayEndsTheRunWithAnErrorAfterTheMeasurement)
{
  const std::string tone = ToneFile(30.0, 1);
  Child editor;
  ASSERT_TRUE(StartEditor(editor, {tone, "--out", Path("played.wav")}));
  ASSERT_NE(FindWindow("Vantorelix"), 0u) << plugin_test::ReadFile(Path("err.txt"));
  XCloseDisplay(display);  // the test's own connection would end the test with the server
  display = nullptr;
  server.End();
  const std::optional<int> status = editor.Wait(kPatience);
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(plugin_test::ReadFile(Path("err.txt")), "au-host: the connection to the X display was lost\n");
  EXPECT_NE(plugin_test::ReadFile(Path("out.txt")).find("OUT:IL: "), std::string::npos);
  AudioFileBuffer played;
  audioFileInit(&played);
  EXPECT_EQ(audioFileRead(&played, Path("played.wav").c_str(), 0, 0, true), AudioFileResult::kOk);
  EXPECT_GT(audioFileFrames(&played), 0u);
  audioFileFree(&played);
}

// The factory presets live in the editor's preset menu, not among the presets the host sees: au-host
// lists them and loads them through that menu, and a preset measures as its settings do.
TEST_F(AuHostWindowCommand, AFactoryPresetOfThePresetMenuMeasuresAsItsSettingsDo)
{
  const vtest::ShellRun listed = Run("list-presets");
  ASSERT_EQ(listed.status, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  EXPECT_EQ(listed.out.rfind("0: Init\nFactory/Init\nFactory/EBU R128 LUFS +27\n", 0), 0u) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 52);  // the host's one and 51 factory presets

  const std::string sample = Quoted(SAMPLE_WAV);
  const std::string settings[] = {"Loudness Target Level=-23",
                                  "Gating mode=G10",
                                  "ML Integration Time=400",
                                  "LM Unit Mode=LU",
                                  "WFilter Mode=Leq(K)",
                                  "Loudness Range Mode=LRA",
                                  "Peak Mode=True Peak",
                                  "IL Min Mode=2",
                                  "IL Min Level=-24",
                                  "IL Max Mode=2",
                                  "IL Max Level=-22",
                                  "SL Min Mode=2",
                                  "SL Min Level=-26",
                                  "SL Max Mode=2",
                                  "SL Max Level=-20",
                                  "ML Min Mode=2",
                                  "ML Max Mode=2",
                                  "IL Dial Min Mode=2",
                                  "IL Dial Max Mode=2",
                                  "LRA Min Mode=2",
                                  "LRA Min Level=10"};
  std::string sets;
  for (const std::string& setting : settings)
    sets += " --set " + Quoted(setting);
  const vtest::ShellRun set = Run("measure " + sample + sets);
  ASSERT_EQ(set.status, 0) << plugin_test::ReadFile(Path("stderr.txt"));
  for (const char* name : {"EBU R128 LUFS +27", "Factory/EBU R128 LUFS +27"})
  {
    const vtest::ShellRun preset = Run("measure " + sample + " --preset " + Quoted(name));
    EXPECT_EQ(preset.status, 0) << name << ": " << plugin_test::ReadFile(Path("stderr.txt"));
    EXPECT_EQ(preset.out, set.out) << name;
  }
  EXPECT_NE(Run("measure " + sample).out, set.out);

  const vtest::ShellRun unknown = Run("measure " + sample + " --preset " + Quoted("Factory/Nope"));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")),
            "au-host: unknown preset \"Factory/Nope\" (au-host list-presets shows the names and numbers)\n");
}

TEST_F(AuHostWindowCommand, NoDisplayAndMisusedOptionsFailOnOneLine)
{
  const std::string sample = Quoted(SAMPLE_WAV);
  struct Case
  {
    std::string command;
    int status;
    std::string error;
  };
  const Case cases[] = {
    {"env -u DISPLAY " + environment + Quoted(AU_HOST) + " editor " + sample + " --window", 1,
     "au-host: cannot open a window: no X display (DISPLAY is not set)\n"},
    {environment + Quoted(AU_HOST) + " editor " + sample + " --window --click 1,1", 2,
     "au-host: --window takes none of --png, --click, --size and --scale\n"},
  };
  for (const Case& c : cases)
  {
    const vtest::ShellRun run = Shell(c.command + " 2>" + Quoted(Path("stderr.txt")));
    EXPECT_EQ(run.status, c.status) << c.command;
    EXPECT_EQ(run.out, "") << c.command;
    const std::string err = plugin_test::ReadFile(Path("stderr.txt"));
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.error) << c.command;
  }
}

}  // namespace au_host_window_test
