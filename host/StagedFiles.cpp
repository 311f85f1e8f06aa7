#include "host/StagedFiles.h"

#include "host/SystemReason.h"

#include "framework/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

namespace fs = std::filesystem;

// A file written again keeps its owner and permissions: the staged file, which was made anew,
// takes them before it goes in its place.
void KeepOwnerAndPermissions(const std::string& file, int descriptor)
{
  struct stat existing;
  if (stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    iplug::TakeOwnerAndPermissions(descriptor, existing);
}

// Empties the file open at descriptor, to be written from its start.
bool Empty(int descriptor)
{
  return ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0;
}

// Empties the file open at descriptor and hands it to write through a stream of its own, which
// is closed after; whether the system took every byte, with errno saying why not.
bool Rewrite(int descriptor, const std::function<void(FILE*)>& write)
{
  if (!Empty(descriptor))
    return false;
  FILE* file = iplug::OpenStream(descriptor, "wb");
  if (!file)
    return false;
  // The C library buffers what is written and says nothing of a write the system refused until
  // the flush or the close: each is asked, and the first reason kept.
  errno = 0;
  write(file);
  bool failed = std::fflush(file) != 0 || std::ferror(file);
  int error = failed ? errno : 0;
  if (std::fclose(file) != 0 && !failed)
  {
    failed = true;
    error = errno;
  }
  errno = error;
  return !failed;
}

// Copies what the file at from holds, from where it stands, into the one at to; whether all of it
// went, with errno saying why not. The system copies it from file to file.
bool CopyBytes(int from, int to)
{
  for (;;)
  {
    const ssize_t sent = sendfile(to, from, nullptr, size_t(1) << 30);
    if (sent == 0)
      return true;
    if (sent < 0 && errno != EINTR)
      return false;
  }
}

// Whether the file can be opened for writing; it is opened without truncating, so nothing changes.
bool Writable(const std::string& file)
{
  const int descriptor = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  close(descriptor);
  return true;
}

// Why a file, named with its links followed, cannot be replaced by another put in its place, as
// the run puts its files at the end: it is a mount point of its own (a file bound into a
// container), or a folder that only owners may take files from (/tmp) holds it, someone else's.
// Empty where it can be.
std::string Irreplaceable(const std::string& file)
{
  struct statx status = {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_UID, &status) != 0)
    return "";
  if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return "it is a mount point, where no other file can be put in its place";
  struct stat folder = {};
  const uid_t user = geteuid();
  if (user != 0 && status.stx_uid != user && stat(fs::path(file).parent_path().c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != user)
    return "its folder lets only the file's owner put another file in its place";
  return "";
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b)
{
  std::error_code error;
  return iplug::NamedFile(a) == iplug::NamedFile(b) || fs::equivalent(a, b, error);
}

std::string RefusedTarget(const std::string& target)
{
  // A file could not take a folder's place at the end, after everything else was written; put in
  // the place of a FIFO or a device node, it would take away what others use there.
  std::error_code error;
  const fs::file_type type = fs::status(target, error).type();
  if (type == fs::file_type::directory)
    return "cannot write " + target + ": it is a folder";
  if (type == fs::file_type::none)  // nor could it be created there (a loop of links, a closed folder)
    return "cannot write " + target + ": " + SystemReason(FileStep::kCreate, error.value());
  if (type != fs::file_type::not_found && type != fs::file_type::regular)
    return "cannot write " + target + ": it is not a regular file";
  // A run replaces only what it could have written over: a file its user protected from writing,
  // or a program running, stays.
  if (type == fs::file_type::regular && !Writable(target))
    return "cannot write " + target + ": it cannot be opened for writing";
  // Nor one that could be written over but not replaced: the run would fail at its end, with the
  // files put in place before it replaced.
  if (type == fs::file_type::regular)
    if (std::string reason = Irreplaceable(iplug::NamedFile(target)); !reason.empty())
      return "cannot write " + target + ": " + reason;
  return "";
}

StagedFiles::~StagedFiles()
{
  for (File& file : mFiles)
    Drop(file);
}

void StagedFiles::Drop(File& file)
{
  close(file.descriptor);
  for (const std::string* name : {&file.name, &file.lent})
    if (!name->empty())
      unlink(name->c_str());
}

StagedFiles::File* StagedFiles::Find(const std::string& path)
{
  for (File& file : mFiles)
    if (file.file == path)
      return &file;
  return nullptr;
}

std::string StagedFiles::Stage(const std::string& target, int* descriptor)
{
  if (std::string problem = RefusedTarget(target); !problem.empty())
    return problem;
  const std::string path = iplug::NamedFile(target);
  File* file = Find(path);
  if (!file)
  {
    // Marked for removal as it is made: a second signal in between would leave a named one behind.
    const EndSignalsHeldOff held;
    std::string name;
    const int made = iplug::CreateStagedFile(path, name, !mNamed);
    if (made < 0)
      return "cannot write " + target + ": " + SystemReason(FileStep::kCreate, errno);
    mFiles.push_back({target, path, made, name, "", {ForcedEndRemoval(name), ForcedEndRemoval()}});
    file = &mFiles.back();
  }
  if (descriptor)
    *descriptor = file->descriptor;
  return "";
}

std::string StagedFiles::Fill(const std::string& target, const std::function<void(FILE*)>& write)
{
  int descriptor = -1;
  if (std::string problem = Stage(target, &descriptor); !problem.empty())
    return problem;
  return Rewrite(descriptor, write) ? "" : "cannot write " + target + ": " + SystemReason(FileStep::kWrite, errno);
}

std::string StagedFiles::Lend(const std::string& target, const std::string& ending, std::string& name)
{
  if (std::string problem = Stage(target); !problem.empty())
    return problem;
  File& file = *Find(iplug::NamedFile(target));
  if (file.lent.empty())
  {
    const EndSignalsHeldOff held;
    const int made = iplug::CreateFileBeside(file.file, ending, file.lent);
    if (made < 0)
      return "cannot write " + target + ": " + SystemReason(FileStep::kCreate, errno);
    close(made);
    file.removals[1] = ForcedEndRemoval(file.lent);
  }
  name = file.lent;
  return "";
}

std::string StagedFiles::TakeBack(const std::string& target)
{
  File* file = Find(iplug::NamedFile(target));
  return file ? TakeBack(*file) : "";
}

std::string StagedFiles::TakeBack(File& file)
{
  if (file.lent.empty())
    return "";
  // Opened as it was written, never through a link nor waited on, should something else stand at
  // its name by now.
  const int lent = open(file.lent.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (lent < 0 || fstat(lent, &info) != 0 || !S_ISREG(info.st_mode))
  {
    if (lent >= 0)
      close(lent);
    return "cannot write " + file.target + ": " + kStagedFileReplaced;
  }
  const bool copied = Empty(file.descriptor) && CopyBytes(lent, file.descriptor);
  const int error = errno;
  close(lent);
  unlink(file.lent.c_str());
  file.lent.clear();
  file.removals[1] = ForcedEndRemoval();
  return copied ? "" : "cannot write " + file.target + ": " + SystemReason(FileStep::kWrite, error);
}

std::string StagedFiles::Place()
{
  while (!mFiles.empty())
  {
    File& file = mFiles.front();
    if (std::string problem = TakeBack(file); !problem.empty())
      return problem;
    // Renamed, a link would stand at the target, where the user's file was.
    if (struct stat staged; !file.name.empty() && lstat(file.name.c_str(), &staged) == 0 && !S_ISREG(staged.st_mode))
      return "cannot write " + file.target + ": " + kStagedFileReplaced;
    KeepOwnerAndPermissions(file.file, file.descriptor);
    {
      // Placed whole or not at all: a signal waits until it is over.
      const EndSignalsHeldOff held;
      if (!iplug::PutInPlace(file.descriptor, file.name, file.file, true))
        return "cannot write " + file.target + ": cannot put it in place (" + std::strerror(errno) + ")";
    }
    file.name.clear();
    Drop(file);
    mFiles.erase(mFiles.begin());
  }
  return "";
}

}  // namespace host
