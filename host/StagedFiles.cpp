#include "host/StagedFiles.h"

#include "host/SystemReason.h"

#include "framework/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

namespace fs = std::filesystem;

// A file written again keeps its owner and permissions: the staged file, which the writers made
// anew, takes them before it goes in its place. It is opened as it was made, never through a link
// nor waited on, should something else stand at its name by now.
void KeepOwnerAndPermissions(const std::string& file, const std::string& temporary)
{
  struct stat existing;
  if (stat(file.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
    return;
  const int descriptor = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return;
  struct stat staged;
  if (fstat(descriptor, &staged) == 0 && S_ISREG(staged.st_mode))
    iplug::TakeOwnerAndPermissions(descriptor, existing);
  close(descriptor);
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
  return "";
}

StagedFiles::~StagedFiles()
{
  for (const File& file : mFiles)
    std::remove(file.temporary.c_str());
}

std::string StagedFiles::Stage(const std::string& target, std::string& temporary, const std::string& ending)
{
  if (std::string problem = RefusedTarget(target); !problem.empty())
    return problem;
  const std::string path = iplug::NamedFile(target);
  for (const File& file : mFiles)
    if (file.file == path)
    {
      temporary = file.temporary;
      return "";
    }
  // Marked for removal as it is made: a second signal in between would leave it behind.
  const EndSignalsHeldOff held;
  std::string made;
  FILE* file = iplug::CreateFileBeside(path, ending, made);
  if (!file)
    return "cannot write " + target + ": " + SystemReason(FileStep::kCreate, errno);
  std::fclose(file);
  mFiles.push_back({target, path, made, {ForcedEndRemoval(made), ForcedEndRemoval(made + ".partial")}});
  temporary = made;
  return "";
}

std::string StagedFiles::Fill(const std::string& target, const std::function<void(FILE*)>& write)
{
  std::string temporary;
  if (std::string problem = Stage(target, temporary); !problem.empty())
    return problem;
  // Opened as it was made, never through a link, should something else stand at its name by now.
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (!file)
  {
    const int error = errno;
    if (descriptor >= 0)
      close(descriptor);
    return "cannot write " + target + ": " + SystemReason(FileStep::kWrite, error);
  }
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
  if (!failed)
    return "";
  return "cannot write " + target + ": " + SystemReason(FileStep::kWrite, error);
}

std::string StagedFiles::Place()
{
  while (!mFiles.empty())
  {
    const File& file = mFiles.front();
    // Renamed, a link would stand at the target, where the user's file was.
    if (struct stat staged; lstat(file.temporary.c_str(), &staged) == 0 && !S_ISREG(staged.st_mode))
      return "cannot write " + file.target + ": " + kStagedFileReplaced;
    KeepOwnerAndPermissions(file.file, file.temporary);
    if (std::rename(file.temporary.c_str(), file.file.c_str()) != 0)
      return "cannot write " + file.target + ": cannot put it in place (" + std::strerror(errno) + ")";
    mFiles.erase(mFiles.begin());
  }
  return "";
}

}  // namespace host
