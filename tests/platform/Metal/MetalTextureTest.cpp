// Textures: how they are sampled, filtered and addressed, and the regions they copy.

#include "tests/platform/Metal/MetalRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The texture is 2 x 1, holding 0 then 255. A coordinate u lands at texel position 2u, with texel
// centres at 0.5 and 1.5.
TEST(Metal, SamplerFiltersAndAddressModes)
{
  auto device = MTLCreateSystemDefaultDevice();
  auto t = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, 2, 1, false));
  const unsigned char texels[2] = {0, 255};
  t->replaceRegion(MTLRegionMake2D(0, 0, 2, 1), 0, texels, 2);
  auto sampleAt = [&](MTLSamplerMinMagFilter filter, MTLSamplerAddressMode mode, float u) {
    MTLSamplerDescriptor d;
    d.minFilter = d.magFilter = filter;
    d.sAddressMode = d.tAddressMode = mode;
    float out[4];
    MTLSampleTexture(*t, MTLSamplerState(d), u, 0.5f, out);
    EXPECT_EQ(out[3], 1.0f);  // one channel reads as (r, 0, 0, 1)
    return out[0];
  };
  // Nearest takes the texel under floor(2u): 0.49 gives 0.98, which is texel 0, and 0.51 gives
  // 1.02, which is texel 1.
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 0.49f), 0.0f);
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 0.51f), 1.0f);
  // Linear weighs the two centres around 2u - 0.5; at u 0.5 that position is 0.5, half-way from 0
  // to 255.
  EXPECT_FLOAT_EQ(sampleAt(MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeClampToEdge, 0.5f), 0.5f);
  // At u 1.0 the position 1.5 pairs texel 1 with texel 2. Clamping turns texel 2 into texel 1
  // again, giving 1, while repeating wraps it to texel 0, giving 0.5.
  EXPECT_FLOAT_EQ(sampleAt(MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeClampToEdge, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(sampleAt(MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeRepeat, 1.0f), 0.5f);
  // Position 2.5 floors to texel 2, which repeat wraps to texel 0 and clamp holds at texel 1.
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeRepeat, 1.25f), 0.0f);
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeClampToEdge, 1.25f), 1.0f);
  // Left of the first texel, where positions are rounded down, not towards zero.
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeRepeat, -0.25f), 1.0f);
  EXPECT_EQ(sampleAt(MTLSamplerMinMagFilterNearest, MTLSamplerAddressModeRepeat, -1.0f), 0.0f);
  // At u 0 the position -0.5 lies half-way between texel -1, wrapped to texel 1, and texel 0. At
  // -0.125 the position is -0.75, a quarter of the way from texel -1, so 255 weighs 0.75.
  EXPECT_FLOAT_EQ(sampleAt(MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeRepeat, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(sampleAt(MTLSamplerMinMagFilterLinear, MTLSamplerAddressModeRepeat, -0.125f), 0.75f);
}

TEST(Metal, LinearSamplingMixesFourTexelsInRgbaOrder)
{
  auto device = MTLCreateSystemDefaultDevice();
  auto t = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 2, 2, false));
  // Stored blue first: opaque blue, red / opaque green, transparent black.
  const unsigned char texels[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0};
  // Each row is 8 bytes: two texels of four bytes each.
  t->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels, 8);
  MTLSamplerDescriptor d;
  d.minFilter = d.magFilter = MTLSamplerMinMagFilterLinear;
  const struct
  {
    float u, v, rgba[4];
  } cases[] = {
    {0.25f, 0.25f, {0, 0, 1, 1}},                // a texel centre: that texel alone
    {0.5f, 0.25f, {0.5f, 0, 0.5f, 1}},           // between the two of the first row
    {0.5f, 0.5f, {0.25f, 0.25f, 0.25f, 0.75f}},  // all four alike
  };
  for (const auto& c : cases)
  {
    float out[4];
    // The sample comes back in red, green, blue, alpha order, whatever the stored byte order.
    MTLSampleTexture(*t, MTLSamplerState(d), c.u, c.v, out);
    for (int i = 0; i < 4; i++)
      EXPECT_FLOAT_EQ(out[i], c.rgba[i]) << c.u << ", " << c.v << " channel " << i;
  }
}

