#pragma once
// Why the system would not let a file be read or written, worded as every au-host message words
// it after "cannot read FILE: " or "cannot write FILE: ".

#include <string>

namespace host {

// What was being done to the file when the system refused.
enum class FileStep {
  kRead,    // opening it to read, or reading it
  kCreate,  // making it, or a file beside it to stand in its stead
  kWrite,   // writing its bytes
};

// "it does not exist" for a file to read that is not there; otherwise the step that failed with
// the system's own words for error (an errno), e.g. "creating it failed (Permission denied)", or
// the step alone where the system gave no reason (error 0).
std::string SystemReason(FileStep step, int error);

}  // namespace host
