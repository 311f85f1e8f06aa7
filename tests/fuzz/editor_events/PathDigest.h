#pragma once

#include <cstddef>
#include <cstdint>

namespace editor_events {

// What a run saw, folded into one number (FNV-1a): after each action where the script stood and
// what the editor showed, and at the end every parameter. With VANTORELIX_FUZZ_PATHS naming a file,
// each run appends its input's digest and this one, so that tools/fuzz-replay can tell whether an
// input takes the same path alone as after other inputs. The saved state is left out (it holds
// the time of day), and so are the frames' pixels (those of two runs of one input were seen one
// level apart in places, at other points of the virtual clock).
class PathDigest
{
public:
  void Add(const void* data, size_t size)
  {
    for (const auto* byte = static_cast<const uint8_t*>(data); size--; ++byte)
      mValue = (mValue ^ *byte) * 0x100000001b3u;
  }
  template <typename T>
  void Add(const T& value)
  {
    Add(&value, sizeof value);
  }
  uint64_t Value() const { return mValue; }

private:
  uint64_t mValue = 0xcbf29ce484222325u;
};

}  // namespace editor_events
