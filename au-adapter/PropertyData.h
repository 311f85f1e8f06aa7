#pragma once
// Moving a property's value between the host's untyped data and a typed value.

#include "platform/AudioToolbox/AudioUnit.h"

#include <cstring>
#include <optional>

namespace iplug {

// Writes a value of type T into the host's data when there is data.
template <class T>
void Put(void* data, const T& value)
{
  if (data)
    std::memcpy(data, &value, sizeof(T));
}

// The value a host sets, when its data holds one; none for no data or data of a smaller size.
template <class T>
std::optional<T> Take(const void* data, UInt32 size)
{
  if (!data || size < sizeof(T))
    return std::nullopt;
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

}  // namespace iplug
