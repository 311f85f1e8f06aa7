#pragma once
// The instance every run uses, and the second whose editor keeps the shared resources loaded.

#include "host/HostedUnit.h"

#include <string>
#include <utility>
#include <vector>

namespace editor_events {

// The instance every run uses: made once, because making one costs more than most runs. Each run
// puts it back into the state it had when it was made (saved in kDefaultState), so that what a
// run finds depends on its own input.
AudioUnit Unit();

constexpr const char* kDefaultState = "default-state";

// The output parameters of the instance as it was made, which the state does not hold.
const std::vector<std::pair<AudioUnitParameterID, float>>& FirstOutputs();

// The editor of a second instance stays open for the whole process, as another track's would in a
// host: the fonts, pictures and vector images that editors share are then read from their files
// once, not again by every run that opens its editor.
void KeepResourcesLoaded();

// Saves the plug-in's state at the path, as au-host's --state-out does; "" or what went wrong.
std::string SaveState(const host::HostedUnit& hosted, const std::string& path);

}  // namespace editor_events
