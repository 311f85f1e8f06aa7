/*
 * Implements strings. Each String holds its text as bytes in a std::string, and the C calls read
 * it through TextOf or As<String>, so a null or non-string reference reads as empty or makes the
 * call fail. Strings made at runtime come from MakeString, while ConstantString interns one
 * immortal object per text. Encoding checks, UTF-16 lengths and the printf-style formatter, with
 * its %@ conversion for objects, are helpers local to this file.
 */
#include "platform/CoreFoundation/CFObjects.h"
#include "platform/shared/Utf8.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {

bool String::Equals(const CFObject& other) const
{
  // Equal only when the bytes match; no Unicode normalization is done, so composed and decomposed
  // accents differ.
  return mText == static_cast<const String&>(other).mText;
}

CFHashCode String::Hash() const
{
  return std::hash<std::string>{}(mText);
}

std::string String::Description() const
{
  return mText;
}

// An empty view for null or for a reference that is not a string, so callers need no check.
std::string_view TextOf(CFStringRef string)
{
  const String* object = As<String>(string);
  return object ? std::string_view(object->Text()) : std::string_view();
}

CFStringRef MakeString(std::string text)
{
  return NullWhenShortOfMemory([&] { return reinterpret_cast<CFStringRef>(new String(std::move(text))); });
}

CFStringRef ConstantString(const char* text)
{
  static std::mutex mutex;
  // std::less<> lets find take a string_view without building a std::string for each lookup.
  static auto* interned = new std::map<std::string, String*, std::less<>>;  // kept to the very end
  // The lock makes two threads asking for the same new text get one object, not two.
  std::lock_guard<std::mutex> lock(mutex);
  auto found = interned->find(std::string_view(text));
  if (found == interned->end())
  {
    auto* string = new String(text);
    // Immortal, so callers may retain and release it freely and it is never freed.
    string->MakeImmortal();
    found = interned->emplace(text, string).first;
  }
  return reinterpret_cast<CFStringRef>(found->second);
}

namespace {

// Number of UTF-16 code units of valid UTF-8 text, or -1 when the text is not valid UTF-8.
CFIndex Utf16Length(std::string_view text)
{
  CFIndex units = 0;
  uint32_t codePoint = 0;
  for (size_t i = 0, length = 0; i < text.size(); i += length)
  {
    // DecodeAt gives the byte length of the sequence at i, or 0 when it is not valid UTF-8.
    if ((length = utf8::DecodeAt(text, i, codePoint)) == 0)
      return -1;
    // A code point past the basic plane takes a surrogate pair. For example, "é" followed by an
    // emoji counts 1 + 2 = 3 units.
    units += codePoint >= 0x10000 ? 2 : 1;
  }
  return units;
}

bool IsAscii(std::string_view text)
{
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

bool ValidIn(std::string_view text, CFStringEncoding encoding)
{
  switch (encoding)
  {
    case kCFStringEncodingUTF8: return Utf16Length(text) >= 0;
    case kCFStringEncodingASCII:
    // Both accept only 7-bit text, where they agree with UTF-8; any other encoding is refused, so
    // create and get calls given one fail.
    case kCFStringEncodingMacRoman: return IsAscii(text);
    default: return false;
  }
}

// Appends one printf conversion (directive holds e.g. "%-8.3lf") taking its argument from args.
void AppendConversion(std::string& out, const std::string& directive, va_list& args)
{
  char buffer[512];
  const char conversion = directive.back();
  // isLong is also true for "ll", which is why isLongLong is tested first below.
  const bool isLong = directive.find('l') != std::string::npos;
  const bool isLongLong = directive.find("ll") != std::string::npos;
  const bool isSize = directive.find('z') != std::string::npos;
  int written = 0;
  switch (conversion)
  {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      // The length modifier picks the type va_arg reads, and that type has to match what the
      // caller passed.
      if (isLongLong)
        written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, long long));
      else if (isLong)
        written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, long));
      else if (isSize)
        written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, size_t));
      else
        written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, int));
      break;
    // A char argument arrives promoted to int.
    case 'c': written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, int)); break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    // A float argument arrives promoted to double.
    case 'G': written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, double)); break;
    case 'p': written = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(args, void*)); break;
    case 's':
    {
      const char* text = va_arg(args, const char*);
      // %s is measured first and then written into a string of exactly that size, so long text
      // does not depend on buffer. A null pointer prints as (null).
      const int size = std::snprintf(nullptr, 0, directive.c_str(), text ? text : "(null)");
      std::string formatted(static_cast<size_t>(size > 0 ? size : 0), '\0');
      std::snprintf(formatted.data(), formatted.size() + 1, directive.c_str(), text ? text : "(null)");
      out += formatted;
      return;
    }
    default: out += directive; return;  // unknown conversions are kept as written
  }
  if (written > 0)
    out.append(buffer, std::min<size_t>(static_cast<size_t>(written), sizeof buffer - 1));
}

