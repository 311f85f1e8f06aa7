// The settings of a measure run: the parameters set, the channels and routing a file calls for,
// and the presets, each refused or warned of in a line that says why.

#include "AuHostFileFixture.h"

#include <gtest/gtest.h>

namespace au_host_file_test {

// The measured values are read back whatever the user's "WriteAutomationData", and the state
// saved keeps the setting the user made.
TEST_F(AuHostFile, OutputsAreReadWithoutChangingWriteAutomationData)
{
  const std::string wav = Quoted(ToneFile("tone.wav", 0.0, 1.0));
  const struct
  {
    const char* set;
    const char* saved;
  } cases[] = {
    {"", "0.000000"}, {"--set WriteAutomationData=Off", "0.000000"}, {"--set WriteAutomationData=On", "1.000000"}};
  std::string report;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.set);
    const Measurement run = Measure(wav + " " + c.set + " --state-out " + Quoted(Path("state.plist")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(ReportValues(run.out)["OUT:IL"], -20.0);  // a tone at -6 dBFS, measured
    if (!report.empty())
    {
      EXPECT_EQ(run.out, report);
    }
    report = run.out;
    EXPECT_NE(StateChunkText(Path("state.plist"))
                .find(std::string("<Param name=\"WriteAutomationData\" val=\"") + c.saved + "\" />"),
              std::string::npos);
  }
}

// A file whose channels "Channel Config" does not all measure gets one line on stderr that says
// which it measures, and those it measures as silence for want of them in the file ("Right" on a
// mono file), and names the setting that takes them all. A setting that only reaches past the
// file's channels measures all of them, and says nothing, unless "Measurement Mode" averages the
// channels, where the silent ones lower the level.
TEST_F(AuHostFile, ChannelsBeyondTheConfigurationAreNamed)
{
  const std::string six = Quoted(product_test::WriteTone(Path("six.wav"), 0.2, 6));
  const std::string two = Quoted(product_test::WriteTone(Path("two.wav"), 0.2, 2));
  const std::string one = Quoted(product_test::WriteTone(Path("one.wav"), 0.2, 1));
  const struct
  {
    std::string arguments, err;
  } cases[] = {
    {six, "au-host: warning: " + Path("six.wav") +
            " has 6 channels but \"Channel Config\" (Stereo) measures 2; --set \"Channel Config=5.1/6.0 Ch\" "
            "measures them all; \"Channel Routing\" (2.0 Stereo) names the LFE and the surrounds, which \"WFilter "
            "Mode\" weights\n"},
    {six + " --set \"Channel Config=Left\"",
     "au-host: warning: " + Path("six.wav") +
       " has 6 channels but \"Channel Config\" (Left) measures 1; --set \"Channel Config=5.1/6.0 Ch\" measures "
       "them all; \"Channel Routing\" (2.0 Stereo) names the LFE and the surrounds, which \"WFilter Mode\" "
       "weights\n"},
    {six + " --set \"Channel Config=5.1/6.0 Ch\"", ""},
    {six + " --set \"Channel Config=9.1/10.0 Ch\"", ""},
    {two, ""},
    {two + " --set \"Channel Config=Right\"",
     "au-host: warning: " + Path("two.wav") +
       " has 2 channels but \"Channel Config\" (Right) measures 1 (channel 2); --set \"Channel Config=Stereo\" "
       "measures them all\n"},
    {one + " --set \"Channel Config=Right\"",
     "au-host: warning: " + Path("one.wav") +
       " has 1 channel but \"Channel Config\" (Right) measures channel 2, which it does not have, as silence; "
       "--set \"Channel Config=Left\" measures it\n"},
    {one, ""},
    {one + " --set \"Channel Config=Left\"", ""},
    // Where the channels' power is averaged, a channel measured as silence lowers the level.
    {one + " --set \"Measurement Mode=Avg\"",
     "au-host: warning: " + Path("one.wav") +
       " has 1 channel but \"Channel Config\" (Stereo) measures 2: channel 2, which it does not have, as silence, "
       "which \"Measurement Mode\" averages in; --set \"Channel Config=Left\" measures it\n"},
    {two + " --set \"Measurement Mode=AES17\"", ""},
  };
  for (const auto& c : cases)
  {
    const Measurement run = Measure(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
}

// The routing, not "Channel Config", names the LFE and the surrounds, which the weighting leaves
// out and counts up: of a file whose channel mask puts them in the order of a "Channel Routing",
// the line names that routing beside "Channel Config", unless it is set already. With every channel
// measured, a line of its own names the routing where the weighting treats those channels apart
// (unweighted, Leq(A)+3 and a custom filter weight all channels alike). Following the line
// measures 5.1 audio as such: L, R, C and the surrounds at -30 dBFS, the LFE at -10, which
// "Channel Config" alone measured at full weight (-16.1 in place of -25.3).
TEST_F(AuHostFile, ASurroundFileIsToldTheRoutingItsChannelMaskGives)
{
  constexpr uint32_t kRate = 48000, kFrames = kRate;
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, kFrames, 6, 32, kRate, 0x3F), AudioFileResult::kOk);  // L R C LFE Ls Rs
  for (uint32_t c = 0; c < 6; ++c)
    for (uint32_t n = 0; n < kFrames; ++n)
      buffer.samples[size_t(c) * kFrames + n] = c == 3 ? float(0.316228 * std::sin(2.0 * M_PI * 60.0 * n / kRate))
                                                       : float(0.0316228 * std::sin(2.0 * M_PI * 1000.0 * n / kRate));
  const std::string file = Path("five-one.wav");
  ASSERT_EQ(audioFileWriteWav(&buffer, file.c_str()), AudioFileResult::kOk);
  audioFileFree(&buffer);

  const std::string config = "--set \"Channel Config=5.1/6.0 Ch\"", routing = " --set \"Channel Routing=5.1 ITU\"";
  const std::string warning = "au-host: warning: " + file +
                              " has 6 channels but \"Channel Config\" (Stereo) measures 2; ";
  const std::string routingLine = "au-host: warning: " + file +
                                  ": \"Channel Routing\" is 2.0 Stereo, where its channel mask gives 5.1 ITU, "
                                  "which \"WFilter Mode\" weights each channel after, as front, surround or LFE; "
                                  "--set \"Channel Routing=5.1 ITU\"\n";
  const struct
  {
    std::string settings, err;
  } cases[] = {
    {"", warning + config + routing + " measures them all\n"},
    {routing, warning + config + " measures them all\n"},
    {" " + config + " --set \"WFilter Mode=Leq(K)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(M)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(C)\"", routingLine},
    {" " + config + " --set \"WFilter Mode=Leq(K)\"" + routing, ""},
    {" " + config, ""},
    {" " + config + " --set \"WFilter Mode=Leq(A)+3\"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Measure(Quoted(file) + c.settings).err, c.err) << c.settings;
  const Measurement followed = Measure(Quoted(file) + " --set \"WFilter Mode=Leq(K)\" " + config + routing + " --json");
  EXPECT_EQ(followed.err, "");
  EXPECT_NEAR(ReportValues(followed.out)["OUT:ML"], -25.3, 0.15);

  // The usual 7.0 and 7.1 orders, their back and side surrounds one after the other.
  const struct
  {
    uint32_t channels, mask;
    const char *config, *routing;
  } layouts[] = {{7, 0x637, "6.1/7.0 Ch", "7.0 Music"}, {8, 0x63F, "7.1/8.0 Ch", "7.1 DTS2"}};
  for (const auto& layout : layouts)
  {
    audioFileInit(&buffer);
    ASSERT_EQ(audioFileAllocate(&buffer, kRate / 10, layout.channels, 16, kRate, layout.mask), AudioFileResult::kOk);
    const std::string surround = Path("surround.wav");
    ASSERT_EQ(audioFileWriteWav(&buffer, surround.c_str()), AudioFileResult::kOk);
    audioFileFree(&buffer);
    EXPECT_EQ(
      Measure(Quoted(surround) + " --set \"Channel Config=" + layout.config + "\" --set \"WFilter Mode=Leq(K)\"").err,
      "au-host: warning: " + surround + ": \"Channel Routing\" is 2.0 Stereo, where its channel mask gives " +
        layout.routing +
        ", which \"WFilter Mode\" weights each channel after, as front, surround or LFE; --set \"Channel "
        "Routing=" +
        layout.routing + "\"\n")
      << layout.routing;
  }
}

// The editor's own settings, which the plug-in does not take from a host, are set with a warning
// that says so, and the saved state keeps them; the run goes on with the plug-in's own.
TEST_F(AuHostFile, SettingTheEditorsOwnSettingsIsWarnedOf)
{
  const std::pair<std::string, const char*> cases[] = {
    {"Online Update Check=Off", "0.000000"}, {"Toggle Tooltips=off", "0.000000"}, {"GUI Width=1000", "1000.000000"}};
  for (const auto& [setting, saved] : cases)
  {
    const std::string name = setting.substr(0, setting.find('='));
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set " + Quoted(setting) + " --state-out " +
                                    Quoted(Path("state.plist")));
    EXPECT_EQ(run.status, 0) << setting;
    EXPECT_EQ(run.err, "au-host: warning: \"" + name +
                         "\" is the editor's own setting, which the plug-in does not take from a host: this run goes "
                         "on without it, and only --state-out keeps it\n");
    EXPECT_NE(StateChunkText(Path("state.plist")).find("<Param name=\"" + name + "\" val=\"" + saved + "\" />"),
              std::string::npos)
      << setting;
  }
  EXPECT_EQ(Measure(Quoted(SAMPLE_WAV) + " --set \"GUI Layout=Compact\"").err, "");
}

// The gain matches set "PreGain" from what has been measured, and a setting is made before the file
// plays: switched on by --set, one has nothing to match, which a warning says; the run goes on.
TEST_F(AuHostFile, AGainMatchSetBeforeTheFileIsWarnedOf)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 0.2));
  const auto warning = [](const char* name) {
    return "au-host: warning: \"" + std::string(name) +
           "\" has no measurement to match before the file is played, and leaves \"PreGain\" as it is\n";
  };
  const std::pair<std::string, std::string> cases[] = {
    {"--set \"Match IL=On\"", warning("Match IL")},
    {"--set \"Match SL=1\"", warning("Match SL")},
    {"--set \"Match ML=On\" --set PreGain=-3", warning("Match ML")},
    {"--set \"Match IL=Off\"", ""},
  };
  for (const auto& [settings, err] : cases)
  {
    const Measurement run = Measure(tone + " " + settings);
    EXPECT_EQ(run.status, 0) << settings;
    EXPECT_EQ(run.err, err) << settings;
  }
}

