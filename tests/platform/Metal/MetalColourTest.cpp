// How a draw writes its colours: blending, the target's byte order, and the forms a fragment body
// gives its colours in.

#include "tests/platform/Metal/MetalRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

TEST(Metal, BlendFactors)
{
  // Source (0.6, 0.2, 0, 0.5) over destination (0.4, 0, 0.8, 0.25) in its first channel and alpha.
  const float src[4] = {0.6f, 0.2f, 0.0f, 0.5f};
  const unsigned char dstBytes[4] = {102, 0, 204, 64};
  const float dr = 0.4f, da = 64 / 255.0f;
  struct Case
  {
    MTLBlendFactor factor;
    float rgb, alpha;  // the factor's value on the red channel and on alpha
  };
  const Case cases[] = {
    {MTLBlendFactorZero, 0, 0},
    {MTLBlendFactorOne, 1, 1},
    {MTLBlendFactorSourceColor, 0.6f, 0.5f},
    {MTLBlendFactorOneMinusSourceColor, 0.4f, 0.5f},
    {MTLBlendFactorSourceAlpha, 0.5f, 0.5f},
    {MTLBlendFactorOneMinusSourceAlpha, 0.5f, 0.5f},
    {MTLBlendFactorDestinationColor, dr, da},
    {MTLBlendFactorOneMinusDestinationColor, 1 - dr, 1 - da},
    {MTLBlendFactorDestinationAlpha, da, da},
    {MTLBlendFactorOneMinusDestinationAlpha, 1 - da, 1 - da},
    {MTLBlendFactorSourceAlphaSaturated, std::min(0.5f, 1 - da), 1},
  };
  for (const Case& c : cases)
  {
    Rig rig;
    rig.fillTarget(dstBytes);
    // result = src x factor + dst x 1, so the factor shows as (result - dst) / src
    rig.draw(kFullQuad, src, rig.pipeline(true, c.factor, MTLBlendFactorOne));
    EXPECT_NEAR(rig.at(1, 1)[0], std::min(1.0f, 0.6f * c.rgb + dr) * 255, 1.0) << c.factor;
    EXPECT_NEAR(rig.at(1, 1)[3], std::min(1.0f, 0.5f * c.alpha + da) * 255, 1.0) << c.factor;
  }
}

TEST(Metal, HalfRedOverOpaqueBlueIsPremultipliedPurple)
{
  Rig rig;
  const unsigned char blue[4] = {0, 0, 255, 255};
  rig.fillTarget(blue);
  const float halfRed[4] = {0.5f, 0, 0, 0.5f};
  rig.draw(kFullQuad, halfRed, rig.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOneMinusSourceAlpha));
  EXPECT_NEAR(rig.at(2, 2)[0], 128, 1);
  EXPECT_EQ(rig.at(2, 2)[1], 0);
  EXPECT_NEAR(rig.at(2, 2)[2], 128, 1);
  EXPECT_EQ(rig.at(2, 2)[3], 255);
}

TEST(Metal, AColourChannelThatIsNotANumberIsStoredAsZero)
{
  // Through the four-lane write, the blend equation and a one-channel target alike.
  const struct
  {
    MTLPixelFormat format;
    bool blending;
  } cases[] = {
    {MTLPixelFormatRGBA8Unorm, false},
    {MTLPixelFormatRGBA8Unorm, true},
    {MTLPixelFormatR8Unorm, false},
  };
  const unsigned char grey[4] = {200, 200, 200, 200};
  const float notANumber[4] = {std::nanf(""), 0, 0, 1};
  for (const auto& c : cases)
  {
    Rig rig(c.format);
    rig.fillTarget(grey);
    rig.draw(kFullQuad, notANumber, rig.pipeline(c.blending, MTLBlendFactorOne, MTLBlendFactorZero));
    EXPECT_EQ(rig.at(1, 1)[0], 0) << "format " << c.format << (c.blending ? " blending" : "");
  }
}

TEST(Metal, BgraTargetsStoreBlueFirst)
{
  Rig rig(MTLPixelFormatBGRA8Unorm);
  const float red[4] = {1, 0, 0, 1};
  rig.draw(kFullQuad, red, rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero));
  EXPECT_EQ(rig.at(0, 0)[0], 0);
  EXPECT_EQ(rig.at(0, 0)[2], 255);
  float sampled[4];
  MTLSampleTexture(*rig.target, MTLSamplerState(MTLSamplerDescriptor{}), 0.5f, 0.5f, sampled);
  EXPECT_EQ(sampled[0], 1.0f);  // read back in RGBA order
  EXPECT_EQ(sampled[2], 0.0f);
}

