/*
 * Prints prefixed, escaped lines to stderr, and quotes a person's text for a message, cutting a
 * long one back to a UTF-8 character's start.
 */
#include "host/Tell.h"

#include "platform/shared/TerminalText.h"

#include <cstdio>

namespace host {

void Tell(const std::string& text)
{
  std::fputs(("au-host: " + terminal::Escaped(text) + "\n").c_str(), stderr);
}

std::string Quoted(const std::string& text)
{
  constexpr size_t kShown = 60;
  // Up to 63 bytes are shown whole, since the cut would save no more than the "..." adds.
  if (text.size() <= kShown + 3)
    return "\"" + text + "\"";
  size_t cut = kShown;
  // Continuation bytes are 10xxxxxx; if a two-byte character starts at byte 59, cut moves from 60
  // to 59.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)  // inside a character
    --cut;
  return "\"" + text.substr(0, cut) + "...\"";
}

}  // namespace host
