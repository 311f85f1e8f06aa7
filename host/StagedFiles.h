#pragma once
// The files a run writes, made under names of their own beside the files they are for and moved
// over those only once the whole run has succeeded. A run that fails, wherever it fails, takes
// away only these: every path it was given stays as it found it, an earlier file with its
// contents and a free name free.

#include <string>
#include <vector>

namespace host {

class StagedFiles
{
public:
  StagedFiles() = default;
  ~StagedFiles();  // removes the files never moved into place
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Sets temporary to a new empty file in target's folder ("NAME.partial-XXXXXX.EXT", so that it
  // keeps target's extension), to be written in target's stead; for a target staged before, to
  // the same file. Returns an empty string, or what went wrong.
  std::string Stage(const std::string& target, std::string& temporary);
  // Moves each file over its target, in the order they were staged; returns an empty string, or
  // what went wrong (the files moved before it stay in place).
  std::string Place();

private:
  struct File
  {
    std::string target;
    std::string temporary;
  };
  std::vector<File> mFiles;
};

}  // namespace host
