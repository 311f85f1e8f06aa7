#pragma once
// The settings au-host saved with --state-out, for the suites that look at what a run left set.

#include <string>

namespace product_test {

// The settings text inside a state file's encoded chunk; empty when the file holds none.
std::string StateChunkText(const std::string& path);

}  // namespace product_test
