#include "framework/RegularFile.h"
#include "meter-plugin/StateChunk.h"
#include "meter-plugin/Vantorelix.h"

#include <charconv>
#include <cstdio>

using iplug::kPresetRecall;

// The whole file is checked before anything is applied: a refused file changes nothing. A taken
// one sets the keyed parameters to their defaults before its own values, so a preset that leaves
// one out does not inherit the previous value.
bool Vantorelix::LoadPresetFile(const char* path, WDL_String* presetName, bool isDefault, bool validateOnly,
                                bool readData, WDL_String* dataText)
{
  WDL_String name;
  const bool read = VisitPresetFile(*this, path, &name, readData ? dataText : nullptr, [&](int idx, double value) {
    if (!validateOnly)
      GetParam(idx)->Set(value);
  });
  if (!read)
    return false;
  if (presetName)
    presetName->Set(name.Get());
  if (validateOnly)
    return true;
  StoreStateInCurrentPreset(name.Get());
  if (isDefault)
    return true;
  if (!LoadPresetSlot(GetCurrentPresetIdx()))
    ParametersReset(kPresetRecall);
  StoreStateInCurrentPreset(name.Get());
  NotifyHostPresetChanged();
  return true;
}

bool Vantorelix::LoadDefaultPreset(const char* auFolder)
{
  return LoadPresetFile(DefaultPresetPath(auFolder).Get(), nullptr, true, false, false, nullptr);
}

bool Vantorelix::DumpPresetsAsSource(const PresetParamKey* keys, const char* dataFolder) const
{
  // The name is the plug-in's own, not one a user chose: whatever lies at it (a link another user
  // planted in a data folder left open to everyone, as earlier builds made it) is replaced, never
  // written through, and a dump that cannot be written whole leaves nothing.
  return iplug::WriteWholeFile(PresetSourcePath(dataFolder).Get(), iplug::LinkAtPath::kReplace, [&](FILE* file) {
    WritePresetSource(file, keys);
    return true;
  });
}

WDL_String Vantorelix::PresetSourcePath(const char* dataFolder)
{
  WDL_String path(dataFolder);
  path.Append("/preset.txt");
  return path;
}

void Vantorelix::WritePresetSource(FILE* file, const PresetParamKey* keys) const
{
  int count = 0;
  while (keys && keys[count].keyName)
    ++count;
  std::fprintf(file, "%s\n", "mmax_presets++;");
  std::fprintf(file, "%s\n", "MakePresetFromNamedParams(\"xxx\",");
  std::fprintf(file, count ? "\t\t\t\t\t\t\t%d,\n" : "\t\t\t\t\t\t\t%d\n", count);
  for (int i = 0; i < count; ++i)
  {
    const double value = GetParam(keys[i].paramIdx)->Value();
    char text[400];
    if (keys[i].kind == PresetParamKey::kInteger)
      *std::to_chars(text, text + sizeof(text) - 1, static_cast<int>(value)).ptr = 0;
    else  // one decimal, in the "C" locale whatever the process locale
      *std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, 1).ptr = 0;
    std::fprintf(file, "\t\t\t\t\t\t\t%s,\t\t\t\t%s%s", keys[i].keyName, text, i + 1 < count ? ",\n" : "\n");
  }
  std::fprintf(file, "\t\t\t\t\t\t\t%s\n", ");");
}
