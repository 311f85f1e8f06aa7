#pragma once
// TinyXML condenses the white space of the text between tags (trims it and turns every run into
// one space) unless a process-wide switch is turned off, which any other code in the process may
// turn on again. Text written and read here comes back byte for byte whichever way the switch
// stands: text that condensing would change goes as CDATA, which the parser keeps as it is (but
// for a carriage return read from a file: see AppendPreservedText). Shared by the platform
// stand-in and the plug-in (both compile it in; it is no part of any platform interface).
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace xml {

// True when condensing would change the text: white space at either end, a run of it, or white
// space other than a single space.
inline bool CondensingChanges(std::string_view text)
{
  constexpr std::string_view kSpace = " \t\n\r";
  if (text.empty())
    return false;
  if (kSpace.find(text.front()) != kSpace.npos || kSpace.find(text.back()) != kSpace.npos)
    return true;
  for (size_t i = 0; i < text.size(); ++i)
    if (kSpace.find(text[i]) != kSpace.npos && (text[i] != ' ' || kSpace.find(text[i + 1]) != kSpace.npos))
      return true;
  return false;
}

// True when the text comes back unchanged as one plain text node whichever way the switch stands.
// The library writes tabs, line ends and the other control characters as character references,
// which condensing leaves alone, so only spaces can be changed: at either end or in a run. A node
// of nothing but white space is dropped when it is read.
inline bool PlainTextKeeps(std::string_view text)
{
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  return text.find_first_not_of(kSpace) != text.npos && text.front() != ' ' && text.back() != ' ' &&
         text.find("  ") == text.npos;
}

// Links the text to the element as text the parser gives back unchanged. A carriage return does
// not survive a CDATA section in a file: loading one turns its line ends into line feeds, sections
// included. A text with one goes as plain text where that keeps it (a character reference is not
// a line end); where it does not (white space alone, or spaces that condensing changes), its
// carriage returns come back as line feeds.
inline void AppendPreservedText(TiXmlElement& element, std::string_view text)
{
  if (!CondensingChanges(text) || (text.find('\r') != text.npos && PlainTextKeeps(text)))
  {
    element.LinkEndChild(new TiXmlText(std::string(text)));
    return;
  }
  // A CDATA section holds any text but its own end mark, so "]]>" is split between two sections.
  for (size_t from = 0;;)
  {
    const size_t mark = text.find("]]>", from);
    const size_t end = mark == text.npos ? text.size() : mark + 2;
    auto* section = new TiXmlText(std::string(text.substr(from, end - from)));
    section->SetCDATA(true);
    element.LinkEndChild(section);
    if (mark == text.npos)
      return;
    from = end;
  }
}

// The element's text: its text and CDATA children in order.
inline std::string PreservedTextOf(const TiXmlElement& element)
{
  std::string text;
  for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
    if (const TiXmlText* part = child->ToText())
      text += part->Value();
  return text;
}

}  // namespace xml
