/*
 * Parses a state file as an XML property list and returns its "data" entry's bytes as text, empty
 * when parsing fails or the entry is absent.
 */
#include "StateChunk.h"

#include "platform/CoreFoundation/CFBundle.h"
#include "tests/meter-plugin/PluginFixture.h"

namespace product_test {

std::string StateChunkText(const std::string& path)
{
  CFTypeRef state = platform::CreatePropertyListFromXML(plugin_test::ReadFile(path).c_str());
  if (!state)
    return "";
  std::string text;
  if (const auto data = static_cast<CFDataRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data"))))
    text.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), size_t(CFDataGetLength(data)));
  // The list came from a create call, so it is released on each path past parsing.
  CFRelease(state);
  return text;
}

}  // namespace product_test
