// The audio au-host measures may come down a pipe from any decoder, cut short, with samples that
// are not finite numbers or with sizes its writer left unknown: all that arrived is measured.

#include "AuHostFileFixture.h"

#include <gtest/gtest.h>

namespace au_host_file_test {

// Standard input, and WAV files whose sizes a writer streaming into a pipe left unknown (all
// ones or zero): read to their end, they measure as the same audio in a finished file. Standard
// input is measured as it arrives, with nothing copied to a temporary file.
TEST_F(AuHostFile, StandardInputAndUnknownSizes)
{
  const std::string wav = ToneFile("in.wav", 0.1, 0.7, 0.0, 16);
  const Measurement reference = Measure(Quoted(wav));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string temporary = Path("tmp");
  std::filesystem::create_directory(temporary);
  EXPECT_EQ(Measure("-", "cat " + Quoted(wav) + " | TMPDIR=" + Quoted(temporary) + " ").out, reference.out);
  EXPECT_TRUE(std::filesystem::is_empty(temporary));

  std::string bytes = plugin_test::ReadFile(wav);
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  for (const uint32_t unknown : {0xFFFFFFFFu, 0u})
  {
    SCOPED_TRACE(unknown);
    std::memcpy(&bytes[4], &unknown, 4);
    std::memcpy(&bytes[data + 4], &unknown, 4);
    const std::string streamed = Path("streamed.wav");
    plugin_test::WriteFile(streamed, bytes);
    EXPECT_EQ(Measure(Quoted(streamed)).out, reference.out);
    EXPECT_EQ(Measure("-", "cat " + Quoted(streamed) + " | ").out, reference.out);
  }
  const Measurement empty = Measure("-", "true | ");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err,
            "au-host: cannot read standard input: it is not a WAV or AIFF file (give --raw for headerless "
            "PCM)\n");

  // What does not begin as audio is refused from its first bytes: the writer of the 2 GB finds
  // the pipe closed long before its end (it would finish with status 0 had au-host read it all).
  const std::string writer = Path("writer-status.txt");
  const Measurement zeros = Measure(
    "-", "(head -c 2000000000 /dev/zero; echo $? >" + Quoted(writer) + ") | TMPDIR=" + Quoted(temporary) + " ");
  EXPECT_NE(plugin_test::ReadFile(writer), "0\n");
  EXPECT_EQ(zeros.status, 1);
  EXPECT_EQ(zeros.err, empty.err);
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// Any format the decoder reads can be measured through a pipe, as its decoded file would be; so
// is headerless PCM. The processed audio of a stream of unknown length is the same as that of
// the file (a stereo file long enough that the held audio grows more than once).
TEST_F(AuHostFile, DecoderOutputThroughAPipe)
{
  const std::string flac = Path("x.flac");
  const std::string decoded = Path("decoded.wav");
  const std::string ffmpeg = "ffmpeg -hide_banner -loglevel error -y -i ";
  ASSERT_EQ(Shell(ffmpeg + Quoted(ToneFile("in.wav", 0.3, 1.2, 0.0, 16)) + " " + Quoted(flac)).status, 0);
  ASSERT_EQ(Shell(ffmpeg + Quoted(flac) + " " + Quoted(decoded)).status, 0);
  const Measurement reference = Measure(Quoted(decoded));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement piped = Measure("-", ffmpeg + Quoted(flac) + " -f wav - | ");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, reference.out);
  // An AIFF written into a pipe leaves its sizes and frame count at zero, on the pipe and in a
  // file saved from one.
  const std::string streamedAiff = Path("streamed.aiff");
  ASSERT_EQ(Shell(ffmpeg + Quoted(flac) + " -f aiff - > " + Quoted(streamedAiff)).status, 0);
  for (const Measurement& aiff : {Measure(Quoted(streamedAiff)), Measure("-", "cat " + Quoted(streamedAiff) + " | ")})
  {
    EXPECT_EQ(aiff.status, 0) << aiff.err;
    EXPECT_EQ(aiff.out, reference.out);
  }

