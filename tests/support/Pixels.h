#pragma once

// Pixels read back from a headless view, compared with the colour expected there within a
// tolerance for the back end's rounding and blending; a failure names both.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/HeadlessGraphics.h"

namespace vtest {

using Rgba = std::array<uint8_t, 4>;

// Whether the first `channels` channels of a pixel each lie within tolerance of the expected ones.
inline testing::AssertionResult NearInChannels(const Rgba& actual, const Rgba& expected, int channels, int tolerance)
{
  for (int i = 0; i < channels; ++i)
  {
    if (std::abs(actual[i] - expected[i]) > tolerance)
    {
      const auto text = [channels](const Rgba& p) {
        std::string s = "(";
        for (int c = 0; c < channels; ++c)
          s += (c ? "," : "") + std::to_string(p[c]);
        return s + ")";
      };
      return testing::AssertionFailure() << text(actual) << " is not " << text(expected);
    }
  }
  return testing::AssertionSuccess();
}

// Red, green, blue and alpha.
inline testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 3)
{
  return NearInChannels(actual, expected, 4, tolerance);
}

// Red, green and blue of a colour; the pixel's alpha is not compared.
inline testing::AssertionResult Near(const Rgba& actual, const iplug::igraphics::IColor& expected, int tolerance = 3)
{
  const Rgba rgb{static_cast<uint8_t>(expected.R), static_cast<uint8_t>(expected.G), static_cast<uint8_t>(expected.B),
                 0};
  return NearInChannels(actual, rgb, 3, tolerance);
}

}  // namespace vtest
