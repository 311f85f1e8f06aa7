// The audio au-host measure reads: headerless PCM, streams, long files read in stretches, formats
// and rates it cannot measure, and the loudness hour.

#include "AuHostFixture.h"

#include <gtest/gtest.h>

namespace au_host_test {

TEST_F(AuHostMeasure, ReadsHeaderlessPcmItIsToldAbout)
{
  const std::vector<float> in = Samples(Path("in.wav"));
  {
    std::FILE* raw = std::fopen(Path("in.raw").c_str(), "wb");  // the same audio, big-endian 16-bit
    for (size_t i = 0; i < 1000; ++i)
      for (size_t c = 0; c < 2; ++c)
      {
        const auto v = int16_t(std::lround(in[c * 1000 + i] * 32768.0f));
        const unsigned char bytes[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
        std::fwrite(bytes, 1, 2, raw);
      }
    std::fclose(raw);
  }
  const std::string plugin = "--plugin " TEST_GAIN_BUNDLE " measure " + Path("in.raw");
  ASSERT_EQ(AuHost(plugin + " --raw 2:16:48000:be --out " + Path("out.wav")).status, 0);
  const std::vector<float> out = Samples(Path("out.wav"));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out[i], in[i], 1.0f / 32768) << i;
  EXPECT_EQ(AuHost(plugin + " --raw 2:12:48000").status, 2);
  EXPECT_EQ(AuHost(plugin).out, "au-host: cannot read " + Path("in.raw") +
                                  ": it is not a WAV or AIFF file (give --raw for headerless PCM)\n");
}

// An input given by name that can seek but is no regular file (a /proc file, a device) is read as
// a stream, as the same bytes through a pipe are: its size, if it tells one, is no audio's. Here
// au-host's own environment, 8-bit samples whatever they hold.
TEST_F(AuHostMeasure, AnInputThatIsNoRegularFileIsReadAsAStream)
{
  const std::string measure = "--plugin " TEST_GAIN_BUNDLE " measure ";
  const std::string raw = " --raw 1:8:8000:unsigned --out ";
  const std::string environment = "env -i X=abcdef ";
  const Outcome named = AuHost(measure + "/proc/self/environ" + raw + Path("named.wav"), "", environment);
  ASSERT_EQ(named.status, 0) << named.out;
  const Outcome piped = AuHost(measure + "-" + raw + Path("piped.wav"), "", "printf 'X=abcdef\\0' | " + environment);
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(Samples(Path("named.wav")).size(), 9u);
  EXPECT_EQ(Samples(Path("named.wav")), Samples(Path("piped.wav")));
}

// An input that cannot be read says why: a folder is no file, and an open or a read the system
// fails gives the system's reason, headerless PCM among them (it has no header to call damaged).
// The control characters of a name, and its bytes that are not UTF-8, are printed escaped: they
// neither break the line nor reach the terminal as a command to it; a letter outside ASCII stays.
TEST_F(AuHostMeasure, AnInputThatCannotBeReadSaysWhy)
{
  const std::string raw = " --raw 2:16:48000";
  std::ofstream(Path("in.raw")) << std::string(4000, '\x10');
  std::filesystem::create_symlink("loop.wav", Path("loop.wav"));
  const std::string folder = "it is a folder, not a file";
  const std::string failed = std::string("reading it failed (") + std::strerror(EBADF) + ")";
  const struct
  {
    std::string arguments, name, reason;
  } cases[] = {
    {mFolder.string(), mFolder.string(), folder},
    {mFolder.string() + raw, mFolder.string(), folder},
    {"-" + raw + " <" + mFolder.string(), "standard input", folder},
    // Standard input open for writing only, which every read refuses.
    {"-" + raw + " 0>>" + Path("in.raw"), "standard input", failed},
    {"- 0>>" + Path("in.raw"), "standard input", failed},
    {"/proc/self/mem", "/proc/self/mem", std::string("reading it failed (") + std::strerror(EIO) + ")"},
    {Path("missing.wav"), Path("missing.wav"), "it does not exist"},
    {"'" + Path("no\nsuch\x1b[2J\x7f\xc2\x9b\x9b\xc3\xa9.wav") + "'",
     Path("no\\nsuch\\x1b[2J\\x7f\\xc2\\x9b\\x9b\xc3\xa9.wav"), "it does not exist"},
    {Path("in.wav/x.wav"), Path("in.wav/x.wav"), std::string("reading it failed (") + std::strerror(ENOTDIR) + ")"},
    {Path("loop.wav"), Path("loop.wav"), std::string("reading it failed (") + std::strerror(ELOOP) + ")"},
  };
  for (const auto& c : cases)
  {
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, "au-host: cannot read " + c.name + ": " + c.reason + "\n") << c.arguments;
  }
}