  const std::string stereo = Path("stereo.wav");
  ASSERT_EQ(
    Shell("ffmpeg -hide_banner -loglevel error -f lavfi -i 'aevalsrc=0.5*sin(6283*t)|0.25*sin(1885*t):d=3:s=48000' "
          "-c:a pcm_s24le " +
          Quoted(stereo))
      .status,
    0);
  const Measurement byName = Measure(Quoted(stereo) + " --out " + Quoted(Path("by-name.wav")));
  ASSERT_EQ(byName.status, 0) << byName.err;
  const Measurement streamed = Measure(
    "- --out " + Quoted(Path("streamed.wav")),
    "ffmpeg -hide_banner -loglevel error -i " + Quoted(stereo) + " -c:a copy -f wav - | ");
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(streamed.out, byName.out);
  EXPECT_TRUE(plugin_test::ReadFile(Path("streamed.wav")) == plugin_test::ReadFile(Path("by-name.wav")));

  const std::string raw = Path("stereo.raw");
  ASSERT_EQ(Shell(ffmpeg + Quoted(stereo) + " -f s24le " + Quoted(raw)).status, 0);
  const Measurement rawByName = Measure(Quoted(raw) + " --raw 2:24:48000");
  ASSERT_EQ(rawByName.status, 0) << rawByName.err;
  EXPECT_EQ(rawByName.out, byName.out);
  EXPECT_EQ(Measure("- --raw 2:24:48000", "cat " + Quoted(raw) + " | ").out, byName.out);
}

// A sample that is not a finite number is measured as silence, with a warning that counts such
// samples: a 4 s tone with one infinity reads as the tone with a 0 there. Random bytes taken as
// floats hold infinities and not-a-numbers galore, and still give a report of numbers.
TEST_F(AuHostFile, SamplesThatAreNotFiniteAreSilenceAndCounted)
{
  std::string bytes = plugin_test::ReadFile(ToneFile("tone.wav", 0.0, 4.0));
  const size_t frame200 = bytes.find("data") + 8 + 200 * 4;
  std::memset(&bytes[frame200], 0, 4);
  plugin_test::WriteFile(Path("zero.wav"), bytes);
  const float infinity = INFINITY;
  std::memcpy(&bytes[frame200], &infinity, 4);
  plugin_test::WriteFile(Path("inf.wav"), bytes);

  const Measurement reference = Measure(Quoted(Path("zero.wav")));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement measured = Measure(Quoted(Path("inf.wav")));
  EXPECT_EQ(measured.status, 0);
  EXPECT_EQ(measured.out, reference.out);
  EXPECT_EQ(measured.err,
            "au-host: warning: " + Path("inf.wav") + ": 1 sample is not a finite number; measured as silence\n");

  // Output past the largest float (a loud float input, gained) is clipped there, with a warning,
  // and so comes out at full scale.
  const float loud[] = {1e38f, -1e38f};
  std::memcpy(&bytes[frame200], &loud[0], 4);
  std::memcpy(&bytes[frame200 + 400], &loud[1], 4);
  plugin_test::WriteFile(Path("loud.wav"), bytes);
  const Measurement gained = Measure(Quoted(Path("loud.wav")) + " --set PreGain=20 --out " + Quoted(Path("out.wav")));
  EXPECT_EQ(gained.status, 0);
  EXPECT_EQ(gained.err, "au-host: warning: " + Path("out.wav") +
                          ": 2 samples of the output passed the largest float and were clipped there, before the "
                          "file was scaled down\n");
  const std::string written = plugin_test::ReadFile(Path("out.wav"));
  const size_t writtenFrame200 = written.find("data") + 8 + 200 * 4;
  float clipped[2];
  std::memcpy(&clipped[0], &written[writtenFrame200], 4);
  std::memcpy(&clipped[1], &written[writtenFrame200 + 400], 4);
  EXPECT_EQ(clipped[0], 1.0f);
  EXPECT_EQ(clipped[1], -1.0f);

  std::string noise(96002 * 4, '\0');  // 48001 frames: the last block ends on a part of four
  uint32_t seed = 1;
  for (char& byte : noise)
    byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
  std::memcpy(&noise[noise.size() - 8], &infinity, 4);  // the last frame, alone in its block's last four
  std::memcpy(&noise[noise.size() - 4], &infinity, 4);
  plugin_test::WriteFile(Path("noise.raw"), noise);
  size_t notFinite = 0;
  for (size_t at = 0; at < noise.size(); at += 4)
  {
    float sample;
    std::memcpy(&sample, &noise[at], 4);
    notFinite += !std::isfinite(sample);
  }
  const Measurement random = Measure(Quoted(Path("noise.raw")) + " --raw 2:32:48000:float --json");
  EXPECT_EQ(random.status, 0) << random.err;
  EXPECT_NE(random.err.find(": " + std::to_string(notFinite) + " samples are not finite numbers"), std::string::npos)
    << notFinite << " expected: " << random.err;
  EXPECT_EQ(random.out.find("null"), std::string::npos) << random.out;
}

