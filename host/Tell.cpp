#include "host/Tell.h"

#include "platform/shared/TerminalText.h"

#include <cstdio>

namespace host {

void Tell(const std::string& text)
{
  std::fputs(("au-host: " + terminal::Escaped(text) + "\n").c_str(), stderr);
}

}  // namespace host
