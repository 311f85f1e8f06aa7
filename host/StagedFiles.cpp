#include "host/StagedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace host {

StagedFiles::~StagedFiles()
{
  for (const File& file : mFiles)
    std::remove(file.temporary.c_str());
}

std::string StagedFiles::Stage(const std::string& target, std::string& temporary)
{
  for (const File& file : mFiles)
    if (file.target == target)
    {
      temporary = file.temporary;
      return "";
    }
  // A file could not take a folder's place at the end, after everything else was written.
  std::error_code error;
  if (std::filesystem::is_directory(target, error))
    return "cannot write " + target + ": it is a folder";
  const std::filesystem::path path(target);
  const std::string extension = path.extension().string();
  std::string pattern = std::filesystem::path(path).replace_filename(path.stem().string() + ".partial-XXXXXX" +
                                                                     extension);
  const int descriptor = mkstemps(pattern.data(), int(extension.size()));
  if (descriptor < 0)
    return "cannot write " + target + ": cannot create it";
  // The permissions a file made by name gets, which the target takes on with it.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  close(descriptor);
  mFiles.push_back({target, pattern});
  temporary = pattern;
  return "";
}

std::string StagedFiles::Place()
{
  while (!mFiles.empty())
  {
    const File& file = mFiles.front();
    if (std::rename(file.temporary.c_str(), file.target.c_str()) != 0)
      return "cannot write " + file.target + ": cannot put it in place";
    mFiles.erase(mFiles.begin());
  }
  return "";
}

}  // namespace host
