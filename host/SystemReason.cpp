#include "host/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace host {

std::string SystemReason(FileStep step, int error)
{
  // A file to be made is never there: what is missing then is a folder on its way, which the
  // system's words say better.
  if (step == FileStep::kRead && error == ENOENT)
    return "it does not exist";
  const char* failed = step == FileStep::kRead     ? "reading it failed"
                       : step == FileStep::kCreate ? "creating it failed"
                                                   : "writing it failed";
  return error == 0 ? failed : std::string(failed) + " (" + std::strerror(error) + ")";
}

}  // namespace host
