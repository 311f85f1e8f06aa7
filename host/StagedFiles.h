#pragma once
// The files a run writes, made under names of their own beside the files they are for and moved
// over those only once the whole run has succeeded. A run that fails, wherever it fails, takes
// away only these: every path it was given stays as it found it, an earlier file with its
// contents and a free name free.
//
// A file is written only in the place of a regular file that could be written over, or of
// nothing: what stands at a path otherwise (a folder, a FIFO, a device, a write-protected file)
// is refused, never replaced or written through. A symbolic link is followed, and its target, not
// the link, takes the new file.
//
// A second end signal, which ends au-host where it stands (EndSignals), takes them away first.

#include "host/EndSignals.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Why a staged file cannot be written or placed: something other than a regular file (a link,
// which would be written through or put at the target) stands at its name.
constexpr const char* kStagedFileReplaced = "something else took the place of the file staged beside it";

// Why a run may not write a file at target: "cannot write TARGET: " and the reason, or an empty
// string when it may.
std::string RefusedTarget(const std::string& target);
// Whether two paths name one file (or would, once it is made): another name for the same folder,
// a symbolic link to it, or a second hard link. Two outputs of one run must not.
bool SameFile(const std::string& a, const std::string& b);

class StagedFiles
{
public:
  StagedFiles() = default;
  ~StagedFiles();  // removes the files never moved into place
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Sets temporary to a new empty file in the folder of the file target names, past a symbolic
  // link, to be written in that file's stead (iplug::CreateFileBeside: a short name of its own,
  // then ending, for a writer that wants its file to end so); for a file staged before, to the
  // same one. Returns an empty string, or what went wrong.
  std::string Stage(const std::string& target, std::string& temporary, const std::string& ending = "");
  // Fills the file staged for target (staged now if it was not) through write, which finds it open
  // and empty; returns an empty string, or "cannot write TARGET: " and why the system refused the
  // bytes (a full disk, a limit on the size of files). What write fails at on its own it tells its
  // caller itself.
  std::string Fill(const std::string& target, const std::function<void(FILE*)>& write);
  // Moves each file over its target, in the order they were staged; returns an empty string, or
  // what went wrong (the files moved before it stay in place). Only a regular file is moved: a
  // link at a staged name, seen without following it, fails the run.
  std::string Place();

private:
  struct File
  {
    std::string target;  // as given, for the messages
    std::string file;    // the file it names, which the temporary replaces
    std::string temporary;
    // The temporary, and the file a writer may make whole beside it before it takes the
    // temporary's place (the audio writer's, ".partial" after the temporary's name).
    ForcedEndRemoval removals[2];
  };
  std::vector<File> mFiles;
};

}  // namespace host