TEST(Metal, ARowOfSamplesIsThePointSamplesAndTexelCentresGiveTheTexelsExactly)
{
  // 16 x 4 textures of distinct texels in each format.
  constexpr int kW = 16, kH = 4;
  auto device = MTLCreateSystemDefaultDevice();
  std::vector<unsigned char> bytes(kW * kH * 4);
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<unsigned char>((i * 37 + 11) % 256);
  // These are the sizes of one texel and one row in normalised coordinates.
  const float texel = 1.0f / kW, row = 1.0f / kH;
  const struct
  {
    const char* name;
    float u, v, du, dv;
    int count;
    bool exact;  // on texel centres: each sample is one texel, bit for bit
  } cases[] = {
    {"texel for texel", 2.5f * texel, 1.5f * row, texel, 0, 12, true},
    {"the whole row", 0.5f * texel, 3.5f * row, texel, 0, kW, true},
    {"a hair off the centres", 2.5002f * texel, 1.5f * row, texel, 0, 12, false},
    {"half a texel along", 3.0f * texel, 1.5f * row, texel, 0, 12, false},
    {"between two rows", 2.5f * texel, 1.0f * row, texel, 0, 12, false},
    {"magnified twice", 2.5f * texel, 1.5f * row, texel / 2, 0, 20, false},
    {"running past the right edge", 8.5f * texel, 0.5f * row, texel, 0, 12, false},
    {"left of the first texel", -1.5f * texel, 0.5f * row, texel, 0, 6, false},
    {"down a slope", 2.5f * texel, 0.5f * row, texel, row / 8, 12, false},
  };
  for (MTLPixelFormat format : {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm, MTLPixelFormatR8Unorm})
  {
    auto t = device->newTextureWithDescriptor(
      MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, kW, kH, false));
    const NSUInteger bpp = t->bytesPerPixel();
    t->replaceRegion(MTLRegionMake2D(0, 0, kW, kH), 0, bytes.data(), kW * bpp);
    for (MTLSamplerMinMagFilter filter : {MTLSamplerMinMagFilterNearest, MTLSamplerMinMagFilterLinear})
      for (MTLSamplerAddressMode mode : {MTLSamplerAddressModeClampToEdge, MTLSamplerAddressModeRepeat})
        for (const auto& c : cases)
        {
          MTLSamplerDescriptor d;
          d.minFilter = d.magFilter = filter;
          d.sAddressMode = d.tAddressMode = mode;
          const MTLSamplerState sampler(d);
          // Sized for the longest row the sampler writes; every case's count must stay within
          // kMTLMaxSpan.
          float samples[kMTLMaxSpan][4];
          // Takes count samples starting at (u, v) and stepping by (du, dv) each time; each is
          // checked against a single-point sample of the same position.
          MTLSampleTextureRow(*t, sampler, c.u, c.v, c.du, c.dv, 0, c.count, samples);
          for (int i = 0; i < c.count; i++)
          {
            const std::string where = std::string(c.name) + " format " + std::to_string(format) + " filter " +
                                      std::to_string(filter) + " mode " + std::to_string(mode) + " sample " +
                                      std::to_string(i);
            float expected[4];
            if (c.exact)
            {
              // The point exactly at the texel's centre.
              const float u = (std::floor(c.u * kW) + i + 0.5f) / kW, v = (std::floor(c.v * kH) + 0.5f) / kH;
              MTLSampleTexture(*t, sampler, u, v, expected);
              for (int ch = 0; ch < 4; ch++)
                EXPECT_EQ(samples[i][ch], expected[ch]) << where << " channel " << ch;
            }
            else
            {
              // Off the centres, the row is compared with the point sample at u + i du, v + i dv,
              // allowing a difference of 1e-3 per channel.
              MTLSampleTexture(*t, sampler, c.u + i * c.du, c.v + i * c.dv, expected);
              for (int ch = 0; ch < 4; ch++)
                EXPECT_NEAR(samples[i][ch], expected[ch], 1e-3f) << where << " channel " << ch;
            }
          }
        }
  }
}

TEST(Metal, SamplingFarOutsideAWideTextureClampsToItsEdge)
{
  // 1e6 texture widths out, the texel position is far past what an int holds.
  constexpr NSUInteger kWidth = 4096;
  auto device = MTLCreateSystemDefaultDevice();
  auto t = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, kWidth, 1, false));
  std::vector<unsigned char> texels(kWidth, 0);
  texels.back() = 255;
  t->replaceRegion(MTLRegionMake2D(0, 0, kWidth, 1), 0, texels.data(), kWidth);
  for (MTLSamplerMinMagFilter filter : {MTLSamplerMinMagFilterNearest, MTLSamplerMinMagFilterLinear})
  {
    // No address mode is set, so the checks rely on the default clamping to the edge texels: the
    // last (255) to the right and the first (0) to the left.
    MTLSamplerDescriptor d;
    d.minFilter = d.magFilter = filter;
    float out[4];
    MTLSampleTexture(*t, MTLSamplerState(d), 1e6f, 0.5f, out);
    EXPECT_EQ(out[0], 1.0f) << "filter " << filter;
    MTLSampleTexture(*t, MTLSamplerState(d), -1e6f, 0.5f, out);
    EXPECT_EQ(out[0], 0.0f) << "filter " << filter;
  }
}

TEST(Metal, TexturesClipRegionsAndRejectEmptySizes)
{
  auto device = MTLCreateSystemDefaultDevice();
  EXPECT_EQ(device->newTextureWithDescriptor(
              MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 0, 4, false)),
            nullptr);
  auto t = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, 2, 2, true));
  // A 2 x 2 mipmapped texture has two levels, 2 x 2 and 1 x 1.
  EXPECT_EQ(t->mipmapLevelCount(), 2u);
  const unsigned char bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The 3 x 3 region from (1, 1) keeps only texel (1, 1), which takes the first source byte, 1.
  t->replaceRegion(MTLRegionMake2D(1, 1, 3, 3), 0, bytes, 3);  // clipped to one texel
  unsigned char out[4] = {};
  // Reads the whole level at 2 bytes per row, so out[3] is texel (1, 1) and the other three must
  // read 0.
  t->getBytes(out, 2, MTLRegionMake2D(0, 0, 2, 2), 0);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[0] + out[1] + out[2], 0);
}
