#include "framework/SampleConversion.h"

#include "meter-engine/VectorClones.h"

namespace iplug {

// Plain loops, which the compiler converts a vector at a time; built for each instruction set, so
// that where the processor has them a vector holds four samples, not two.
VECTOR_CLONES void FloatsToDoubles(const float* in, double* out, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = in[i];
}
VECTOR_CLONES void DoublesToFloats(const double* in, float* out, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<float>(in[i]);
}

}  // namespace iplug
