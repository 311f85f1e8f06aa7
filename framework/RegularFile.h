#pragma once
// Whole files read from paths a user or another program may point anywhere: only a regular file
// is read, and only up to a size, so that a FIFO, a device or an endless file never blocks or
// fills memory.

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// The bytes of the regular file at path, when it holds at most limit bytes; false (and bytes
// cleared) for a missing or unreadable file, anything that is not a regular file, or a larger one,
// and when memory runs short for it (errno ENOMEM).
bool ReadRegularFile(const char* path, size_t limit, std::string& bytes);

// The file a path names: its symbolic links followed, the last one too even where its target does
// not exist yet (a shell's redirection creates it there), as an absolute path.
std::string NamedFile(const std::string& path);

// What a whole-file write does with a symbolic link at its path.
enum class LinkAtPath {
  kFollow,   // a path the user chose: the file the links lead to takes the bytes, and keeps its
             // owner and permissions; the links stay. Only a regular file, or a name free yet, is
             // written
  kReplace,  // a name of the program's own that each write takes anew: whatever lies there (a
             // link, a FIFO, a file left by hand) is replaced, never written through or waited on
  kKeep,     // a name the program makes up afresh for each file: the file takes it only while it is
             // free, and whatever lies there (an earlier file, a link, a FIFO) is kept, never
             // replaced, written through or waited on; the write then fails with errno EEXIST
};

// A new empty file in the folder of file, open for reading and writing, to be filled in file's
// stead and put over it (PutInPlace): its name (".vantorelix-", six random letters and digits, then
// ending) is short, whatever the length of file's, so that a file of any legal name can be staged.
// It is created exclusively and never followed, with the permissions a file made by name gets. -1,
// and temporary empty, when it cannot be made (errno says why); else temporary is its path.
int CreateFileBeside(const std::string& file, const std::string& ending, std::string& temporary);

// A new empty file in the folder of file, open for reading and writing, to be filled in file's
// stead and put in its place by PutInPlace. Where the system makes them, and unnamed is left true,
// it has no name until then, so that a program ended before (by kill -9, a crash, the
// out-of-memory killer) leaves nothing behind; else it is one of CreateFileBeside's, whose path
// staged then holds (staged is empty for one without a name). -1, with errno, when it cannot be
// made.
int CreateStagedFile(const std::string& file, std::string& staged, bool unnamed = true);

// Puts the file staged for file (CreateStagedFile) in its place, once its bytes are on the disk,
// and flushes the folder after, so that neither its bytes nor its name are lost to a power loss
// that follows. Where replace, it takes the place of what stands at file whole, or fails and
// leaves that as it was; else it takes only a free name, and a name taken fails with EEXIST. A
// staged name is gone once the file is in place. False, with errno, when it failed.
bool PutInPlace(int descriptor, const std::string& staged, const std::string& file, bool replace);

// A stream of its own on the file open at descriptor, in mode (as fdopen takes it), which leaves
// the descriptor open when it is closed; null, with errno, when none can be made.
FILE* OpenStream(int descriptor, const char* mode);

// Gives a file made to replace an existing one (described by existing) that file's owner and
// permissions, as far as the writer may: where the owner cannot be kept, the permissions are kept
// without the set-user-ID and set-group-ID bits.
void TakeOwnerAndPermissions(int descriptor, const struct stat& existing);

// Writes a file whole or not at all: the one path names, or the one its links lead to
// (NamedFile), as link says. write fills a file staged beside it (CreateStagedFile), which takes
// its place (kept, only while the name is free) only when write and the flush succeed and its
// bytes are on the disk (PutInPlace). Otherwise that file goes and whatever lay there stays as it
// was. Whether the file was written; errno says why not.
bool WriteWholeFile(const char* path, LinkAtPath link, const std::function<bool(FILE*)>& write);

// The lines of a text, each without its line feed and of any length; a text that ends in a line
// feed has no empty line after it.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace iplug
