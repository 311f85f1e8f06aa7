#pragma once
// The files a run writes, made beside the files they are for and put in their place only once the
// whole run has succeeded. Each is made without a name (iplug::CreateStagedFile), so that a run
// ended where it stands (kill -9, a crash, the out-of-memory killer) leaves nothing behind; only
// where the file system makes no such files does it have a hidden name of its own until then. A
// run that fails, wherever it fails, leaves every path it was given as it found it, an earlier
// file with its contents and a free name free.
//
// A file is written only in the place of a regular file that could be written over, or of
// nothing: what stands at a path otherwise (a folder, a FIFO, a device, a write-protected file)
// is refused, never replaced or written through. A symbolic link is followed, and its target, not
// the link, takes the new file.
//
// A second end signal, which ends au-host where it stands (EndSignals), takes the named ones away
// first.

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
  // Whether the files are made without a name where the file system can; tests stage them named,
  // as where it cannot.
  enum class Names { kWherePossible, kAlways };

  explicit StagedFiles(Names names = Names::kWherePossible) : mNamed(names == Names::kAlways) {}
  ~StagedFiles();  // drops the files never put in place
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Makes a new empty file in the folder of the file target names, past a symbolic link, to be
  // written in that file's stead; a file staged before is kept. Returns an empty string, or what
  // went wrong. Where descriptor is given, it is set to the file's, open for reading and writing,
  // which stays the StagedFiles'.
  std::string Stage(const std::string& target, int* descriptor = nullptr);
  // Fills the file staged for target (staged now if it was not) through write, which finds it open
  // and empty; returns an empty string, or "cannot write TARGET: " and why the system refused the
  // bytes (a full disk, a limit on the size of files). What write fails at on its own it tells its
  // caller itself.
  std::string Fill(const std::string& target, const std::function<void(FILE*)>& write);
  // For a writer that takes a path rather than a file (the plug-in's save dialog): a new empty file
  // beside target, named (a short hidden name of its own, then ending) and made exclusively, that
  // the writer may replace; the one lent before while it has not been taken back. Its bytes, once
  // written, become those of the file staged for target when the name is taken back, by TakeBack
  // or at the latest by Place. Returns an empty string, or what went wrong.
  std::string Lend(const std::string& target, const std::string& ending, std::string& name);
  // Moves the bytes of the file lent for target, if any, into the file staged for it, and takes the
  // name away. Returns an empty string, or what went wrong; a link or anything other than a regular
  // file at the name (which the writer would have written through) fails it.
  std::string TakeBack(const std::string& target);
  // Puts each file in place of its target, in the order they were staged, its bytes and then its
  // name flushed to the disk; returns an empty string, or what went wrong (the files placed before
  // it stay in place). A named one is placed only as a regular file: a link at its name, seen
  // without following it, fails the run.
  std::string Place();

private:
  struct File
  {
    std::string target;            // as given, for the messages
    std::string file;              // the file it names, which the staged file replaces
    int descriptor;                // the staged file
    std::string name;              // its name, where it has one
    std::string lent;              // the name lent to a writer, until it is taken back
    ForcedEndRemoval removals[2];  // of name and lent
  };
  File* Find(const std::string& file);
  std::string TakeBack(File& file);
  static void Drop(File& file);

  bool mNamed;
  std::vector<File> mFiles;
};

}  // namespace host