// With "Play" off nothing of the file is measured, and the readings are those of silence: a run
// paused by --set or by the saved state it starts from says so, and goes on.
TEST_F(AuHostFile, AMeasurementPausedIsWarnedOf)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 0.2));
  const std::string paused = Quoted(Path("paused.plist"));
  ASSERT_EQ(Measure(tone + " --set Play=Off --state-out " + paused).status, 0);
  const std::string warning =
    "au-host: warning: \"Play\" is Off: the plug-in measures nothing of the file and "
    "passes it through as it is; --set Play=On measures it\n";
  const std::pair<std::string, std::string> cases[] = {
    {"--set Play=Off", warning},
    {"--state-in " + paused, warning},
    {"--state-in " + paused + " --set Play=On", ""},
  };
  for (const auto& [settings, err] : cases)
  {
    const Measurement run = Measure(tone + " " + settings);
    EXPECT_EQ(run.status, 0) << settings;
    EXPECT_EQ(run.err, err) << settings;
  }
}

// The editor's factory presets are read in its preset menu, found by its tooltip. Where that menu
// cannot be reached (no editor, tooltips switched off or the compact layout taken by the default
// preset) a preset of it is not called unknown: the run says why it could not be looked up, and
// list-presets lists the host's alone, with a line that says why the rest are missing: the editor
// takes its own settings from the default preset before the unit is initialised too.
TEST_F(AuHostFile, AFactoryPresetOutOfReachSaysWhy)
{
  const std::string tone = Quoted(ToneFile("tone.wav", 0.0, 0.2));
  const std::string data = Path(".local/share/Vantorelix");
  plugin_test::PresetDoc tooltipsOff;
  tooltipsOff.presetOpen = "<Preset name=\"Init\">";
  tooltipsOff.params = "<Param name=\"Toggle Tooltips\" val=\"0\" />";
  plugin_test::PresetDoc compact;
  compact.presetOpen = "<Preset name=\"Init\">";
  compact.params = "<Param name=\"GUI Layout\" val=\"0\" />";
  const struct
  {
    const char* name;
    const char* file;  // in the data folder, or none
    std::string text;
    std::string reason;  // empty where the menu is reached
    bool listing;        // whether list-presets is looked at
  } cases[] = {
    {"menu reached", nullptr, "", "", true},
    {"no editor", "plugin.ini", "HasUI=0\n", "the plug-in offers no editor", true},
    {"tooltips off", "AU/default.zvp", tooltipsOff.Text(),
     "the editor shows no preset menu (are its tooltips switched off?)", true},
    {"compact layout", "AU/default.zvp", compact.Text(), "the editor's compact layout shows no preset menu", true},
  };
  const std::string offline = "VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 ";
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path(".local"));
    std::filesystem::create_directories(data + "/AU");
    if (c.file)
      plugin_test::WriteFile(data + "/" + c.file, c.text);
    const Measurement run = Measure(tone + " --preset Podcast", offline);
    EXPECT_EQ(run.status, c.reason.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.reason.empty() ? ""
                                        : "au-host: preset \"Podcast\" is not among the host's presets, and the "
                                          "editor's factory presets cannot be looked up: " +
                                            c.reason + "\n");
    if (!c.listing)
      continue;
    const auto listed = Shell(offline + "HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " list-presets 2>" +
                              Quoted(Path("stderr.txt")));
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.substr(0, 8), "0: Init\n");
    EXPECT_EQ(listed.out.find("Factory/Podcast\n") != std::string::npos, c.reason.empty()) << listed.out;
    EXPECT_EQ(plugin_test::ReadFile(Path("stderr.txt")),
              c.reason.empty() ? "" : "au-host: note: the editor's factory presets are not listed: " + c.reason + "\n");
  }
}

