#include "framework/IPlugPaths.h"
#include "framework/RegularFile.h"

#include "platform/CoreFoundation/CFBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes "new" whole to the path.
bool WriteNew(const fs::path& path, iplug::LinkAtPath link)
{
  return iplug::WriteWholeFile(path.c_str(), link, [](FILE* file) { return std::fputs("new", file) >= 0; });
}

// What the regular file at the path holds; "(none)" where none can be read.
std::string Contents(const fs::path& file)
{
  std::string bytes;
  return iplug::ReadRegularFile(file.c_str(), 100, bytes) ? bytes : "(none)";
}

// A home folder with a plug-in bundle and a shared resources folder, both holding the font.
class PathsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "vantorelix-home-XXXXXX").string();
    home = mkdtemp(pattern.data());
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");

    const fs::path contents = home / "Plugins" / "Vantorelix.component" / "Contents";
    fs::create_directories(contents / "Resources");
    std::ofstream(contents / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>com.vantorelix.test</string>"
         "<key>CFBundleExecutable</key><string>Vantorelix</string></dict></plist>\n";
    std::ofstream(contents / "Resources" / "Roboto-Regular.ttf") << "bundle font";
    fs::create_directories(home / "Music" / "Shared" / "Resources");
    std::ofstream(home / "Music" / "Shared" / "Resources" / "Roboto-Regular.ttf") << "shared font";
    std::ofstream(home / "Music" / "Shared" / "Resources" / "Other.ttf") << "shared only";

    const std::string bundlePath = (home / "Plugins" / "Vantorelix.component").string();
    CFStringRef text = CFStringCreateWithCString(nullptr, bundlePath.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true);
    bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(text);
    ASSERT_NE(bundle, nullptr);
  }
  void TearDown() override
  {
    CFRelease(bundle);
    fs::remove_all(home);
  }

  fs::path home;
  CFBundleRef bundle = nullptr;
};

TEST_F(PathsTest, ResourcesAreFoundInTheBundleFirst)
{
  WDL_String path;
  ASSERT_TRUE(iplug::LocateResource("Roboto-Regular.ttf", "ttf", path, "com.vantorelix.test", nullptr, "Shared"));
  EXPECT_EQ(fs::path(path.Get()), home / "Plugins/Vantorelix.component/Contents/Resources/Roboto-Regular.ttf");

  ASSERT_TRUE(iplug::LocateResource("fonts/Other.TTF", "ttf", path, "com.vantorelix.test", nullptr, "Shared"));
  EXPECT_EQ(fs::path(path.Get()), home / "Music/Shared/Resources/Other.ttf");

  const std::string absolute = (home / "Music/Shared/Resources/Other.ttf").string();
  EXPECT_TRUE(iplug::LocateResource(absolute.c_str(), "png", path, "com.vantorelix.test", nullptr, "Shared"));
  EXPECT_STREQ(path.Get(), absolute.c_str());

  EXPECT_FALSE(iplug::LocateResource("Roboto-Regular", "ttf", path, "com.vantorelix.test", nullptr, "Shared"));
  EXPECT_STREQ(path.Get(), "");
  EXPECT_FALSE(iplug::LocateResource("", "ttf", path, "com.vantorelix.test", nullptr, "Shared"));
  EXPECT_FALSE(iplug::FindBundleResource("Missing.ttf", "ttf", path, "com.vantorelix.test"));
  EXPECT_FALSE(iplug::FindBundleResource("Roboto-Regular.ttf", "ttf", path, "com.unknown"));
}

