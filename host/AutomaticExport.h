#pragma once
// The log and CSV table that the plug-in exports into its data folder by itself when a take ends,
// with "Sync" and "AutoExportLogCSV" on, each under a name no earlier file holds. It says nothing
// when it cannot write them (a folder full or read-only, every name of the second taken), so
// au-host looks for them there after the run.

#include "host/HostedUnit.h"

#include <sys/types.h>

#include <map>
#include <string>

namespace host {

class AutomaticExport
{
public:
  // Notes the exports the data folder holds before the run.
  AutomaticExport();

  // After the take has ended: an empty string, or which of the two files did not appear, whole
  // and new, in the data folder. A plug-in without both settings on exports nothing, and is not
  // looked at. The files say nothing of who wrote them: one that another instance or run of the
  // plug-in exports into the same folder meanwhile counts as this run's.
  std::string Check(const HostedUnit& hosted) const;

private:
  // A file by its inode and its last change. An export takes only a free name, whose counter
  // sets it apart from an earlier one of the same second; but a name freed during the run (its
  // file removed) may be taken again, by a file that differs in one of them.
  struct Identity
  {
    ino_t inode = 0;
    long long changedNs = 0;
    bool operator==(const Identity&) const = default;
  };
  std::map<std::string, Identity> Exports() const;

  std::string mFolder;
  std::map<std::string, Identity> mBefore;
};

}  // namespace host
