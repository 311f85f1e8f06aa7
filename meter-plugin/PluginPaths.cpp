#include "meter-plugin/PluginPaths.h"

#include "au-adapter/IPlugAU.h"
#include "framework/IPlugPaths.h"
#include "framework/RegularFile.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// The folders on the way to `path` that are missing (a fresh home has no data folder yet) are
// made as any program makes its own: for the owner only, under the process's creation mask. Made
// open to everyone, they would let any local user plant files in the user's home.
void MakeParentsIfMissing(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0)
    return;
  const std::string parent = path.substr(0, slash);
  struct stat info;
  if (stat(parent.c_str(), &info) == 0)
    return;
  MakeParentsIfMissing(parent);
  mkdir(parent.c_str(), 0700);
}

// The product's own folders are made under the process's creation mask, which is left alone: it
// belongs to the whole process, and cleared even for a moment it would open the files the host's
// other threads create meanwhile to everyone. Open to everyone, the folders would let any local
// user plant a default preset or settings file that every instance then loads, or delete the
// user's presets.
void MakeDataFolderIfMissing(const std::string& path)
{
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) == 0)
    return;
  MakeParentsIfMissing(path);
  mkdir(path.c_str(), 0777);
}

// The integer a text begins with, after blanks and with an optional sign, as "%d" reads it; none
// when there is no digit or the number does not fit an int.
std::optional<int> LeadingInteger(std::string_view text)
{
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-')
    ++at;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc())
    return std::nullopt;
  return value;
}

}  // namespace

void IMPlugPaths::CreateDataFolder()
{
  iplug::AppSupportPath(mDataFolder);
  mDataFolder.Append("/Vantorelix");
  MakeDataFolderIfMissing(mDataFolder.Get());
  mAUFolder.Set(mDataFolder.Get());
  mAUFolder.Append("/AU");
  MakeDataFolderIfMissing(mAUFolder.Get());
}

int IMPlugPaths::ReadIniInt(const char* /*section*/, const char* key, int defaultValue) const
{
  WDL_String path(mDataFolder.Get());
  path.Append("/plugin.ini");
  std::string text;
  if (!iplug::ReadRegularFile(path.Get(), kMaxIniFile, text))
    return defaultValue;
  const std::string prefix = std::string(key) + "=";
  int result = defaultValue;
  for (const std::string_view line : iplug::SplitLines(text))
    if (line.starts_with(prefix))
      if (const std::optional<int> value = LeadingInteger(line.substr(prefix.size())))
        result = *value;
  return result;
}

void IExtPDCHandler::NotifyLatency(iplug::IPlugAU& plug, int latency) const
{
  if (plug.GetHost() != iplug::kHostUninit)
    plug.StoreLatency(latency);
}
