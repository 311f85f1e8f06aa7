#include "framework/SampleConversion.h"

namespace iplug {

// Plain loops: the compiler converts them a vector at a time in every instruction set, where
// vectors wider than the set's registers would go through memory.
void FloatsToDoubles(const float* in, double* out, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = in[i];
}
void DoublesToFloats(const double* in, float* out, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<float>(in[i]);
}

}  // namespace iplug
