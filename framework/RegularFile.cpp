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
// errno EEXIST. Null when it cannot be made.
FILE* CreateNewFile(const char* path)
{
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return nullptr;
  FILE* file = fdopen(descriptor, "wb");
  if (!file)
  {
    close(descriptor);
    unlink(path);
  }
  return file;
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

FILE* CreateFileBeside(const std::string& file, const std::string& ending, std::string& temporary)
{
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Names another program took, by chance or to be in the way, are passed over; this many taken in
  // a row means something else is wrong.
  constexpr int kAttempts = 100;
  std::random_device random;
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < kAttempts; ++attempt)
  {
    std::string name = ".vantorelix-";
    for (int i = 0; i < 6; ++i)
      name += kLetters[letter(random)];
    temporary = std::filesystem::path(file).replace_filename(name + ending).string();
    if (FILE* made = CreateNewFile(temporary.c_str()))
      return made;
    if (errno != EEXIST)
      break;
  }
  temporary.clear();
  return nullptr;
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
  // A name to be kept that is taken already is refused before anything is written.
  const bool kept = link == LinkAtPath::kKeep;
  if (kept && lstat(target.c_str(), &existing) == 0)
  {
    errno = EEXIST;
    return false;
  }
  std::string partial;
  FILE* file = CreateFileBeside(target, "", partial);
  if (!file)
    return false;
  if (rewritten)
    TakeOwnerAndPermissions(fileno(file), existing);
  bool written = write(file);
  written = std::fflush(file) == 0 && !std::ferror(file) && written;
  written = std::fclose(file) == 0 && written;
  // A hard link publishes the file whole at once, and only at a free name: one taken meanwhile
  // (another program that made up the same name) is refused, not replaced, with EEXIST. The file
  // then stands under both names, and the staged one goes.
  if (written)
    written = kept ? ::link(partial.c_str(), target.c_str()) == 0 : std::rename(partial.c_str(), target.c_str()) == 0;
  if (!written || kept)
  {
    const int error = errno;
    std::remove(partial.c_str());
    errno = error;
  }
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