TEST_F(PathsTest, FoldersFollowTheHomeFolder)
{
  WDL_String path("unchanged");
  iplug::ExecutablePathForBundle(path, "com.unknown");
  EXPECT_STREQ(path.Get(), "unchanged");
  iplug::ExecutablePathForBundle(path, "com.vantorelix.test");
  EXPECT_EQ(fs::path(path.Get()), home / "Plugins/Vantorelix.component/Contents/MacOS/Vantorelix");
  iplug::BundleFolderPath(path, "com.vantorelix.test");
  EXPECT_EQ(std::string(path.Get()), (home / "Plugins").string() + "/");
  iplug::BundleResourcePath(path, "com.unknown");
  EXPECT_STREQ(path.Get(), "");

  iplug::AppSupportPath(path);
  EXPECT_EQ(fs::path(path.Get()), home / ".local/share");
  iplug::AppSupportSubPath(path, "Vantorelix");
  EXPECT_EQ(fs::path(path.Get()), home / ".local/share/Vantorelix");
  iplug::MusicPath(path);
  EXPECT_EQ(fs::path(path.Get()), home / "Music");
  iplug::AUPresetsPath(path, "Maker", "Vantorelix");
  EXPECT_EQ(std::string(path.Get()), (home / ".local/share").string() + "/Audio/Presets/Maker/Vantorelix/");
  EXPECT_FALSE(iplug::AppIsSandboxed());
}

// A new folder of the test's own in the temporary folder, its name beginning with the prefix.
fs::path MadeFolder(const std::string& prefix)
{
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data());
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Only a regular file is read, whole and up to the limit; a FIFO with no writer is refused at
// once instead of blocking.
TEST(RegularFile, ReadsOnlyRegularFilesUpToTheLimit)
{
  const fs::path folder = MadeFolder("vantorelix-file");
  std::ofstream(folder / "ten") << "0123456789";
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case
  {
    const char* name;
    size_t limit;
    bool read;
  };
  for (const Case& c : {Case{"ten", 10, true}, Case{"ten", 9, false}, Case{"fifo", 100, false}, Case{"", 100, false},
                        Case{"missing", 100, false}})
  {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over";
    EXPECT_EQ(iplug::ReadRegularFile((folder / c.name).c_str(), c.limit, bytes), c.read);
    EXPECT_EQ(bytes, c.read ? "0123456789" : "");
  }
  fs::remove_all(folder);
}

// A whole file at a name the program makes up replaces whatever lies there, never writing through
// it nor waiting on it: the file a link points at keeps its bytes, and a FIFO is not opened.
TEST(RegularFile, AWholeFileAtAMadeUpNameReplacesWhatLiesThere)
{
  const fs::path folder = MadeFolder("vantorelix-fresh");
  const fs::path kept = folder / "kept", path = folder / "made-up";
  const std::pair<const char*, std::function<void()>> cases[] = {
    {"nothing", [] {}},
    {"an old file", [&] { std::ofstream(path) << "old"; }},
    {"a link", [&] { fs::create_symlink(kept, path); }},
    {"a hard link", [&] { fs::create_hard_link(kept, path); }},
    {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const auto& [what, plant] : cases)
  {
    SCOPED_TRACE(what);
    std::ofstream(kept) << "keep";
    fs::remove(path);
    plant();
    ASSERT_TRUE(WriteNew(path, iplug::LinkAtPath::kReplace));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(fs::hard_link_count(path), 1u);
    EXPECT_EQ(Contents(kept), "keep");
  }
  fs::remove_all(folder);
}

// A whole file at a name the program makes up afresh takes the name only while it is free. What
// lies there already, or comes there while the file is written (another program that made up the
// same name), is kept as it was, never written through nor waited on, and the write fails with
// EEXIST; the file staged for it is gone.
TEST(RegularFile, AWholeFileAtAFreshNameKeepsWhatLiesThere)
{
  const fs::path folder = MadeFolder("vantorelix-keep");
  const fs::path kept = folder / "kept", path = folder / "made-up";
  const auto plantFile = [&] { std::ofstream(path) << "old"; };
  const auto plantLink = [&] { fs::create_symlink(kept, path); };
  const auto nothing = [] {};
  const struct
  {
    const char* what;
    std::function<void()> before, meanwhile;
  } cases[] = {
    {"an earlier file", plantFile, nothing},
    {"a link", plantLink, nothing},
    {"a link to nothing", [&] { fs::create_symlink(folder / "missing", path); }, nothing},
    {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, nothing},
    {"a file made while writing", nothing, plantFile},
    {"a link made while writing", nothing, plantLink},
  };
  // What lies at the path: its type, and where a link leads or what a file holds.
  const auto at = [&] {
    const fs::file_status status = fs::symlink_status(path);
    std::string bytes;
    if (fs::is_symlink(status))
      return "link to " + fs::read_symlink(path).string();
    if (fs::is_regular_file(status) && iplug::ReadRegularFile(path.c_str(), 100, bytes))
      return "file " + bytes;
    return std::to_string(int(status.type()));
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::ofstream(kept) << "keep";
    fs::remove(path);
    c.before();
    std::string planted = at();
    errno = 0;
    EXPECT_FALSE(iplug::WriteWholeFile(path.c_str(), iplug::LinkAtPath::kKeep, [&](FILE* file) {
      c.meanwhile();
      planted = at();
      return std::fputs("new", file) >= 0;
    }));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(at(), planted);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"kept", "made-up"}));
    EXPECT_EQ(Contents(kept), "keep");
  }

  fs::remove(path);
  EXPECT_TRUE(WriteNew(path, iplug::LinkAtPath::kKeep));
  EXPECT_EQ(at(), "file new");
  EXPECT_EQ(fs::hard_link_count(path), 1u);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"kept", "made-up"}));
  fs::remove_all(folder);
}

