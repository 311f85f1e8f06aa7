#pragma once
// Steps lane by lane on the compiler's vectors of doubles or floats, for the engine's loops that
// keep several values side by side.
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace lanes {

// Two and four doubles side by side, and a lane of all ones or all zeros for each of them.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using Quad = double __attribute__((vector_size(4 * sizeof(double))));
using PairBits = int64_t __attribute__((vector_size(2 * sizeof(int64_t))));
using QuadBits = int64_t __attribute__((vector_size(4 * sizeof(int64_t))));

// Each lane's magnitude, its sign bit cleared; a lane that is not a number stays one.
template <class V>
[[gnu::always_inline]] inline void ClearSigns(V& v)
{
  using Element = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;
  using Bit = std::conditional_t<sizeof(Element) == 8, int64_t, int32_t>;
  typedef Bit Bits __attribute__((vector_size(sizeof(V))));
  v = (V)((Bits)v & std::numeric_limits<Bit>::max());
}

// std::max lane by lane: a lane of b that is not a number leaves a's as it is.
template <class V>
[[gnu::always_inline]] inline void Raise(V& a, const V& b)
{
  a = a < b ? b : a;
}

}  // namespace lanes