// A value out of range is refused with the parameter's bounds written exactly, in as few digits
// as name them; a text that is none of a parameter's names with what the parameter takes: its
// names, and its range where it takes numbers too. Such a parameter takes a number between whole
// ones, as from a state.
TEST_F(AuHostFile, ARefusedValueNamesWhatTheParameterTakes)
{
  const std::pair<const char*, const char*> cases[] = {
    {"LMC1=16777216", "au-host: value 16777216 of \"LMC1\" is out of range (0 to 16777215)\n"},
    {"GUI Scale=0.4", "au-host: value 0.4 of \"GUI Scale\" is out of range (0.5 to 3)\n"},
    {"IL Min Period=zzz", "au-host: \"zzz\" is not a value of \"IL Min Period\" (a number from 0 to 60, or Instant)\n"},
    {"IL Min Mode=zzz", "au-host: \"zzz\" is not a value of \"IL Min Mode\" (Off, On, Auto)\n"},
  };
  for (const auto& [assignment, err] : cases)
  {
    const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set " + Quoted(assignment));
    EXPECT_EQ(run.status, 1) << assignment;
    EXPECT_EQ(run.err, err) << assignment;
  }
  const std::string state = Path("period.plist");
  const Measurement run = Measure(Quoted(SAMPLE_WAV) + " --set \"IL Min Period=1.5\" --state-out " + Quoted(state));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(StateChunkText(state).find("<Param name=\"IL Min Period\" val=\"1.500000\""), std::string::npos);
}

}  // namespace au_host_file_test