// A whole file is written where the links at a path the user chose lead: each link stays as it
// was and the file at the end of them, there yet or not, takes the new bytes. A link at a name the
// program makes up is replaced, and what it leads to keeps its bytes. A write that fails leaves
// every file as it was, and nothing else is left in either folder.
TEST(RegularFile, AWholeFileIsWrittenWhereTheLinksOfAChosenPathLead)
{
  const fs::path folder = MadeFolder("vantorelix-whole");
  const fs::path mine = folder / "mine", shared = folder / "shared", path = mine / "Loud.zvp";
  const fs::path target = shared / "Loud.zvp";
  using iplug::LinkAtPath;
  const struct
  {
    const char* what;
    LinkAtPath link;
    std::vector<std::pair<fs::path, fs::path>> links;  // each link and what it holds
    bool targetThere;
    bool throughLinks;  // whether target, rather than path, takes the bytes
  } cases[] = {
    {"no link", LinkAtPath::kFollow, {}, true, false},
    {"a link to a file elsewhere", LinkAtPath::kFollow, {{path, target}}, true, true},
    {"a relative link", LinkAtPath::kFollow, {{path, "../shared/Loud.zvp"}}, true, true},
    {"a link to a link", LinkAtPath::kFollow, {{path, mine / "Other.zvp"}, {mine / "Other.zvp", target}}, true, true},
    {"a link to a file not there yet", LinkAtPath::kFollow, {{path, target}}, false, true},
    {"a link at a made-up name", LinkAtPath::kReplace, {{path, target}}, true, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    fs::remove_all(mine);
    fs::remove_all(shared);
    fs::create_directories(mine);
    fs::create_directories(shared);
    for (const auto& [link, to] : c.links)
      fs::create_symlink(to, link);
    if (c.targetThere)
      std::ofstream(c.links.empty() ? path : target) << "old";
    const std::string before = Contents(path);
    const std::vector<std::string> mineBefore = Names(mine), sharedBefore = Names(shared);

    EXPECT_FALSE(iplug::WriteWholeFile(path.c_str(), c.link, [](FILE* file) {
      std::fputs("cut", file);
      return false;
    }));
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(Names(mine), mineBefore);
    EXPECT_EQ(Names(shared), sharedBefore);

    EXPECT_TRUE(WriteNew(path, c.link));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(fs::is_symlink(path), c.throughLinks);
    if (c.throughLinks)
    {
      for (const auto& [link, to] : c.links)
      {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(link, error), to) << link;
      }
    }
    else if (c.targetThere)
    {
      EXPECT_EQ(Contents(target), c.links.empty() ? "(none)" : "old");
    }
    EXPECT_EQ(Names(mine), c.throughLinks ? mineBefore : std::vector<std::string>{"Loud.zvp"});
    EXPECT_EQ(Names(shared), c.throughLinks ? std::vector<std::string>{"Loud.zvp"} : sharedBefore);
  }
  fs::remove_all(folder);
}

