// libFuzzer target: a person using the plug-in's editor, opened the way a host opens it (the
// bundle loaded, the view from the Cocoa view factory, in a window of the platform layer), while
// the host renders audio and pokes the instance. The input is a script of actions, one byte
// choosing each and the bytes after it giving its details: presses, drags, releases, moves, the
// wheel, double and right clicks (mostly on controls), keys, the pointer leaving, resizes by the
// corner and by the host, screen scale and appearance changes, clock ticks, audio blocks, host
// parameter changes, presets and saved states, resets and format changes, file drops, text on
// the clipboard, a second view of the instance, and the editor closed and opened again. Whatever
// the editor asks the person (alerts, file panels, colours, menus, typed text) is answered from
// the same script, and while a modal dialog waits the run loop's timers may fire. Frames are
// drawn only as the script's ticks move the clock, within a budget, so that runs stay quick.
// Each run ends by checking that every parameter is within its range and the state round-trips.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/editor_events/PathDigest.h"
#include "tests/fuzz/editor_events/Script.h"
#include "tests/fuzz/editor_events/ScriptedPerson.h"
#include "tests/fuzz/editor_events/Seeds.h"
#include "tests/fuzz/editor_events/Session.h"
#include "tests/fuzz/editor_events/SharedInstance.h"

#include "platform/AppKit/NSWorkspace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace editor_events;

namespace {

const char* const kPathsFile = std::getenv("VANTORELIX_FUZZ_PATHS");

// A folder of files the person may pick: one of bytes that are no format at all and one empty.
std::string FreshFolder()
{
  const std::string folder = fuzz::ScratchPath("person");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // What the plug-in keeps between sessions goes too, so that each run starts the same.
  std::filesystem::remove_all(fuzz::ScratchPath(".local"), ignored);
  std::filesystem::create_directories(folder);
  const char garbage[] = "<?xml version=\"1.0\"?>\n<Vantorelix>\xff\x00\x01 not a preset";
  fuzz::Require(fuzz::WriteFile(folder + "/garbage", garbage, sizeof garbage) &&
                fuzz::WriteFile(folder + "/empty", "", 0));
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::UsePrivateHome();
  // The editor checks for updates: the check must fail at once on a closed local port.
  fuzz::Require(setenv("VANTORELIX_UPDATE_SERVER", "http://127.0.0.1:9", 1) == 0);
  // The plug-in menu's links and the data folder would start the desktop's browser, run after run.
  platform::SetOpener([](const std::string&) { return true; });
  fuzz::Require(SaveState(host::HostedUnit(Unit()), fuzz::ScratchPath(kDefaultState)).empty());
  FirstOutputs();
  KeepResourcesLoaded();
  if (!fuzz::SeedFolder().empty())
    WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string folder = FreshFolder();
  Script script(data, size);
  ScriptedPerson person(script, folder);
  PathDigest path;
  Session(script, person, folder).Play(kPathsFile ? &path : nullptr);
  if (kPathsFile)
  {
    PathDigest input;
    input.Add(data, size);
    FILE* file = std::fopen(kPathsFile, "a");
    fuzz::Require(file &&
                  std::fprintf(file, "%016llx %016llx\n", static_cast<unsigned long long>(input.Value()),
                               static_cast<unsigned long long>(path.Value())) > 0 &&
                  std::fclose(file) == 0);
  }
  return 0;
}