// A file is read a stretch at a time: blocks that straddle two stretches come out whole, and a
// file cut short is rendered up to its end, with a warning.
TEST_F(AuHostMeasure, LongFilesAreReadInStretches)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  audioFileAllocate(&buffer, 200000, 1, 16, 48000, 0);
  for (uint32_t i = 0; i < 200000; ++i)
    buffer.samples[i] = float(std::sin(i * 0.01) * 0.5);
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("long.wav").c_str()), AudioFileResult::kOk);
  audioFileFree(&buffer);
  const std::string measure = "--plugin " TEST_GAIN_BUNDLE " measure ";
  ASSERT_EQ(AuHost(measure + Path("long.wav") + " --block 999 --out " + Path("out.wav")).status, 0);
  EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("long.wav")));

  std::filesystem::resize_file(Path("long.wav"), 44 + 2 * 199999);  // the last frame is missing
  const Outcome cut = AuHost(measure + Path("long.wav") + " --out " + Path("cut.wav"));
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out.substr(0, cut.out.find('\n') + 1),
            "au-host: warning: " + Path("long.wav") +
              ": its audio data runs past the end of the file; measuring the 199999 frames it holds\n");
  std::vector<float> held = Samples(Path("out.wav"));
  held.pop_back();
  EXPECT_EQ(Samples(Path("cut.wav")), held);
}

TEST_F(AuHostMeasure, OneIdleTickPer20MillisecondsOfAudioWhateverTheBlockSize)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  audioFileAllocate(&buffer, 48000, 1, 16, 48000, 0);  // one second
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("second.wav").c_str()), AudioFileResult::kOk);
  audioFileFree(&buffer);
  for (const char* block : {"64", "512", "4096"})
  {
    // Ticks at 0, 20, ... 1000 ms: the first when the plug-in starts its timer.
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + Path("second.wav") + " --block " + block);
    EXPECT_EQ(run.out, "OUT:Ticks: 51.00\n") << "block " << block;
  }
}

// A WAV file whose audio comes first: given by name, a format after the audio is read and none is
// a damaged header; on standard input, which cannot go back, the one answer for both says what it
// saw and where a later format would be read.
TEST_F(AuHostMeasure, AudioBeforeAnyFormatIsToldAsItCanBeKnown)
{
  const auto le = [](uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i)
      text += char(value >> (8 * i));
    return text;
  };
  const std::string data = "data" + le(8, 4) + std::string(8, '\x10');
  const std::string format = "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) +
                             le(16, 2);
  const std::string streamed =
    "au-host: cannot read standard input: no format comes before its audio, and a pipe "
    "cannot go back to the audio once a format after it has been read (a format after the "
    "audio is read from a file)\n";
  const struct
  {
    const char* name;
    std::string chunks;
    std::string byName;  // what au-host says of the file given by name; empty for a report
  } cases[] = {
    {"no format", data, "au-host: cannot read " + Path("first.wav") + ": its header is damaged\n"},
    {"format after the audio", data + format, ""},
  };
  for (const auto& c : cases)
  {
    std::ofstream(Path("first.wav"), std::ios::binary)
      << "RIFF" << le(uint32_t(4 + c.chunks.size()), 4) << "WAVE" << c.chunks;
    const std::string command = "--plugin " TEST_GAIN_BUNDLE " measure ";
    const Outcome byName = AuHost(command + Path("first.wav"));
    EXPECT_EQ(byName.status, c.byName.empty() ? 0 : 1) << c.name;
    if (!c.byName.empty())
    {
      EXPECT_EQ(byName.out, c.byName) << c.name;
    }
    const Outcome piped = AuHost(command + "-", "", "cat " + Path("first.wav") + " | ");
    EXPECT_EQ(piped.status, 1) << c.name;
    EXPECT_EQ(piped.out, streamed) << c.name;
  }
}