// A path the user chose that names something else than a regular file, or a file its user may not
// write, is refused and left as it is, and a file written again keeps its owner and the permissions
// its owner gave it.
TEST(RegularFile, AChosenPathIsWrittenOnlyAsARegularFileAndKeepsItsPermissions)
{
  const fs::path folder = MadeFolder("vantorelix-chosen");
  const fs::path path = folder / "report.csv";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(iplug::WriteWholeFile(path.c_str(), iplug::LinkAtPath::kFollow, [](FILE*) { return true; }));
  EXPECT_TRUE(fs::is_fifo(path));
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_FALSE(iplug::WriteWholeFile(path.c_str(), iplug::LinkAtPath::kFollow, [](FILE*) { return true; }));
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove(path);

  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write, fs::perms(0664)})
  {
    std::ofstream(path) << "old";
    fs::permissions(path, mode);
    EXPECT_TRUE(WriteNew(path, iplug::LinkAtPath::kFollow));
    EXPECT_EQ(fs::status(path).permissions(), mode);
    fs::remove(path);
  }
  // A file its user may not write stays as it is (the superuser may write any).
  if (geteuid() != 0)
  {
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_FALSE(WriteNew(path, iplug::LinkAtPath::kFollow));
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove(path);
  }
  if (geteuid() == 0)  // only the superuser writes another user's file
  {
    constexpr uid_t kNobody = 65534;
    std::ofstream(path) << "old";
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 04750), 0);
    EXPECT_TRUE(WriteNew(path, iplug::LinkAtPath::kFollow));
    struct stat written;
    ASSERT_EQ(stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, kNobody);
    EXPECT_EQ(written.st_gid, kNobody);
    EXPECT_EQ(written.st_mode & 07777, 04750u);
  }
  fs::remove_all(folder);
}

// A program ended while it writes a file whole (kill -9, a crash, the out-of-memory killer), which
// takes nothing away on its way out, leaves the earlier file as it was and nothing beside it: the
// file is staged without a name until it takes its place.
TEST(RegularFile, AWriteEndedWhereItStandsLeavesNothingBehind)
{
  const fs::path folder = MadeFolder("vantorelix-killed");
  const fs::path path = folder / "Loud.zvp";
  std::ofstream(path) << "old";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    iplug::WriteWholeFile(path.c_str(), iplug::LinkAtPath::kFollow, [](FILE* file) {
      std::fputs("new", file);
      std::fflush(file);
      kill(getpid(), SIGKILL);
      return true;
    });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"Loud.zvp"});
  EXPECT_EQ(Contents(path), "old");
  fs::remove_all(folder);
}

// Any legal name can be written whole, up to the longest a folder takes: the file staged beside it
// has a short name of its own, and is gone once the write is over, whether it succeeded or not.
TEST(RegularFile, AWholeFileMayHaveTheLongestLegalName)
{
  const fs::path folder = MadeFolder("vantorelix-long");
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  for (const long length : {5L, longest - 4, longest})
  {
    SCOPED_TRACE(length);
    const fs::path path = folder / (std::string(size_t(length) - 4, 'n') + ".zvp");
    EXPECT_FALSE(iplug::WriteWholeFile(path.c_str(), iplug::LinkAtPath::kFollow, [](FILE*) { return false; }));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(WriteNew(path, iplug::LinkAtPath::kFollow));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove(path);
  }
  fs::remove_all(folder);
}
