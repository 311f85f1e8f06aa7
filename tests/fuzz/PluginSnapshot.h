#pragma once
// What a refused input must leave as it was: every parameter's value, bit for bit, the current
// preset slot, which a load stores into, and the state the host would save (the settings' text,
// the slot's name and both loudness histories).

#include "meter-plugin/Vantorelix.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <vector>

namespace fuzz {

inline std::vector<uint8_t> PluginSnapshot(const Vantorelix& plug)
{
  std::vector<uint8_t> bytes;
  const auto append = [&bytes](const void* data, size_t size) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  };
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const double value = plug.GetParam(i)->Value();
    append(&value, sizeof value);
  }
  if (const iplug::IPreset* slot = plug.GetPreset(plug.GetCurrentPresetIdx()))
    append(slot->mChunk.GetData(), static_cast<size_t>(slot->mChunk.Size()));
  ByteChunk state;
  Require(plug.WriteState(state));
  append(state.GetData(), static_cast<size_t>(state.Size()));
  return bytes;
}

}  // namespace fuzz
