/*
 * Tests loading CoreText fonts by family and style, from a file and from memory, against a
 * per-process temporary font folder that fontconfig is pointed at through FONTCONFIG_FILE. Each
 * test holds one retain on the shared font cache through SetUp and TearDown, so tests that release
 * the cache must retain it again before they end. Loaded fonts hand out new IFontDataRecord
 * objects that the caller owns, and the cache maps a name to a descriptor plus a ratio of em size
 * to line height.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "FontFixture.h"
#include "platform-mac/IGraphicsCoreText.h"

using namespace vtest;
using namespace iplug::igraphics;
namespace fs = std::filesystem;

namespace {

// The installed fonts are a folder of the test's own: Roboto Regular and DejaVu Sans Bold.
class InstalledFonts : public testing::Test
{
protected:
  // Runs once before the suite's tests, so the environment is set before any font is looked up by
  // name.
  static void SetUpTestSuite()
  {
    // One folder per process: suites run side by side.
    folder = fs::temp_directory_path() / ("vantorelix-fonts-" + std::to_string(getpid()));
    fs::create_directories(folder / "cache");
    for (const char* name : {"Roboto-Regular.ttf", "verdanab.ttf"})
    {
      fs::copy_file(fs::path(VANTORELIX_BUNDLE_RESOURCES) / name, folder / name, fs::copy_options::overwrite_existing);
    }
    // The config lists only the test folder and gives fontconfig a cache folder inside it, so
    // lookups see just the two copied fonts.
    std::ofstream(folder / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder.string()
                                         << "</dir><cachedir>" << (folder / "cache").string()
                                         << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
  }

  // Removes the fonts, config and cache together.
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // The cache is counted: this retain is the one that the cache test's final retain restores.
  void SetUp() override { RetainCoreTextFontCache(); }
  void TearDown() override { ReleaseCoreTextFontCache(); }

  static inline fs::path folder;
};

TEST_F(InstalledFonts, FamilyAndStyleFindTheInstalledFile)
{
  struct Case
  {
    const char* family;
    int style;
    const char* expectedStyle;  // null: not installed
  } cases[] = {{"Roboto", 0, "Regular"},   {"Roboto", 3, "Regular"},    {"Roboto", 1, nullptr},
               {"DejaVu Sans", 1, "Bold"}, {"DejaVu Sans", 2, nullptr}, {"Verdana", 0, nullptr}};
  for (const Case& c : cases)
  {
    std::unique_ptr<CoreTextFont> font(LoadCoreTextFontByName("id", c.family, c.style));
    if (!c.expectedStyle)
    {
      EXPECT_EQ(font, nullptr) << c.family << " " << c.style;
      continue;
    }
    ASSERT_NE(font, nullptr) << c.family << " " << c.style;
    EXPECT_TRUE(font->IsSystem());
    // GetFontData returns a new record that the caller frees.
    const std::unique_ptr<IFontDataRecord> record(font->GetFontData());
    EXPECT_TRUE(record->IsUsable());
    EXPECT_STREQ(record->mFamily.Get(), c.family);
    EXPECT_STREQ(record->mStyle.Get(), c.expectedStyle);
  }
}

TEST_F(InstalledFonts, FileAndMemoryFontsGiveTheirBytes)
{
  const std::string path = (folder / "Roboto-Regular.ttf").string();
  std::unique_ptr<CoreTextFont> file(LoadCoreTextFontFromFile("id", path.c_str(), "", ""));
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->IsSystem());
  const std::unique_ptr<IFontDataRecord> fromFile(file->GetFontData());
  EXPECT_STREQ(fromFile->mFamily.Get(), "Roboto");
  // The record holds the whole file: its byte count equals the file size.
  EXPECT_EQ(fromFile->mBytes.GetSize(), int(fs::file_size(path)));

  const Bytes bytes = BundleFont("verdanab.ttf");
  std::unique_ptr<CoreTextFont> memory(LoadCoreTextFontFromMemory("id", bytes.data(), int(bytes.size())));
  ASSERT_NE(memory, nullptr);
  const std::unique_ptr<IFontDataRecord> fromMemory(memory->GetFontData());
  EXPECT_STREQ(fromMemory->mStyle.Get(), "Bold");
  // Its own copy: the record does not refer to the caller's bytes.
  EXPECT_NE(fromMemory->mData, bytes.data());

  // A missing file, bytes that are not a font, and a null buffer all give null rather than a font.
  EXPECT_EQ(LoadCoreTextFontFromFile("id", "missing.ttf", "", ""), nullptr);
  EXPECT_EQ(LoadCoreTextFontFromMemory("id", "not a font at all", 17), nullptr);
  EXPECT_EQ(LoadCoreTextFontFromMemory("id", nullptr, 0), nullptr);
}

// A bundle may be installed under any folder name: the path is bytes, not necessarily UTF-8 text.
TEST_F(InstalledFonts, FileFontLoadsUnderAnyFolderName)
{
  // Plain ASCII, é in UTF-8, é as a lone Latin-1 byte (not valid UTF-8), and two bytes that are
  // never UTF-8.
  for (const char* name : {"cafe", "caf\xC3\xA9", "caf\xE9", "\xFF\xFE"})
  {
    const fs::path path = folder / name / "Roboto-Regular.ttf";
    fs::create_directories(path.parent_path());
    fs::copy_file(folder / "Roboto-Regular.ttf", path, fs::copy_options::overwrite_existing);
    // The path's raw bytes are passed as they are.
    std::unique_ptr<CoreTextFont> font(LoadCoreTextFontFromFile("id", path.c_str(), "", ""));
    ASSERT_NE(font, nullptr) << path;
    const std::unique_ptr<IFontDataRecord> record(font->GetFontData());
    EXPECT_STREQ(record->mFamily.Get(), "Roboto") << path;
  }
}

TEST_F(InstalledFonts, DescriptorCacheKeepsTheFirstEntryUntilTheLastUserGoes)
{
  std::unique_ptr<CoreTextFont> roboto(LoadCoreTextFontByName("id", "Roboto", 0));
  std::unique_ptr<CoreTextFont> bold(LoadCoreTextFontByName("id", "DejaVu Sans", 1));
  ASSERT_TRUE(roboto && bold);
  CacheCoreTextFont("Text", roboto.get());
  // The second store under the same name is ignored: the entry stays Roboto's.
  CacheCoreTextFont("Text", bold.get());
  const CoreTextFontDescriptor* cached = GetCachedFontDescriptor("Text");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->mDescriptor, roboto->GetDescriptor());
  const std::unique_ptr<IFontDataRecord> record(roboto->GetFontData());
  // Em units over ascender minus descender; with 2048 units, ascender 1900 and descender -500 this
  // is 2048 / 2400, about 0.853.
  EXPECT_DOUBLE_EQ(cached->mEMRatio, double(record->mUnitsPerEm) / (record->mAscender - record->mDescender));
  EXPECT_EQ(GetCachedFontDescriptor("Other"), nullptr);

  // A nested retain and release leave the fixture's retain, so the entry survives; releasing that
  // one empties the cache.
  RetainCoreTextFontCache();
  ReleaseCoreTextFontCache();
  EXPECT_NE(GetCachedFontDescriptor("Text"), nullptr);
  ReleaseCoreTextFontCache();
  EXPECT_EQ(GetCachedFontDescriptor("Text"), nullptr);
  RetainCoreTextFontCache();  // for TearDown
}

TEST_F(InstalledFonts, FontWithoutMetricsIsCachedAtRatioOne)
{
  // With ascender and descender both 0 the usual ratio would divide by zero.
  FaceSpec flat = WindowsFace("Flat", "Regular");
  flat.ascender = 0;
  flat.descender = 0;
  const Bytes bytes = BuildFont(flat);
  std::unique_ptr<CoreTextFont> font(LoadCoreTextFontFromMemory("id", bytes.data(), int(bytes.size())));
  ASSERT_NE(font, nullptr);
  CacheCoreTextFont("Flat", font.get());
  ASSERT_NE(GetCachedFontDescriptor("Flat"), nullptr);
  // The ratio falls back to exactly 1.0.
  EXPECT_EQ(GetCachedFontDescriptor("Flat")->mEMRatio, 1.0);
}

}  // namespace
