// The standard loudness, range and true-peak signals measured end to end through au-host and the
// product bundle, and the product against an independent meter on long mixed material. The
// signals themselves are first proven on that independent meter, so a failure through au-host
// points at the product and not at the fixture.

#include "tests/support/PeerLoudness.h"
#include "tests/support/ShellRun.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testsignals;
using vtest::Quoted;
namespace fs = std::filesystem;

// The measurement settings of the broadcast loudness recommendation.
const std::vector<std::string> kEbuSettings = {
  "WFilter Mode=Leq(K)",      "Gating mode=G10",     "ML Integration Time=400",
  "SL Integration Time=3000", "Peak Mode=True Peak", "Loudness Range Mode=LRA",
};
// Appended to the broadcast settings only for Surround cases, while the libebur128 test gives the
// same cases the kFilmFive speaker layout, so both meters read five channels alike.
const std::vector<std::string> kFilmFiveSettings = {"Channel Config=4.1/5.0 Ch", "Channel Routing=5.0 Cine"};

// A folder of its own for each test, removed with it; HOME points there so that the plug-in's
// data locations stay inside.
class Scratch
{
public:
  Scratch()
  {
    // mkdtemp replaces the trailing six X's in place, so the pattern needs them and a writable
    // buffer; on failure mPath stays empty and Ok() reports false, which every user asserts or
    // checks before writing.
    std::string pattern = (fs::path(testing::TempDir()) / "conformance-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      mPath = pattern;
  }
  ~Scratch()
  {
    std::error_code ignored;
    // The emptiness check keeps remove_all off an empty path after a failed mkdtemp, and the
    // error_code overload keeps the destructor from throwing.
    if (!mPath.empty())
      fs::remove_all(mPath, ignored);
  }
  // File("") gives the folder with a trailing separator, which MeasureThroughAuHost passes as
  // HOME.
  std::string File(const std::string& name) const { return (mPath / name).string(); }
  bool Ok() const { return !mPath.empty(); }

private:
  fs::path mPath;
};

struct Outcome
{
  int status = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

Outcome MeasureThroughAuHost(const Scratch& scratch, const std::string& wav, const std::vector<std::string>& settings)
{
  const std::string errors = scratch.File("stderr.txt");
  // Every path and setting goes through Quoted because settings hold spaces, "=" and parentheses,
  // as in "WFilter Mode=Leq(K)".
  std::string command = "HOME=" + Quoted(scratch.File("")) + " " + Quoted(AU_HOST) + " --plugin " +
                        Quoted(PRODUCT_BUNDLE) + " measure " + Quoted(wav) + " --json";
  for (const std::string& setting : settings)
    command += " --set " + Quoted(setting);
  // The ShellRun used here carries only status and stdout, so stderr is sent to a file in the
  // scratch folder and read back after the run for failure messages.
  command += " 2>" + Quoted(errors);
  const vtest::ShellRun shell = vtest::Shell(command);
  Outcome run{shell.status, shell.out, ""};
  // If the file cannot be opened, err stays empty and the outcome still holds status and stdout.
  if (FILE* file = std::fopen(errors.c_str(), "r"))
  {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, file))
      run.err.append(buffer, n);
    std::fclose(file);
  }
  return run;
}

// The number after "name": in au-host's JSON object; kUnset when absent or not a number.
double JsonNumber(const std::string& json, const std::string& name)
{
  // Plain text search, not a JSON parse: the quoted name, then the next colon, then the first
  // non-blank character.
  size_t at = json.find("\"" + name + "\"");
  if (at == std::string::npos)
    return kUnset;
  // The offset skips the name and its two quotes; for "OUT:IL" found at 10, the colon search
  // starts at 18.
  at = json.find(':', at + name.size() + 2);
  if (at == std::string::npos)
    return kUnset;
  at = json.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos)
    return kUnset;
  double value = kUnset;
  // from_chars takes only a plain number, so null, a quoted string or a leading '+' fails and
  // yields kUnset.
  const auto [end, error] = std::from_chars(json.data() + at, json.data() + json.size(), value);
  return error == std::errc() ? value : kUnset;
}

Reading ProductReading(const std::string& json)
{
  // A key au-host leaves out becomes kUnset in its slot rather than failing the parse.
  return Reading{JsonNumber(json, "OUT:ML"), JsonNumber(json, "OUT:SL"), JsonNumber(json, "OUT:IL"),
                 JsonNumber(json, "OUT:LRA"), JsonNumber(json, "OUT:Peak/TP Max")};
}

struct CaseAtRate
{
  const ConformanceCase* testCase;
  uint32_t rate;
};

void PrintTo(const CaseAtRate& run, std::ostream* out)
{
  *out << run.testCase->name << " at " << run.rate << " Hz";
}