// The rate in a file header is the file's word only: rates nothing can be measured at are refused
// in one line, before anything is sized by them.
TEST_F(AuHostMeasure, RefusesSampleRatesItCannotMeasure)
{
  const struct
  {
    uint32_t rate;
    std::string line;
  } cases[] = {
    {0, "au-host: cannot read " + Path("rate.wav") + ": its header is damaged"},
    {1, "au-host: the plug-in does not run at a sample rate of 1 Hz (status -10868)"},
    {7999, "au-host: the plug-in does not run at a sample rate of 7999 Hz (status -10868)"},
    {100000000, "au-host: the plug-in does not run at a sample rate of 100000000 Hz (status -10868)"},
    {1380000000, "au-host: the plug-in does not run at a sample rate of 1380000000 Hz (status -10868)"},
  };
  for (const auto& c : cases)
  {
    AudioFileBuffer buffer;
    audioFileInit(&buffer);
    ASSERT_EQ(audioFileAllocate(&buffer, 100, 1, 16, 48000, 0), AudioFileResult::kOk);
    ASSERT_EQ(audioFileWriteWav(&buffer, Path("rate.wav").c_str()), AudioFileResult::kOk);
    audioFileFree(&buffer);
    std::fstream file(Path("rate.wav"), std::ios::binary | std::ios::in | std::ios::out);
    const uint8_t rate[4] = {uint8_t(c.rate), uint8_t(c.rate >> 8), uint8_t(c.rate >> 16), uint8_t(c.rate >> 24)};
    file.seekp(24).write(reinterpret_cast<const char*>(rate), 4);  // the header's sample rate
    file.close();
    const Outcome run = AuHost("--plugin " TEST_GAIN_BUNDLE " measure " + Path("rate.wav") + " --out " +
                               Path("out.wav"));
    EXPECT_EQ(run.status, 1) << c.rate;
    EXPECT_EQ(run.out, c.line + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << c.rate;
  }
}

// A header's channel count is the plug-in's to refuse before any audio is read by it: a header
// of 65535 8-bit channels followed by endless zeros is refused at once, having read next to
// nothing, rather than sizing a read of 65536 such frames (4.3 GB).
TEST_F(AuHostMeasure, RefusesAChannelCountBeforeReadingAudio)
{
  const std::string errors = Path("errors.txt");
  FILE* pipe = popen((std::string(AU_HOST) + " --plugin " TEST_GAIN_BUNDLE " measure - 2>" + errors).c_str(), "w");
  const uint8_t header[44] = {'R',  'I',  'F',  'F',  0xFF, 0xFF, 0xFF, 0xFF, 'W',  'A',  'V',  'E',  'f',  'm',  't',
                              ' ',  16,   0,    0,    0,    1,    0,    0xFF, 0xFF, 0x80, 0xBB, 0,    0,    0x80, 0x44,
                              0xB5, 0xBB, 0xFF, 0xFF, 8,    0,    'd',  'a',  't',  'a',  0xFF, 0xFF, 0xFF, 0xFF};
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // au-host leaves while it is written to
  const std::vector<char> zeros(1 << 16);
  size_t written = std::fwrite(header, 1, sizeof header, pipe);
  constexpr size_t kMost = size_t(256) << 20;
  while (written < kMost && std::fwrite(zeros.data(), 1, zeros.size(), pipe) == zeros.size())
    written += zeros.size();
  const int status = WEXITSTATUS(pclose(pipe));
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(status, 1);
  std::ifstream in(errors);
  const std::string line(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(line, "au-host: the plug-in does not take 65535 channel(s)\n");
  EXPECT_LT(written, size_t(8) << 20);
}

// Frames are counted in 64 bits from the file through the playback to --out: a file played from
// near the end of 32-bit frame counts is measured and written whole.
TEST_F(AuHostMeasure, PlaysPastFourBillionFrames)
{
  host::MeasureOptions options;
  options.out = Path("out.wav");
  options.block = 256;
  options.firstFrame = (uint64_t(1) << 32) - 300;
  EXPECT_EQ(MeasureInProcess(options), "");
  EXPECT_EQ(Samples(Path("out.wav")), Samples(Path("in.wav")));
}

// The plug-in's integrated loudness and loudness range hold an hour of what they measure: a longer
// input is measured to its end, and one line says what those two then cover. Silence at the lowest rate
// the plug-in takes, played through unmeasured ("Play" off, which a line of its own says), so that
// an hour passes quickly: the note follows the length alone.
TEST_F(AuHostMeasure, SaysWhenTheInputOutlastsTheLoudnessHour)
{
  constexpr uint64_t kHourBytes = uint64_t(3600) * 8000 * 2;
  const std::string silence = Path("silence.raw");
  const std::string paused =
    "au-host: warning: \"Play\" is Off: the plug-in measures nothing of the file and "
    "passes it through as it is; --set Play=On measures it\n";
  for (const uint64_t bytes : {kHourBytes, kHourBytes + 1600})
  {
    std::ofstream(silence).close();
    std::filesystem::resize_file(silence, bytes);
    const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + silence +
                               " --raw 1:16:8000 --block 65536 --set Play=0 --json");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('{')),
              paused + (bytes == kHourBytes ? ""
                                            : "au-host: note: " + silence +
                                                " is longer than an hour; integrated loudness covers "
                                                "the last hour, and loudness range the newest hour of "
                                                "the audio at or above -70 LUFS, so quiet stretches do "
                                                "not count towards its hour\n"));
  }
}

