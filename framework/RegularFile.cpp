#include "framework/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace iplug {

namespace {

// To the end of the file, failing past the limit: the file may grow while it is read.
bool ReadToEnd(int descriptor, size_t limit, std::string& bytes)
{
  char chunk[65536];
  for (;;)
  {
    const ssize_t n = read(descriptor, chunk, sizeof chunk);
    if (n == 0)
      return true;
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 || size_t(n) > limit - bytes.size())
      return false;
    bytes.append(chunk, size_t(n));
  }
}

// A file made at path, which must be free: an existing name (a link among them) is refused with
// errno EEXIST. -1 when it cannot be made.
int CreateNewFile(const char* path)
{
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The folder a file lies in, or would.
std::string FolderOf(const std::string& file)
{
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? "." : folder.string();
}

// A file without a name in the folder of file, or -1 with errno; EOPNOTSUPP where the file system
// or the system makes none, or where it could not be named later: that goes through its entry in
// /proc, and not every system mounts /proc.
int CreateUnnamedFile(const std::string& file)
{
  if (access("/proc/self/fd", X_OK) != 0)
  {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int descriptor = open(FolderOf(file).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // A system that knows no such files opens the folder itself, which is refused for writing.
  if (descriptor < 0 && (errno == EISDIR || errno == EINVAL))
    errno = EOPNOTSUPP;
  return descriptor;
}

// Flushes a folder's list of names to the disk. Not every file system can (some refuse with
// EINVAL): the name stays as the rename or link left it, which is all that can be done there.
void SyncFolder(const std::string& folder)
{
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  fsync(descriptor);
  close(descriptor);
}

// Gives the file without a name its first one, at a free name that another program may take at
// any moment: nothing that stands there is replaced.
bool LinkUnnamedFile(int descriptor, const std::string& name)
{
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool ReadRegularFile(const char* path, size_t limit, std::string& bytes)
{
  bytes.clear();
  // Not blocking, so that opening a FIFO returns at once; its type then refuses it.
  const int descriptor = path && *path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (descriptor < 0)
    return false;
  struct stat info;
  bool whole = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) <= limit;
  if (whole)
  {
    try
    {
      bytes.reserve(size_t(info.st_size));
      whole = ReadToEnd(descriptor, limit, bytes);
    }
    catch (const std::bad_alloc&)
    {
      whole = false;
      errno = ENOMEM;
    }
  }
  const int error = errno;
  close(descriptor);
  if (!whole)
    std::string().swap(bytes);
  errno = error;
  return whole;
}

std::string NamedFile(const std::string& path)
{
  namespace fs = std::filesystem;
  // As many links as the system follows in one path before it gives up.
  constexpr int kMostLinks = 40;
  std::error_code error;
  fs::path named = fs::absolute(path, error);
  for (int links = 0; links < kMostLinks && fs::is_symlink(fs::symlink_status(named, error)); ++links)
  {
    const fs::path link = fs::read_symlink(named, error);
    if (error)
      break;
    named = named.parent_path() / link;  // an absolute link replaces the whole path
  }
  const fs::path resolved = fs::weakly_canonical(named, error);
  return (error ? named : resolved).string();
}

// A name in the folder of file, ".vantorelix-", six random letters and digits, then ending; made
// (by make, which fails with EEXIST for a name taken) anew while names another program took, by
// chance or to be in the way, are passed over. Empty, with errno, when none could be made.
std::string MakeNameBeside(const std::string& file, const std::string& ending,
                           const std::function<bool(const std::string&)>& make)
{
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // This many taken in a row means something else is wrong.
  constexpr int kAttempts = 100;
  std::random_device random;
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < kAttempts; ++attempt)
  {
    std::string name = ".vantorelix-";
    for (int i = 0; i < 6; ++i)
      name += kLetters[letter(random)];
    const std::string path = std::filesystem::path(file).replace_filename(name + ending).string();
    if (make(path))
      return path;
    if (errno != EEXIST)
      break;
  }
  return "";
}

int CreateFileBeside(const std::string& file, const std::string& ending, std::string& temporary)
{
  int descriptor = -1;
  temporary = MakeNameBeside(file, ending,
                             [&](const std::string& path) { return (descriptor = CreateNewFile(path.c_str())) >= 0; });
  return descriptor;
}

int CreateStagedFile(const std::string& file, std::string& staged, bool unnamed)
{
  staged.clear();
  if (unnamed)
    if (const int descriptor = CreateUnnamedFile(file); descriptor >= 0 || errno != EOPNOTSUPP)
      return descriptor;
  return CreateFileBeside(file, "", staged);
}

bool PutInPlace(int descriptor, const std::string& staged, const std::string& file, bool replace)
{
  // A file named before its bytes reach the disk may be found empty after a power loss, where the
  // file system does not keep the two in order.
  if (fsync(descriptor) != 0)
    return false;
  bool placed = false;
  if (staged.empty())
  {
    // A file that stands at the name is replaced through a name of the file's own beside it: a
    // link never replaces, a rename does, whole.
    placed = LinkUnnamedFile(descriptor, file);
    if (!placed && errno == EEXIST && replace)
    {
      const std::string beside = MakeNameBeside(
        file, "", [&](const std::string& path) { return LinkUnnamedFile(descriptor, path); });
      placed = !beside.empty() && std::rename(beside.c_str(), file.c_str()) == 0;
      if (!placed && !beside.empty())
      {
        const int error = errno;
        unlink(beside.c_str());
        errno = error;
      }
    }
  }
  else if (replace)
  {
    placed = std::rename(staged.c_str(), file.c_str()) == 0;
  }
  else
  {
    // A hard link publishes the file whole at once, and only at a free name; the staged name goes.
    placed = ::link(staged.c_str(), file.c_str()) == 0;
    if (placed)
      unlink(staged.c_str());
  }
  if (placed)
    SyncFolder(FolderOf(file));
  return placed;
}

FILE* OpenStream(int descriptor, const char* mode)
{
  const int own = descriptor >= 0 ? dup(descriptor) : -1;
  FILE* stream = own >= 0 ? fdopen(own, mode) : nullptr;
  if (!stream && own >= 0)
  {
    const int error = errno;
    close(own);
    errno = error;
  }
  return stream;
}

void TakeOwnerAndPermissions(int descriptor, const struct stat& existing)
{
  // The set-ID bits only with the owner: on a file of the writer's they would act for the writer.
  const bool owned = fchown(descriptor, existing.st_uid, existing.st_gid) == 0;
  fchmod(descriptor, existing.st_mode & (owned ? 07777 : 0777));
}

bool WriteWholeFile(const char* path, LinkAtPath link, const std::function<bool(FILE*)>& write)
{
  if (!path || !*path)
    return false;
  const std::string target = link == LinkAtPath::kFollow ? NamedFile(path) : path;
  // A chosen path that names no regular file (a FIFO, a device, a folder) is refused: a file
  // renamed over it would take away what the user pointed at.
  struct stat existing;
  const bool rewritten = link == LinkAtPath::kFollow && lstat(target.c_str(), &existing) == 0;
  if (rewritten && !S_ISREG(existing.st_mode))
    return false;
  // Nor is one its user may not write: the file put in its place would undo the protection.
  if (rewritten && access(target.c_str(), W_OK) != 0)
    return false;
  // A name to be kept that is taken already is refused before anything is written.
  const bool kept = link == LinkAtPath::kKeep;
  if (kept && lstat(target.c_str(), &existing) == 0)
  {
    errno = EEXIST;
    return false;
  }
  std::string staged;
  const int descriptor = CreateStagedFile(target, staged);
  FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (!file)
  {
    const int error = errno;
    if (descriptor >= 0)
      close(descriptor);
    if (!staged.empty())
      unlink(staged.c_str());
    errno = error;
    return false;
  }
  if (rewritten)
    TakeOwnerAndPermissions(descriptor, existing);
  bool written = write(file);
  written = std::fflush(file) == 0 && !std::ferror(file) && written;
  // Another program that made up the same name meanwhile keeps it, and the write fails with EEXIST.
  written = written && PutInPlace(descriptor, staged, target, !kept);
  const int error = errno;
  std::fclose(file);  // its bytes are on the disk by now, or not wanted
  if (!written && !staged.empty())
    unlink(staged.c_str());
  errno = error;
  return written;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();)
  {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace iplug
