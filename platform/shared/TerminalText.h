#pragma once
// Text bound for a terminal line, shared by the platform stand-in and au-host (both compile it in;
// it is no part of any platform interface). A name a message quotes (a file's, a parameter's) may
// hold anything: a line break would split the message, and a control character or a byte that a
// terminal takes for one would reach it as a command.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/shared/Utf8.h"

namespace terminal {

// The text with every control character (C0, DEL, and the C1 range U+0080 to U+009F) and every
// byte that is not part of well-formed UTF-8 written as an escape: "\n", "\r", "\t", or "\x" and
// the byte in hexadecimal for each of its bytes. Everything else stays as it is.
inline std::string Escaped(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  const auto escapeBytes = [&](size_t at, size_t n) {
    for (size_t k = at; k < at + n; ++k)
    {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[k])));
      out += escaped;
    }
  };
  for (size_t at = 0; at < text.size();)
  {
    uint32_t codePoint = 0;
    const size_t n = utf8::DecodeAt(text, at, codePoint);
    if (n == 0)
      escapeBytes(at, 1);
    else if (codePoint == '\n')
      out += "\\n";
    else if (codePoint == '\r')
      out += "\\r";
    else if (codePoint == '\t')
      out += "\\t";
    else if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f))
      escapeBytes(at, n);
    else
      out.append(text.substr(at, n));
    at += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace terminal
