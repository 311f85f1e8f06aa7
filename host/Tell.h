#pragma once
// What au-host tells the person at the terminal: one line on stderr, beginning "au-host: ".

#include <string>

namespace host {

// Prints "au-host: ", the text and the line's end. A control character in the text, which only a
// name given to au-host brings (a file's, a parameter's), is printed escaped ("\n", "\x1b"), as is
// a byte that is not well-formed UTF-8, so that no name breaks the line or reaches the terminal as
// a command to it.
void Tell(const std::string& text);

// A text the person gave, in double quotes for a message: one longer than a line could show is cut
// short after its first 60 bytes (on a character's boundary) and marked so, with "...".
std::string Quoted(const std::string& text);

}  // namespace host