TEST(Metal, ASpecialisedFragmentFunctionRunsTheBodyChosenOncePerDraw)
{
  Rig rig;
  MTLRenderPipelineDescriptor d = rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero)->descriptor;
  d.fragmentFunction = rig.library->newFunctionWithName("specialisedFragment");
  const float green[4] = {0, 1, 0, 1};
  specialisations = 0;
  rig.draw(kFullQuad, green, rig.device->newRenderPipelineStateWithDescriptor(d, nullptr));
  EXPECT_EQ(specialisations, 1);
  EXPECT_EQ(rig.at(0, 0)[1], 255);
  EXPECT_EQ(rig.at(3, 3)[1], 255);
}

TEST(Metal, UniformAndTexelColoursAreWrittenAsTheSameColoursFragmentByFragment)
{
  // Opaque, empty and partly covering texels, premultiplied; one row all opaque.
  const unsigned char kTexels[16][4] = {
    {255, 0, 0, 255},     {0, 0, 0, 0},     {100, 50, 25, 128},   {1, 2, 3, 4},
    {250, 240, 230, 255}, {0, 0, 0, 255},   {255, 255, 255, 255}, {12, 34, 56, 255},
    {10, 0, 200, 201},    {0, 0, 0, 1},     {7, 0, 0, 0},         {90, 90, 0, 90},
    {128, 128, 128, 128}, {3, 200, 9, 255}, {60, 61, 62, 63},     {250, 240, 230, 254},
  };
  FormPicture& p = formPicture;
  std::memcpy(p.texels, kTexels, sizeof(kTexels));
  // A background that differs from texel to texel, so that blending several texels at once is
  // checked against each texel's own.
  unsigned char background[16][4];
  for (int i = 0; i < 16; i++)
    for (int c = 0; c < 4; c++)
      background[i][c] = static_cast<unsigned char>(30 * c + 47 * i + (c == 3 ? 100 : 0));
  const float noColour[4] = {};
  // One triangle over the whole target: every row is one span; and one over part of it, whose
  // rows are spans of fewer fragments.
  const std::vector<float> kCoveringTriangle = {0, 0, 8, 0, 0, 8}, kPartTriangle = {0, 0, 4, 0, 0, 4};
  // Opaque, half covering, brighter than its alpha (the sum reaches 1) and empty.
  const float uniforms[][4] = {
    {1.0f, 0.5f, 0.25f, 1.0f}, {0.3f, 0.2f, 0.1f, 0.5f}, {1.0f, 0.9f, 0.8f, 0.3f}, {0, 0, 0, 0}};
  for (MTLPixelFormat format : {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm})
  {
    Rig rig(format);
    // Source-over, which writes each form directly, and adding, which goes fragment by fragment.
    for (MTLBlendFactor dst : {MTLBlendFactorOneMinusSourceAlpha, MTLBlendFactorOne})
    {
      MTLRenderPipelineDescriptor d = rig.pipeline(true, MTLBlendFactorOne, dst)->descriptor;
      d.fragmentFunction = rig.library->newFunctionWithName("formFragment");
      const std::shared_ptr<MTLRenderPipelineState> state = rig.device->newRenderPipelineStateWithDescriptor(d,
                                                                                                             nullptr);
      auto drawn = [&](MTLFragmentColours::Form form) {
        p.form = form;
        std::vector<unsigned char> pixels;
        for (const std::vector<float>* triangle : {&kCoveringTriangle, &kPartTriangle})
        {
          for (int i = 0; i < 16; i++)
            std::memcpy(rig.target->texel(static_cast<NSUInteger>(i % 4), static_cast<NSUInteger>(i / 4)),
                        background[i], 4);
          rig.draw(*triangle, noColour, state);
          for (int y = 0; y < 4; y++)
            pixels.insert(pixels.end(), rig.at(0, y), rig.at(0, y) + 16);
        }
        return pixels;
      };
      for (MTLPixelFormat texelFormat : {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm})
      {
        const bool swap = texelFormat == MTLPixelFormatBGRA8Unorm;
        for (int i = 0; i < 16; i++)
          for (int c = 0; c < 4; c++)
            p.stored[i / 4][i % 4][c] = kTexels[i][swap && c != 1 && c != 3 ? 2 - c : c];
        p.texelFormat = texelFormat;
        p.uniformSource = false;
        EXPECT_EQ(drawn(MTLFragmentColours::Texels), drawn(MTLFragmentColours::PerFragment))
          << "target " << format << " texels " << texelFormat << " blend " << dst;
      }
      for (const float* colour : uniforms)
      {
        std::memcpy(p.uniform, colour, sizeof(p.uniform));
        p.uniformSource = true;
        EXPECT_EQ(drawn(MTLFragmentColours::Uniform), drawn(MTLFragmentColours::PerFragment))
          << "target " << format << " alpha " << colour[3] << " blend " << dst;
      }
    }
  }
}