// A file cut short: the frames it holds are measured, with a warning; the partial frame at the
// cut is left out.
TEST_F(AuHostFile, DataPastTheEndIsMeasuredUpToTheEnd)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const size_t data = whole.find("data") + 8;
  constexpr size_t kHeld = 12000;  // frames of two bytes
  const std::string cut = Path("cut.wav");
  plugin_test::WriteFile(cut, whole.substr(0, data + 2 * kHeld + 1));
  std::string held = whole.substr(0, data + 2 * kHeld);
  const uint32_t dataSize = 2 * kHeld, riffSize = uint32_t(held.size() - 8);
  std::memcpy(&held[4], &riffSize, 4);
  std::memcpy(&held[data - 4], &dataSize, 4);
  plugin_test::WriteFile(Path("held.wav"), held);

  const Measurement reference = Measure(Quoted(Path("held.wav")));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const Measurement measured = Measure(Quoted(cut));
  EXPECT_EQ(measured.status, 0);
  EXPECT_EQ(measured.out, reference.out);
  EXPECT_EQ(measured.err, "au-host: warning: " + cut +
                            ": its audio data runs past the end of the file; measuring the 12000 frames it holds\n");
  const Measurement piped = Measure("-", "cat " + Quoted(cut) + " | ");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, reference.out);
  EXPECT_EQ(piped.err,
            "au-host: warning: standard input: its audio data runs past the end of the file; measuring "
            "the 12000 frames it holds\n");
}

// A file cut within its first frames: one frame held is measured and told in the singular; none
// held fails with the cut named, not as a file that holds no audio.
TEST_F(AuHostFile, AFileCutAtItsFirstFramesSaysSo)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const size_t data = whole.find("data") + 8;
  const std::string cut = Path("cut.wav");
  const struct
  {
    size_t frames;  // of two bytes
    int status;
    std::string err;
  } cases[] = {
    {1, 0,
     "au-host: warning: " + cut + ": its audio data runs past the end of the file; measuring the 1 frame it holds\n"},
    {0, 1,
     "au-host: cannot read " + cut +
       ": its audio data runs past the end of the file, which ends before its first frame\n"},
  };
  for (const auto& c : cases)
  {
    plugin_test::WriteFile(cut, whole.substr(0, data + 2 * c.frames));
    const Measurement run = Measure(Quoted(cut));
    EXPECT_EQ(run.status, c.status) << c.frames;
    EXPECT_EQ(run.err, c.err) << c.frames;
  }
}

