#include "host/Tell.h"

#include <cstdio>

namespace host {

void Tell(const std::string& text)
{
  std::string line = "au-host: ";
  for (const char c : text)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else if (c == '\t')
      line += "\\t";
    else if (byte < 0x20 || byte == 0x7f)
    {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    }
    else
      line += c;
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace host
