#pragma once
// Bundles: a folder with Contents/Info.plist, Contents/MacOS/<executable> and Contents/Resources.

#include "platform/CoreFoundation/CFBase.h"
#include "platform/CoreFoundation/CFDictionary.h"
#include "platform/CoreFoundation/CFString.h"
#include "platform/CoreFoundation/CFURL.h"

#include <functional>
#include <string>
#include <string_view>

typedef struct __CFBundle* CFBundleRef;

extern "C"
{

  extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
  extern const CFStringRef kCFBundleExecutableKey;
  extern const CFStringRef kCFBundleIdentifierKey;
  extern const CFStringRef kCFBundleVersionKey;
  extern const CFStringRef kCFBundleNameKey;

  // Reads Contents/Info.plist of the folder; null when the folder has none or it is not a valid
  // property list whose root is a dictionary. The bundle can then be found by its identifier.
  CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
  // A bundle alive now with that identifier (not retained for the caller), or null.
  CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
  // The host application's bundle (not retained for the caller): the one platform::SetMainBundle
  // set, else a bundle of the running program's folder with an empty information dictionary.
  CFBundleRef CFBundleGetMainBundle(void);
  CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
  CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
  CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
  CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
  // Contents/MacOS/<CFBundleExecutable>; null when the dictionary names no executable.
  CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
  CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
  // The resource "<name>.<type>" (type may be null) in Contents/Resources or its sub-folder, when
  // that file exists; else null.
  CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type, CFStringRef subFolder);

}  // extern "C"

namespace platform {
// A bundle of the given folder and information dictionary, without reading any file: how a host
// describes itself.
CFBundleRef CreateBundle(CFURLRef bundleURL, CFDictionaryRef info);
// Makes bundle the main bundle (retained; the previous one is released). Null restores the default.
void SetMainBundle(CFBundleRef bundle);
// Why a property list could not be read or written.
enum class PropertyListError {
  kNone,
  kMalformed,         // read: not well-formed, or an element this layer does not know
  kUnsupportedValue,  // write: a value of another type, or nested deeper than a reader takes
  kUnwritableText,    // write: a string that is not UTF-8, or a key with a character XML cannot carry
  kShortOfMemory,
  kStopped,  // write: the sink answered false
};
// Parses the XML form of a property list; null when it is not well-formed, uses an element this
// layer does not know (dict, array, string, integer, real, true, false, data) or memory runs
// short, and then error (when given) says which.
CFTypeRef CreatePropertyListFromXML(const char* text, PropertyListError* error = nullptr);
// The XML form of a property list (dictionaries with string keys, arrays, strings, numbers,
// booleans and data); false for anything else, and when memory runs short, error (when given)
// saying why. Every string is written as text that any XML reader reads back as it is, but for
// the characters XML cannot carry (control characters other than tab, line feed and carriage
// return, U+FFFE, U+FFFF), which a value loses and for which a key is refused, and for a
// carriage return in a string of white space alone, which other readers read as a line feed. A
// string that is not UTF-8 is refused.
bool WritePropertyListAsXML(CFPropertyListRef list, std::string& text, PropertyListError* error = nullptr);
// The same written a piece at a time through write, which answers false to stop; the base64 text
// of a data value is made as it is written, so a large one is never held as text whole. Nothing
// is written of a list that would be refused.
using PropertyListSink = std::function<bool(std::string_view)>;
bool WritePropertyListAsXML(CFPropertyListRef list, const PropertyListSink& write, PropertyListError* error = nullptr);
}  // namespace platform