// The hour of the note counts only what integrated loudness and loudness range measure: ten minutes
// of a tone, an hour of silence and ten minutes of the tone 10 dB down. Gated, the silence is left
// out and IL holds both tones, the first of them 80 minutes before the end; with "Gating mode" Off, IL
// holds the last hour, silence and all. LRA spans both tones in either mode. The note says so.
TEST_F(AuHostMeasure, TheLoudnessHourCountsOnlyWhatIsMeasured)
{
  constexpr uint32_t kRate = 8000, kToneSeconds = 600;
  const std::string tones = Path("tones.raw");
  {
    std::ofstream out(tones, std::ios::binary);
    const auto tone = [&](double amplitude) {
      int16_t period[8];  // of 1 kHz, 16-bit
      for (int n = 0; n < 8; ++n)
        period[n] = int16_t(std::lround(amplitude * 32767.0 * std::sin(M_PI * n / 4.0)));
      for (uint32_t i = 0; i < kToneSeconds * kRate / 8; ++i)
        out.write(reinterpret_cast<const char*>(period), sizeof period);
    };
    tone(0.1);
    out.seekp(std::streamoff(3600) * kRate * 2, std::ios::cur);  // the silence, a hole in the file
    tone(0.1 / std::sqrt(10.0));
  }
  const struct
  {
    const char* gating;
    double integrated;
    const char* hour;  // what the note says of it
  } cases[] = {{"G10", -25.6,
                "integrated loudness and loudness range each cover the newest hour of the audio at or above -70 "
                "LUFS, so quiet stretches do not count towards the hour"},
               {"Off", -40.8,
                "integrated loudness covers the last hour, and loudness range the newest hour of the audio at or "
                "above -70 LUFS, so quiet stretches do not count towards its hour"}};
  for (const auto& c : cases)
  {
    const Outcome run = AuHost("--plugin " PRODUCT_BUNDLE " measure " + tones +
                               " --raw 1:16:8000 --block 65536 --json --set \"Gating mode=" + c.gating + "\"");
    EXPECT_EQ(run.status, 0) << run.out;
    const auto value = [&](const std::string& name) {
      const size_t at = run.out.find("\"" + name + "\": ");
      return at == std::string::npos ? NAN : std::atof(run.out.c_str() + at + name.size() + 4);
    };
    EXPECT_NEAR(value("OUT:IL"), c.integrated, 0.05) << c.gating;
    EXPECT_NEAR(value("OUT:LRA"), 10.0, 0.05) << c.gating;
    EXPECT_EQ(run.out.substr(0, run.out.find('{')),
              "au-host: note: " + tones + " is longer than an hour; " + c.hour + "\n");
  }
}

}  // namespace au_host_test
