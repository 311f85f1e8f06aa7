/*
 * Confirms that the plug-in's automatic export wrote its log and CSV table during a run. The
 * constructor snapshots the data folder's qualifying files, name to inode and change time, and
 * must run before the take. Check runs after it, takes a fresh snapshot and counts a kind as made
 * when any of its files is new or changed in identity. It then names the kinds that were not made.
 */
#include "host/AutomaticExport.h"

#include "framework/IPlugPaths.h"

#include <sys/stat.h>

#include <filesystem>

namespace host {
namespace {

// The two exports' names: "Vantorelix-KIND-YYYYmmdd-HHMMSS.EXT", or "...-HHMMSS-2.EXT" and on where
// an earlier export took the name.
struct ExportKind
{
  const char* prefix;
  const char* extension;
  const char* what;
};

constexpr ExportKind kKinds[] = {
  {"Vantorelix-Log-", ".log", "log"},
  {"Vantorelix-LMData-", ".csv", "CSV table"},
};

const ExportKind* KindOf(const std::string& name)
{
  for (const ExportKind& kind : kKinds)
    if (name.starts_with(kind.prefix) && name.ends_with(kind.extension))
      return &kind;
  return nullptr;
}

bool On(const HostedUnit& hosted, const char* name)
{
  const std::optional<ParameterDescription> parameter = hosted.Find(name);
  // A parameter the unit lacks counts as off; a present one is on at 0.5 or above.
  return parameter && hosted.Value(parameter->id) >= 0.5f;
}

}  // namespace

AutomaticExport::AutomaticExport()
{
  // The plug-in's data folder, as it finds it.
  WDL_String folder;
  iplug::AppSupportPath(folder);
  mFolder = std::string(folder.Get()) + "/Vantorelix";
  // Files that already exist here are not counted by Check, even if unchanged.
  mBefore = Exports();
}

std::map<std::string, AutomaticExport::Identity> AutomaticExport::Exports() const
{
  std::map<std::string, Identity> exports;
  std::error_code error;
  // A folder that is missing or cannot be read ends the loop with error set, giving an empty map,
  // so Check then reports both kinds missing.
  for (std::filesystem::directory_iterator it(mFolder, error), end; !error && it != end; it.increment(error))
  {
    const std::string name = it->path().filename().string();
    struct stat info;
    // Only a file with something in it is an export: one the plug-in could not finish it removes.
    if (KindOf(name) && stat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
      exports[name] = {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return exports;
}

std::string AutomaticExport::Check(const HostedUnit& hosted) const
{
  if (!On(hosted, "Sync") || !On(hosted, "AutoExportLogCSV"))
    return "";
  bool made[std::size(kKinds)] = {};
  // KindOf cannot be null here, since Exports keeps only names that have a kind.
  for (const auto& [name, identity] : Exports())
    if (const auto before = mBefore.find(name); before == mBefore.end() || !(before->second == identity))
      made[KindOf(name) - kKinds] = true;
  std::string missing;
  // With only the log made this builds "no CSV table"; with neither made it builds "no log and no
  // CSV table".
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (!made[i])
      missing += (missing.empty() ? "no " : " and no ") + std::string(kKinds[i].what);
  if (missing.empty())
    return "";
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(mFolder, error).type();
  // A folder that does not exist gets the same hint as a real folder; only something else at that
  // path gets "not a folder".
  const bool folder = type == std::filesystem::file_type::directory || type == std::filesystem::file_type::not_found;
  return "the plug-in's automatic export left " + missing + " in " + mFolder +
         (folder ? " (is the folder full or read-only, or are its names for this second all taken?)"
                 : " (it is not a folder)");
}

}  // namespace host