std::vector<CaseAtRate> CasesAtRates()
{
  std::vector<CaseAtRate> runs;
  // Every case runs at 48 kHz; other rates run only for cases whose highestRate reaches them, so a
  // case topping out at 48000 is skipped at higher rates.
  for (uint32_t rate : ConformanceRates())
    for (const ConformanceCase& testCase : ConformanceCases())
      if (rate == 48000 || rate <= testCase.highestRate)
        runs.push_back({&testCase, rate});
  return runs;
}

std::string RunName(const testing::TestParamInfo<CaseAtRate>& info)
{
  // Test parameter names may hold only letters, digits and underscores, so hyphens in case names
  // become underscores and the rate is appended.
  std::string name = info.param.testCase->name + "_" + std::to_string(info.param.rate);
  for (char& c : name)
    if (c == '-')
      c = '_';
  return name;
}

class Conformance : public testing::TestWithParam<CaseAtRate>
{
protected:
  // Renders the case and writes it as a float WAV file; returns its path.
  std::string WriteCase()
  {
    const CaseAtRate& run = GetParam();
    Audio audio;
    // An empty path stands for any failure, scratch, render or write, and both tests assert
    // against it.
    if (!scratch.Ok() || !RenderCase(*run.testCase, run.rate, audio))
      return {};
    const std::string path = scratch.File(run.testCase->name + ".wav");
    return audio.Write(path) == AudioFileResult::kOk ? path : std::string();
  }
  bool FilmFive() const { return GetParam().testCase->kind == ConformanceCase::Kind::Surround; }

  Scratch scratch;
};

TEST_P(Conformance, SignalReadsAsExpectedOnLibebur128)
{
  const std::string path = WriteCase();
  ASSERT_FALSE(path.empty());
  Audio written;
  ASSERT_EQ(written.Read(path), AudioFileResult::kOk);
  PeerReading peer;
  const std::span<const Speaker> speakers = FilmFive() ? std::span<const Speaker>(kFilmFive)
                                                       : std::span<const Speaker>();
  // True-peak measurement is requested from libebur128 only for TruePeak cases.
  ASSERT_TRUE(
    MeasureWithEbur128(written, speakers, GetParam().testCase->kind == ConformanceCase::Kind::TruePeak, peer));
  // Compared with an empty string so the mismatch text itself appears in the failure.
  EXPECT_EQ(Mismatches(GetParam().testCase->expected, peer.last), "");
}

TEST_P(Conformance, ProductMeasuresWithinTolerance)
{
  const std::string path = WriteCase();
  ASSERT_FALSE(path.empty());
  std::vector<std::string> settings = kEbuSettings;
  if (FilmFive())
    settings.insert(settings.end(), kFilmFiveSettings.begin(), kFilmFiveSettings.end());
  const Outcome run = MeasureThroughAuHost(scratch, path, settings);
  // A nonzero exit prints au-host's captured stderr.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Mismatches(GetParam().testCase->expected, ProductReading(run.out)), "") << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Conformance, testing::ValuesIn(CasesAtRates()), RunName);

// Two minutes of the bundled speech sample, noise, tone chords and silence at changing levels.
class MixedMaterial : public testing::Test
{
protected:
  void SetUp() override
  {
    const char* source = std::getenv("VANTORELIX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(speech.Read((fs::path(source) / "samples/speech-over-tones.wav").string()), AudioFileResult::kOk);
    ASSERT_TRUE(scratch.Ok());
    // The programme is rendered, written and measured by libebur128 once per test, so both tests
    // below compare against one peer reading.
    ASSERT_TRUE(RenderMixedProgramme(speech, 120.0, 24, programme));
    path = scratch.File("mixed.wav");
    ASSERT_EQ(programme.Write(path), AudioFileResult::kOk);
    ASSERT_TRUE(MeasureWithEbur128(programme, {}, false, peer));
  }

  Scratch scratch;
  Audio speech, programme;
  std::string path;
  PeerReading peer;
};

TEST_F(MixedMaterial, SpansLoudAndQuietWithoutClipping)
{
  float peak = 0.0f;
  for (uint16_t c = 0; c < programme.Channels(); ++c)
    for (uint32_t n = 0; n < programme.Frames(); ++n)
      peak = std::max(peak, std::fabs(programme.Channel(c)[n]));
  // Below full scale means no sample clipped; the range and integrated bounds show the material
  // reaches both loud and quiet levels.
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peer.last.range, 6.0);
  EXPECT_GT(peer.last.integrated, -40.0);
  EXPECT_LT(peer.last.integrated, -10.0);
}

TEST_F(MixedMaterial, ProductAgreesWithLibebur128)
{
  const Outcome run = MeasureThroughAuHost(scratch, path, kEbuSettings);
  ASSERT_EQ(run.status, 0) << run.err;
  // Only integrated loudness and range come from the peer; momentary and short-term are kUnset and
  // the true peak is left at its default.
  const Reading expected{kUnset, kUnset, peer.last.integrated, peer.last.range};
  EXPECT_EQ(Mismatches(expected, ProductReading(run.out)), "") << run.out;
}

}  // namespace
