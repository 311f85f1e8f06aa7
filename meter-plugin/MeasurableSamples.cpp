#include "meter-plugin/MeasurableSamples.h"

#include <cstring>

#include "meter-engine/VectorClones.h"

namespace {

// The work of GainMeasurableSamples, built once for each instruction set; compilers agree on how to
// call such a function only after its definition, in the same file.
VECTOR_CLONES void Gain(const double* in, int n, double gain, double* out, double* column, int stride)
{
  using Four = double __attribute__((vector_size(4 * sizeof(double))));
  constexpr double kLargest = std::numeric_limits<float>::max();
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    Four x;
    std::memcpy(&x, in + i, sizeof x);
    // Both compares fail for a NaN, as the magnitude's compare does.
    x = ((x <= kLargest) & (x >= -kLargest)) ? x : Four{};
    x *= gain;
    std::memcpy(out + i, &x, sizeof x);
    for (int k = 0; k < 4; ++k)
      column[size_t(i + k) * size_t(stride)] = x[k];
  }
  for (; i < n; ++i)
    out[i] = column[size_t(i) * size_t(stride)] = MeasurableSample(in[i]) * gain;
}

}  // namespace

void GainMeasurableSamples(const double* in, int n, double gain, double* out, double* column, int stride)
{
  Gain(in, n, gain, out, column, stride);
}
