// The files a run stages beside its outputs: each takes its place only once the run has
// succeeded, and nothing of them stays otherwise, staged without a name or, where the file system
// makes none, with one. Nothing but the regular file written there is written through or put in
// place, whatever has come to stand at a staged name.

#include "host/Measure.h"
#include "host/PluginBundle.h"
#include "host/StagedFiles.h"
#include "reports/AudioFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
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

  // Puts a link to victim.txt in the place of every file staged in the folder.
  void PlantLinks() const
  {
    for (const auto& entry : fs::directory_iterator(mFolder))
      if (entry.path().filename().string().rfind(".vantorelix-", 0) == 0)
      {
        fs::remove(entry.path());
        fs::create_symlink(Path("victim.txt"), entry.path());
      }
  }

  fs::path mFolder;
};

// The names in the folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Staged without a name or, where the file system makes none, with one: a file filled, one
// written through its descriptor and one lent to a writer by name each take their target's place,
// a free name or over an earlier file, and nothing else stays in the folder. A run that fails
// leaves the folder as it was.
TEST_F(StagedFilesTest, EitherWayEachFileTakesItsPlaceAndNothingElseStays)
{
  for (const auto names : {host::StagedFiles::Names::kWherePossible, host::StagedFiles::Names::kAlways})
  {
    SCOPED_TRACE(int(names));
    for (const char* name : {"filled.txt", "written.txt", "lent.csv"})
      fs::remove(Path(name));
    std::ofstream(Path("written.txt")) << "an earlier file\n";
    const std::vector<std::string> before = Names(mFolder);
    for (const bool succeeds : {false, true})
    {
      {
        host::StagedFiles staged(names);
        ASSERT_EQ(staged.Fill(Path("filled.txt"), [](FILE* file) { std::fputs("filled\n", file); }), "");
        int descriptor = -1;
        ASSERT_EQ(staged.Stage(Path("written.txt"), &descriptor), "");
        ASSERT_EQ(write(descriptor, "written\n", 8), 8);
        std::string lent;
        ASSERT_EQ(staged.Lend(Path("lent.csv"), ".csv", lent), "");
        EXPECT_EQ(fs::path(lent).parent_path(), mFolder);
        std::ofstream(lent) << "lent\n";
        if (succeeds)
        {
          EXPECT_EQ(staged.Place(), "");
        }
      }
      if (!succeeds)
      {
        EXPECT_EQ(Names(mFolder), before);
        EXPECT_EQ(Text(Path("written.txt")), "an earlier file\n");
      }
    }
    EXPECT_EQ(Text(Path("filled.txt")), "filled\n");
    EXPECT_EQ(Text(Path("written.txt")), "written\n");
    EXPECT_EQ(Text(Path("lent.csv")), "lent\n");
    std::vector<std::string> after = before;
    after.insert(after.end(), {"filled.txt", "lent.csv"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(mFolder), after);
  }
}

// A run ended where it stands (kill -9, a crash), which runs no destructor, leaves nothing of what
// it staged without a name, and a folder moved away during the run takes nothing of it along: the
// file is not placed there, nor anywhere else.
TEST_F(StagedFilesTest, AFileStagedWithoutANameGoesWithTheRun)
{
  const std::vector<std::string> before = Names(mFolder);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    host::StagedFiles staged;
    staged.Fill(Path("out.txt"), [](FILE* file) { std::fputs("never placed\n", file); });
    kill(getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(mFolder), before);

  const fs::path moved = mFolder.string() + "-moved";
  {
    host::StagedFiles staged;
    ASSERT_EQ(staged.Fill(Path("out.txt"), [](FILE* file) { std::fputs("never placed\n", file); }), "");
    fs::rename(mFolder, moved);
    EXPECT_EQ(staged.Place().rfind("cannot write " + Path("out.txt") + ": cannot put it in place", 0), 0u);
  }
  EXPECT_EQ(Names(moved), before);
  EXPECT_FALSE(fs::exists(mFolder));
  fs::rename(moved, mFolder);
}

// A link at a staged name is never renamed over the file it was staged for: the user's file would
// become a link to wherever it leads. The run fails, and both files keep their bytes.
TEST_F(StagedFilesTest, ALinkAtAStagedNameIsNeverPlaced)
{
  const std::string target = Path("report.csv");
  std::ofstream(target) << "an earlier run's table\n";
  {
    host::StagedFiles staged(host::StagedFiles::Names::kAlways);
    ASSERT_EQ(staged.Stage(target), "");
    PlantLinks();
    EXPECT_EQ(staged.Place(), "cannot write " + target + ": " + host::kStagedFileReplaced);
  }
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Text(target), "an earlier run's table\n");
  EXPECT_EQ(Text(Path("victim.txt")), "precious data\n");
}

// The plug-in writes the file its save dialog is given through the links at that path, as it
// does for a person: it is handed a name made anew for the click, never one that something else
// may have taken since it was staged, and what it wrote is placed only as the regular file staged.
// The link is put at the staged name as the render ends, just before the click.
TEST_F(StagedFilesTest, ALinkAtAnExportsStagedNameIsNeverWrittenThrough)
{
  AudioFileBuffer buffer;
  audioFileInit(&buffer);
  ASSERT_EQ(audioFileAllocate(&buffer, 24000, 1, 16, 48000, 0), AudioFileResult::kOk);
  for (uint32_t i = 0; i < buffer.frames; ++i)
    buffer.samples[i] = float(0.5 * std::sin(i * 0.1));
  ASSERT_EQ(audioFileWriteWav(&buffer, Path("in.wav").c_str()), AudioFileResult::kOk);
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
    host::StagedFiles staged(host::StagedFiles::Names::kAlways);
    host::MeasureStages stages;
    stages.files = &staged;
    stages.afterLastBlock = [&] {
      PlantLinks();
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
