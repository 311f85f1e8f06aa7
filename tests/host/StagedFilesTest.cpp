// The files a run stages beside its outputs: nothing but the regular file written there is written
// through or put in place, whatever has come to stand at a staged name.

#include "host/Measure.h"
#include "host/PluginBundle.h"
#include "host/StagedFiles.h"
#include "reports/AudioFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder per test and per process, with a file of another's in it that a link may lead to.
class StagedFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mFolder = fs::temp_directory_path() / ("staged-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(mFolder);
    std::ofstream(Path("victim.txt")) << "precious data\n";
  }
  void TearDown() override { fs::remove_all(mFolder); }
  std::string Path(const std::string& name) const { return (mFolder / name).string(); }

  // Puts a link to victim.txt in the place of every file staged in the folder whose name ends so.
  void PlantLinks(const std::string& ending) const
  {
    for (const auto& entry : fs::directory_iterator(mFolder))
      if (const std::string name = entry.path().filename().string();
          name.rfind(".vantorelix-", 0) == 0 && name.ends_with(ending))
      {
        fs::remove(entry.path());
        fs::create_symlink(Path("victim.txt"), entry.path());
      }
  }

  fs::path mFolder;
};

// A link at a staged name is never renamed over the file it was staged for: the user's file would
// become a link to wherever it leads. The run fails, and both files keep their bytes.
TEST_F(StagedFilesTest, ALinkAtAStagedNameIsNeverPlaced)
{
  const std::string target = Path("report.csv");
  std::ofstream(target) << "an earlier run's table\n";
  {
    host::StagedFiles staged;
    std::string temporary;
    ASSERT_EQ(staged.Stage(target, temporary, ".csv"), "");
    PlantLinks(".csv");
    EXPECT_EQ(staged.Place(), "cannot write " + target + ": " + host::kStagedFileReplaced);
  }
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Text(target), "an earlier run's table\n");
  EXPECT_EQ(Text(Path("victim.txt")), "precious data\n");
}

// The plug-in writes the file its save dialog is given through the links at that path, as it
// does for a person: a link found at an export's staged name when its button is to be clicked is
// never handed to it. The link is put there as the render ends, just before the click.
TEST_F(StagedFilesTest, ALinkAtAnExportsStagedNameIsNeverWrittenThrough)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, 24000, 1, 16, 48000, 0), 0);
  for (uint32_t i = 0; i < buffer.frames; ++i)
    buffer.samples[i] = float(0.5 * std::sin(i * 0.1));
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("in.wav").c_str()), 0);
  audioFileFree(&buffer);

  host::PluginBundle bundle;
  ASSERT_TRUE(bundle.Open(PRODUCT_BUNDLE, false)) << bundle.Error();
  for (const char* ending : {".csv", ".log"})
  {
    SCOPED_TRACE(ending);
    host::Instance instance(bundle.Component());
    ASSERT_EQ(instance.Status(), noErr);
    host::MeasureOptions options;
    options.file = Path("in.wav");
    const std::string file = Path(std::string("report") + ending);
    (ending == std::string(".csv") ? options.exports.csv : options.exports.log) = file;
    host::MeasureStages stages;
    stages.afterLastBlock = [&] {
      PlantLinks(ending);
      return std::string();
    };
    ::testing::internal::CaptureStdout();  // a report, were the run to succeed
    EXPECT_EQ(host::Measure(instance.Unit(), options, stages),
              "cannot write " + file + ": " + host::kStagedFileReplaced);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Text(Path("victim.txt")), "precious data\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  }
}

}  // namespace