// Without an editor (plugin.ini's HasUI=0), --csv and --log, which its export buttons make, fail
// in one line that says so, and write nothing.
TEST_F(AuHostFile, ExportsWithoutAnEditorSayWhyTheyFail)
{
  const std::string data = Path(".local/share/Vantorelix");
  std::filesystem::create_directories(data);
  plugin_test::WriteFile(data + "/plugin.ini", "HasUI=0\n");
  const Measurement run = Measure(Quoted(ToneFile("tone.wav", 0.0, 0.2)) + " --csv " + Quoted(Path("a.csv")),
                                  "VANTORELIX_UPDATE_SERVER=http://127.0.0.1:9 ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "au-host: --csv and --log are made with the editor's export buttons: the plug-in offers no editor\n");
  EXPECT_FALSE(std::filesystem::exists(Path("a.csv")));
  std::filesystem::remove_all(Path(".local"));
}

// A standard stream closed when au-host starts lends its number to no file of the run: the warning
// meant for a closed stderr stays out of the audio written, and a report meant for a closed stdout
// fails the run rather than going into a file.
TEST_F(AuHostFile, AClosedStandardStreamLendsItsNumberToNoFile)
{
  const std::string whole = plugin_test::ReadFile(ToneFile("whole.wav", 0.0, 0.5, 0.0, 16));
  const std::string cut = Path("cut.wav");
  plugin_test::WriteFile(cut, whole.substr(0, whole.size() / 2 + 1));  // warned of as cut short
  const Measurement open = Measure(Quoted(cut) + " --out " + Quoted(Path("open.wav")));
  ASSERT_EQ(open.status, 0) << open.err;
  ASSERT_NE(open.err, "");

  const auto closed = Shell("HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + Quoted(cut) + " --out " +
                            Quoted(Path("closed.wav")) + " 2>&- <&-");
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.out, open.out);
  EXPECT_EQ(plugin_test::ReadFile(Path("closed.wav")), plugin_test::ReadFile(Path("open.wav")));

  const auto report = Shell("{ HOME=" + Quoted(folder) + " " + Quoted(AU_HOST) + " measure " + Quoted(cut) + " --out " +
                            Quoted(Path("report.wav")) + " >&- 2>/dev/null; echo $?; }");
  EXPECT_EQ(report.out, "1\n");
  EXPECT_FALSE(std::filesystem::exists(Path("report.wav")));
}

// An AIFF whose header counts more frames than its whole sound chunk holds is measured to the
// chunk's end, from the file and through a pipe alike, with a warning that gives both counts.
TEST_F(AuHostFile, AnAiffCountingMoreFramesThanItsSoundChunkHoldsIsWarnedOf)
{
  constexpr uint32_t kHeld = 4800;
  for (const uint32_t counted : {kHeld, 10 * kHeld})
  {
    std::string aiff;
    const auto be = [&aiff](uint32_t value, int bytes) {
      for (int i = bytes - 1; i >= 0; --i)
        aiff += char(value >> (8 * i));
    };
    aiff += "FORM";
    be(4 + 26 + 16 + 2 * kHeld, 4);
    aiff += "AIFFCOMM";
    be(18, 4);
    be(1, 2);
    be(counted, 4);
    be(16, 2);
    aiff += std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);  // 48 kHz
    aiff += "SSND";
    be(8 + 2 * kHeld, 4);
    aiff += std::string(8 + 2 * kHeld, '\0');
    const std::string file = Path("counted.aiff");
    plugin_test::WriteFile(file, aiff);
    const std::string warning = counted == kHeld ? ""
                                                 : ": its header counts 48000 frames, where its sound chunk holds "
                                                   "4800, which are measured\n";
    const Measurement named = Measure(Quoted(file));
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, warning.empty() ? "" : "au-host: warning: " + file + warning);
    const Measurement piped = Measure("-", "cat " + Quoted(file) + " | ");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.err, warning.empty() ? "" : "au-host: warning: standard input" + warning);
  }
}

}  // namespace au_host_file_test
