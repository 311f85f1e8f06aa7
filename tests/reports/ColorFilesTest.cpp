/*
 * Tests the colour files: meter sets A and B and the read-out set, each saved and loaded as a
 * four-letter tag, a version line and one #RRGGBB line per colour. The fixture writes input files
 * into its own folder and reaches the plug-in's settings directly, so each test sets colours,
 * saves or loads through the plug-in, and compares the arrays. Loading is run against damaged,
 * short, foreign, missing and FIFO files. The editor's saves are run under a file size limit, to
 * show what a refused write leaves behind and tells the user.
 */
#include "AlertFixture.h"
#include "ReportsFixture.h"
#include "meter-ui/IVFileSelectorControlHiddenZv.h"

#include <sys/stat.h>

using namespace reports_test;

namespace {

class ColorFilesTest : public ReportsTest
{
protected:
  // Writes the text into the fixture folder and returns its path as a WDL_String, the type the
  // load calls take.
  WDL_String File(const char* name, const std::string& text)
  {
    WriteFile(Path(name), text);
    return WDL_String(Path(name).c_str());
  }
  // These return references into the live settings, so assigning through them changes the
  // plug-in's colours in place.
  std::array<uint32_t, kMeterColorCount>& MeterA() { return plug.Settings().meterColorsA.packed; }
  std::array<uint32_t, kMeterColorCount>& MeterB() { return plug.Settings().meterColorsB.packed; }
  ReadoutColorSet& Readout() { return plug.Settings().readoutColors; }
};

TEST_F(ColorFilesTest, SaveWritesTheFileFormat)
{
  // Colour i is 0x0A0B00 + i, so the lines run #0A0B00 to #0A0B05, written in uppercase hex.
  for (int i = 0; i < kMeterColorCount; ++i)
    MeterA()[i] = 0x0A0B00 + i;
  const WDL_String meterPath(Path("a.mcls").c_str());
  plug.SaveMeterColorsA(meterPath);
  EXPECT_EQ(ReadFile(meterPath.Get()), "mcls\n01\n#0A0B00\n#0A0B01\n#0A0B02\n#0A0B03\n#0A0B04\n#0A0B05\n");

  // The read-out file keeps black places for two colours without members, and each group's
  // value colour comes first.
  Readout().base = 0x123456;
  // Group g, slot k gets g + 2 and k + 1 as its last two hex digits: g = 0, k = 3 gives 0xAB0024,
  // which is the first group line, #AB0024.
  for (int g = 0; g < kReadoutGroupCount; ++g)
    for (int k = 0; k < kReadoutGroupSize; ++k)
      Readout().groups[g][k] = 0xAB0000 + 0x10 * (g + 2) + (k + 1);
  const WDL_String readoutPath(Path("r.gcls").c_str());
  plug.SaveReadoutColors(readoutPath);
  std::string expected = "gcls\n01\n#000000\n#123456\n#000000\n";
  // Each group is written as slot 3 first, then slots 0 to 2, which is the order 4, 1, 2, 3 in the
  // last digit.
  for (int g = 2; g <= 7; ++g)
    for (int k : {4, 1, 2, 3})
    {
      char line[32];
      std::snprintf(line, sizeof line, "#AB00%d%d\n", g, k);
      expected += line;
    }
  EXPECT_EQ(ReadFile(readoutPath.Get()), expected);
}

TEST_F(ColorFilesTest, EachSetRoundTrips)
{
  const WDL_String meterPath(Path("m.mcls").c_str());
  const WDL_String readoutPath(Path("r.gcls").c_str());
  for (int i = 0; i < kMeterColorCount; ++i)
  {
    // Every slot gets a distinct value, so a swapped or shifted slot fails the comparison.
    MeterA()[i] = 0xF1E2D3 - 0x010101 * i;
    MeterB()[i] = 0x102030 * (i + 1);
  }
  Readout().base = 0xFEDCBA;
  for (int g = 0; g < kReadoutGroupCount; ++g)
    for (int k = 0; k < kReadoutGroupSize; ++k)
      Readout().groups[g][k] = 0x9A0000 + 0x100 * g + k;
  // A copy taken before saving, so the comparisons below do not depend on the cleared settings.
  const MeterSettings saved = plug.Settings();

  plug.SaveMeterColorsA(meterPath);
  plug.SaveReadoutColors(readoutPath);
  // Both sets are cleared so that the loads alone have to restore every value.
  MeterA().fill(0);
  Readout() = ReadoutColorSet{};
  plug.LoadMeterColorsA(meterPath);
  plug.LoadReadoutColors(readoutPath);
  EXPECT_EQ(MeterA(), saved.meterColorsA.packed);
  EXPECT_EQ(Readout().base, saved.readoutColors.base);
  EXPECT_EQ(Readout().groups, saved.readoutColors.groups);

  // The meter sets share their tag: a file of set B loads into set A.
  plug.SaveMeterColorsB(meterPath);
  plug.LoadMeterColorsA(meterPath);
  EXPECT_EQ(MeterA(), saved.meterColorsB.packed);
  MeterB().fill(0);
  plug.LoadMeterColorsB(meterPath);
  EXPECT_EQ(MeterB(), saved.meterColorsB.packed);
}

TEST_F(ColorFilesTest, MeterFileLoadsDefensively)
{
  // The values are distinct, so each case shows which slots a load left untouched.
  const std::array<uint32_t, kMeterColorCount> before{0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666};
  struct Case
  {
    const char* name;
    std::string text;
    std::array<uint32_t, kMeterColorCount> expected;
  };
  const Case cases[] = {
    {"version 07 and extra tag bytes",
     "mclsXYZ\n07\n#AA0001\n#AA0002\n#AA0003\n#AA0004\n#AA0005\n#AA0006\n",
     {0xAA0001, 0xAA0002, 0xAA0003, 0xAA0004, 0xAA0005, 0xAA0006}},
    {"three colour lines",
     "mcls\n01\n#AA0001\n#aa0002\n#AA0003\n",
     {0xAA0001, 0xAA0002, 0xAA0003, 0x444444, 0x555555, 0x666666}},
    {"damaged colours keep theirs, lines without # are black",
     "mcls\n01\nAA0001\n#AA02\n\n#AA00GG\n#AA0005 x\n#AA0006 \r\n",
     {0x000000, 0x222222, 0x000000, 0x444444, 0x555555, 0xAA0006}},
    {"read-out tag", "gcls\n01\n#AA0001\n#AA0002\n#AA0003\n#AA0004\n#AA0005\n#AA0006\n", before},
    {"no version line", "mcls\n#AA0001\n#AA0002\n#AA0003\n#AA0004\n#AA0005\n#AA0006\n", before},
    {"tag only", "mcls\n", before},
    {"empty file", "", before},
    {"short tag", "mcl\n01\n#AA0001\n", before},
    {"a long line is one line",
     "mcls\n01\n#AA0001" + std::string(3000, ' ') + "\n#AA0002\n#AA0003\n#AA0004\n",
     {0xAA0001, 0xAA0002, 0xAA0003, 0xAA0004, 0x555555, 0x666666}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MeterA() = before;
    // Cases show the loader reads only the first four tag bytes and ignores the version's value.
    // It takes lowercase hex and trailing spaces or CR. It leaves slots past the file's end as
    // they were. A whole file is refused on a wrong tag, a short tag or a missing version line.
    plug.LoadMeterColorsA(File("in.mcls", c.text));
    EXPECT_EQ(MeterA(), c.expected);
  }
  MeterA() = before;
  // A missing file changes nothing.
  plug.LoadMeterColorsA(WDL_String(Path("missing.mcls").c_str()));
  EXPECT_EQ(MeterA(), before);
  // A FIFO is no colour file: nothing waits for a writer.
  ASSERT_EQ(mkfifo(Path("fifo.mcls").c_str(), 0600), 0);
  plug.LoadMeterColorsA(WDL_String(Path("fifo.mcls").c_str()));
  EXPECT_EQ(MeterA(), before);
}

// Each save the user starts in the editor, the exports too: one the disk cannot take whole leaves
// the file that was there as it was and tells the user, naming the file; one the disk takes
// replaces it, telling nothing.
TEST(EditorSave, AFailedSaveKeepsTheOldFileAndIsTold)
{
  const std::string folder = TempFolder();
  PlugWithEditor plug;
  plug.OpenEditor();
  for (int n = 0; n < 20; ++n)
    plug.History().AppendCopy(MakePoint(n));  // the exports then outgrow the disk
  using Positions = EditorControlPositions;
  // Adds a file selector for the action and returns the address of its mFileName, where the save
  // reads the user's path from.
  const auto chosen = [&plug](int action, int Positions::*position, const char* type) {
    return &plug.AddFileSelector(action, position, type).mFileName;
  };
  struct Save
  {
    const char* what;
    int action;
    WDL_String* chosen;  // where the editor holds the path the user chose; null for a path of its own
    std::string path;
    std::string start;  // of the file saved
  };
  const Save saves[] = {
    {"read-out colours", kActionSaveReadoutColors,
     chosen(kActionSaveReadoutColors, &Positions::readoutColorsSave, "gcls"), folder + "/colours.gcls", "gcls\n01\n#"},
    {"meter colours A", kActionSaveMeterColorsA, chosen(kActionSaveMeterColorsA, &Positions::meterColorsASave, "mcls"),
     folder + "/a.mcls", "mcls\n01\n#"},
    {"meter colours B", kActionSaveMeterColorsB, chosen(kActionSaveMeterColorsB, &Positions::meterColorsBSave, "mcls"),
     folder + "/b.mcls", "mcls\n01\n#"},
    {"preset", kActionSavePresetFile, &plug.AddPresetMenu().mChosenFile, folder + "/mine.zvp", "<?xml"},
    {"default preset", kActionSaveDefaultPreset, nullptr, plug.AUFolder() + std::string("/default.zvp"), "<?xml"},
    {"preset source", kActionDumpPresets, nullptr, plug.DataFolder() + std::string("/preset.txt"), "mmax_presets++;"},
    {"CSV export", kActionExportCsv, chosen(kActionExportCsv, &Positions::csvExport, "csv"), folder + "/out.csv",
     "Time,"},
    {"log export", kActionExportLog, chosen(kActionExportLog, &Positions::logExport, "log"), folder + "/out.log",
     "--- Vantorelix LogFile"},
  };
  for (const Save& save : saves)
  {
    SCOPED_TRACE(save.what);
    // Only saves with a selector take the test's path; the default preset and the preset source
    // write to folders of the plug-in's own.
    if (save.chosen)
      save.chosen->Set(save.path.c_str());
    WriteFile(save.path, "the file saved before\n");
    const size_t told = plug.alerts.size();
    {
      // The limit lives only in this block, so the second save below runs with no limit.
      const FileSizeLimit limit(32);
      plug.ParameterChanged(save.action, iplug::kEditor, -1);
    }
    EXPECT_EQ(ReadFile(save.path), "the file saved before\n");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(save.path).parent_path()))
      EXPECT_NE(entry.path().filename().string().rfind(".vantorelix-", 0), 0u) << entry.path();  // nothing staged
    ASSERT_EQ(plug.alerts.size(), told + 1);
    // The alert must contain the full path of the file that was not saved.
    EXPECT_NE(plug.alerts.back().text.find(save.path), std::string::npos) << plug.alerts.back().text;

    // Without the limit the same save replaces the old text, its file begins as the format does,
    // and no further alert is raised.
    plug.ParameterChanged(save.action, iplug::kEditor, -1);
    EXPECT_EQ(ReadFile(save.path).rfind(save.start, 0), 0u) << ReadFile(save.path).substr(0, 40);
    EXPECT_EQ(plug.alerts.size(), told + 1);
    // Removing the file gives the next save a fresh start where saves share a folder.
    std::filesystem::remove(save.path);
  }
}

TEST_F(ColorFilesTest, ReadoutLoaderRefusesMeterFilesAndStopsAtTheEnd)
{
  const ReadoutColorSet before = Readout();
  // The meter tag is refused, so base and groups stay as they were.
  plug.LoadReadoutColors(File("m.mcls", "mcls\n01\n#AA0001\n#AA0002\n#AA0003\n"));
  EXPECT_EQ(Readout().base, before.base);
  EXPECT_EQ(Readout().groups, before.groups);

  // The black places are dropped; the file ends after the first group's value and first
  // background colour.
  plug.LoadReadoutColors(File("r.gcls", "gcls\n01\n#FFFFFF\n#010203\n#FFFFFF\n#0000A4\n#0000A1\n"));
  EXPECT_EQ(Readout().base, 0x010203u);
  EXPECT_EQ(Readout().groups[0][3], 0x0000A4u);
  EXPECT_EQ(Readout().groups[0][0], 0x0000A1u);
  EXPECT_EQ(Readout().groups[0][1], before.groups[0][1]);
  EXPECT_EQ(Readout().groups[5], before.groups[5]);
}

}  // namespace