std::string Format(std::string_view format, va_list& args)
{
  std::string out;
  for (size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] != '%')
    {
      out += format[i];
      continue;
    }
    size_t end = i + 1;
    // Flag, width, precision and length characters are skipped to reach the conversion character;
    // in "%-8.3lf", end stops at the f.
    while (end < format.size() && std::strchr("-+ #0123456789.hlzLjt", format[end]))
      ++end;
    // A % with no conversion character after it ends the output there.
    if (end >= format.size())
      break;
    const char conversion = format[end];
    if (conversion == '%')
    {
      out += '%';
    }
    else if (conversion == '@')
    {
      // %@ takes an object and inserts its description; a null object gives (null).
      CFStringRef description = CFCopyDescription(va_arg(args, CFTypeRef));
      out += TextOf(description);
      CFRelease(description);
    }
    else
    {
      AppendConversion(out, std::string(format.substr(i, end - i + 1)), args);
    }
    // Resumes after the conversion character.
    i = end;
  }
  return out;
}

}  // namespace
}  // namespace platform

using namespace platform;

CFTypeID CFStringGetTypeID(void)
{
  return String::kType;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
  // Text that does not fit the encoding gives null, for example bytes above 0x7F with
  // kCFStringEncodingASCII.
  if (!text || !ValidIn(text, encoding))
    return nullptr;
  return NullWhenShortOfMemory([&] { return MakeString(text); });
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
  const String* object = As<String>(string);
  return object ? NullWhenShortOfMemory([&] { return MakeString(object->Text()); }) : nullptr;
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFTypeRef, CFStringRef format, ...)
{
  // The format-options argument is not used. A format that is not a string gives null.
  if (!As<String>(format))
    return nullptr;
  va_list args;
  va_start(args, format);
  // A bad_alloc thrown by Format while building the text is caught here too, and va_end still runs
  // after it.
  CFStringRef string = NullWhenShortOfMemory([&] { return MakeString(Format(TextOf(format), args)); });
  va_end(args);
  return string;
}

CFIndex CFStringGetLength(CFStringRef string)
{
  const CFIndex length = Utf16Length(TextOf(string));
  // Null, and text that is not valid UTF-8 (-1), both report 0.
  return length > 0 ? length : 0;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
  const String* object = As<String>(string);
  if (!object || !buffer || bufferSize <= 0 || !ValidIn(object->Text(), encoding))
    return false;
  const std::string& text = object->Text();
  // The buffer needs room for the terminator too: "abc" requires a bufferSize of at least 4, and a
  // smaller buffer gets nothing written.
  if (static_cast<uint64_t>(text.size()) + 1 > static_cast<uint64_t>(bufferSize))
    return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding)
{
  const String* object = As<String>(string);
  // The pointer is the string's own text and stays valid only while the string lives.
  return object && ValidIn(object->Text(), encoding) ? object->Text().c_str() : nullptr;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options)
{
  std::string left(TextOf(a)), right(TextOf(b));
  // Letters are folded byte by byte with std::tolower.
  if (options & kCFCompareCaseInsensitive)
  {
    for (char& c : left)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : right)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // std::string::compare orders bytes as unsigned char, which for UTF-8 follows code point order.
  // For example, "B" sorts before "a" unless case is ignored, which makes it sort after.
  const int order = left.compare(right);
  return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFStringRef CFCopyDescription(CFTypeRef object)
{
  // The caller owns the result and releases it; it is null when memory runs short.
  return NullWhenShortOfMemory(
    [&] { return MakeString(object ? ObjectOf(object)->Description() : std::string("(null)")); });
}
