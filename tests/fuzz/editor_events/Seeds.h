#pragma once

namespace editor_events {

// Writes the seeds, each a script of actions and their bytes, into the seed folder.
void WriteSeeds();

}  // namespace editor_events