// Replacing (blending off, or a blend of the source alone) writes whole texels by a way of its own;
// what it leaves must be what the general per-fragment road gives when it adds the same colours
// onto zeros, for every byte a texel can hold and whatever the target held before.
TEST(Metal, ReplacedColoursAreWhatAddingThemOntoZerosGives)
{
  FormPicture& p = formPicture;
  const float uniforms[][4] = {
    {1.0f, 0.5f, 0.25f, 1.0f}, {0.3f, 0.2f, 0.1f, 0.5f}, {0, 0, 0, 0}, {2.0f, -1.0f, 0.5f, 0.7f}};
  for (MTLPixelFormat format : {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm})
  {
    Rig rig(format);
    auto state = [&](bool blending, MTLBlendFactor dst) {
      MTLRenderPipelineDescriptor d = rig.pipeline(blending, MTLBlendFactorOne, dst)->descriptor;
      d.fragmentFunction = rig.library->newFunctionWithName("formFragment");
      return rig.device->newRenderPipelineStateWithDescriptor(d, nullptr);
    };
    const auto adding = state(true, MTLBlendFactorOne);
    auto drawn = [&](MTLFragmentColours::Form form, const std::shared_ptr<MTLRenderPipelineState>& pipeline,
                     unsigned char background) {
      p.form = form;
      for (NSUInteger y = 0; y < 4; y++)
        std::memset(rig.target->texel(0, y), background, 16);
      rig.draw({0, 0, 8, 0, 0, 8}, uniforms[0], pipeline);
      std::vector<unsigned char> pixels;
      for (int y = 0; y < 4; y++)
        pixels.insert(pixels.end(), rig.at(0, y), rig.at(0, y) + 16);
      return pixels;
    };
    for (const auto& replacing : {state(true, MTLBlendFactorZero), state(false, MTLBlendFactorZero)})
    {
      // Four pictures of sixteen texels hold every byte once.
      for (int first = 0; first < 256; first += 64)
        for (MTLPixelFormat texelFormat : {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm})
        {
          for (int i = 0; i < 16; i++)
            for (int c = 0; c < 4; c++)
              p.texels[i / 4][i % 4][c] = static_cast<unsigned char>(first + 4 * i + c);
          const bool swap = texelFormat == MTLPixelFormatBGRA8Unorm;
          for (int i = 0; i < 16; i++)
            for (int c = 0; c < 4; c++)
              p.stored[i / 4][i % 4][c] = p.texels[i / 4][i % 4][swap && c != 1 && c != 3 ? 2 - c : c];
          p.texelFormat = texelFormat;
          p.uniformSource = false;
          const std::vector<unsigned char> expected = drawn(MTLFragmentColours::PerFragment, adding, 0);
          for (MTLFragmentColours::Form form : {MTLFragmentColours::PerFragment, MTLFragmentColours::Texels})
            EXPECT_EQ(drawn(form, replacing, 77), expected)
              << "target " << format << " texels " << texelFormat << " from " << first << " form " << form;
        }
      for (const float* colour : uniforms)
      {
        std::memcpy(p.uniform, colour, sizeof(p.uniform));
        p.uniformSource = true;
        EXPECT_EQ(drawn(MTLFragmentColours::Uniform, replacing, 77), drawn(MTLFragmentColours::PerFragment, adding, 0))
          << "target " << format << " alpha " << colour[3];
      }
    }
  }
}
