// Which pixels a draw covers: facing and culling, shared edges, rectangles and indexed vertices.

#include "tests/platform/Metal/MetalRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(Metal, CullingJudgesFacingOnScreenAndStripsKeepOneFacing)
{
  const float red[4] = {1, 0, 0, 1};
  {
    Rig rig;  // counter-clockwise on screen with front = counter-clockwise: kept under cull back
    rig.draw({0, 0, 0, 4, 4, 4, 0, 0, 4, 4, 4, 0}, red, rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero),
             MTLPrimitiveTypeTriangle, MTLCullModeBack);
    EXPECT_EQ(rig.at(0, 3)[0], 255);
    EXPECT_EQ(rig.at(3, 0)[0], 255);
  }
  {
    Rig rig;  // the same quad clockwise: culled
    rig.draw({0, 0, 4, 4, 0, 4, 0, 0, 4, 0, 4, 4}, red, rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero),
             MTLPrimitiveTypeTriangle, MTLCullModeBack);
    EXPECT_EQ(rig.at(0, 3)[0], 0);
    EXPECT_EQ(rig.at(3, 0)[0], 0);
  }
  {
    Rig rig;  // a strip whose first triangle is counter-clockwise: both triangles are front faces
    rig.draw({0, 0, 0, 4, 4, 0, 4, 4}, red, rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero),
             MTLPrimitiveTypeTriangleStrip, MTLCullModeBack);
    EXPECT_EQ(rig.at(0, 3)[0], 255);
    EXPECT_EQ(rig.at(3, 3)[0], 255);
  }
}

TEST(Metal, SharedEdgesAreDrawnOnceAtPixelCentres)
{
  Rig rig;
  const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  // Two triangles sharing the diagonal, added together: every pixel exactly once.
  rig.draw(kFullQuad, quarter, rig.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOne));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_NEAR(rig.at(x, y)[0], 64, 1) << x << "," << y;

  // Four triangles fanned from any inner point cover every pixel exactly once, on a target where
  // they are narrow and on one where they are wide.
  for (const int size : {4, 24})
    for (int i = 0; i < 40; i++)
    {
      Rig fan(MTLPixelFormatRGBA8Unorm, size);
      const float px = 0.1f + 3.8f * ((i * 37) % 41) / 41.0f, py = 0.1f + 3.8f * ((i * 53) % 43) / 43.0f;
      fan.draw({0, 0, 4, 0, px, py, 4, 0, 4, 4, px, py, 4, 4, 0, 4, px, py, 0, 4, 0, 0, px, py}, quarter,
               fan.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOne));
      for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
          ASSERT_NEAR(fan.at(x, y)[0], 64, 1) << x << "," << y << " of " << size << " fanned from " << px << "," << py;
    }

  // A rectangle ending half-way into pixels covers those whose centres it covers.
  Rig half;
  half.draw({0, 0, 2.5f, 0, 0, 4, 2.5f, 0, 2.5f, 4, 0, 4}, quarter,
            half.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOne));
  EXPECT_EQ(half.at(2, 0)[0], 0);  // centre 2.5 on the right edge: only left edges take it
  EXPECT_NEAR(half.at(1, 0)[0], 64, 1);
  EXPECT_EQ(half.at(3, 0)[0], 0);
}

TEST(Metal, RectanglesCoverThePixelsWhoseCentresTheyHoldWithinTheTarget)
{
  // Edges through pixel centres take them on the top and left only. The first case is narrow
  // enough for the four-lane walker, the second wide enough for the row-bound one.
  const struct
  {
    NSUInteger size;
    float x0, y0, x1, y1;     // in quarters of the target
    int columns[2], rows[2];  // the first and last covered
  } cases[] = {
    {4, 0.5f, 0.5f, 2.5f, 2.5f, {0, 1}, {0, 1}},
    {8, 0.75f, 0.25f, 2.75f, 2.75f, {1, 4}, {0, 4}},
    {4, 2, 0, 6, 4, {2, 3}, {0, 3}},                // narrow, past the right edge
    {4, -2, 0, 2, 4, {0, 1}, {0, 3}},               // narrow, past the left edge
    {4, 1, -1e5f, 3, 1e5f, {1, 2}, {0, 3}},         // narrow, but its edge values need 64 bits
    {4, -1e5f, -1e5f, 1e5f, 1e5f, {0, 3}, {0, 3}},  // far past every edge
  };
  const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  for (const auto& c : cases)
  {
    Rig rig(MTLPixelFormatRGBA8Unorm, c.size);
    rig.draw({c.x0, c.y0, c.x1, c.y0, c.x0, c.y1, c.x1, c.y0, c.x1, c.y1, c.x0, c.y1}, quarter,
             rig.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOne));
    for (int y = 0; y < static_cast<int>(c.size); y++)
      for (int x = 0; x < static_cast<int>(c.size); x++)
      {
        const bool inside = x >= c.columns[0] && x <= c.columns[1] && y >= c.rows[0] && y <= c.rows[1];
        EXPECT_NEAR(rig.at(x, y)[0], inside ? 64 : 0, 1)
          << x << "," << y << " of " << c.size << " for the rectangle from " << c.x0 << "," << c.y0;
      }
  }
}

TEST(Metal, IndexedDrawsDrawTheVerticesTheyName)
{
  // The full quad from its four corners: corners named twice, 16- and 32-bit indices, corners
  // far apart in the vertex buffer, and corners named twice far from its start.
  struct Case
  {
    std::vector<uint32_t> indices;
    MTLIndexType type;
  };
  const Case cases[] = {
    {{0, 1, 2, 1, 3, 2}, MTLIndexTypeUInt16},
    {{0, 1, 2, 1, 3, 2}, MTLIndexTypeUInt32},
    {{0, 1, 2, 500, 501, 502}, MTLIndexTypeUInt32},
    {{503, 500, 502, 500, 501, 502}, MTLIndexTypeUInt16},
  };
  std::vector<float> xy(2 * 504, 0.0f);
  const float corners[] = {0, 0, 4, 0, 0, 4, 4, 4};
  std::copy(corners, corners + 8, xy.begin());
  const float farCorners[] = {4, 0, 4, 4, 0, 4, 0, 0};
  std::copy(farCorners, farCorners + 8, xy.begin() + 2 * 500);
  const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  for (const Case& c : cases)
  {
    Rig rig;
    rig.drawIndexed(xy, c.indices, c.type, quarter, rig.pipeline(true, MTLBlendFactorOne, MTLBlendFactorOne));
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        EXPECT_NEAR(rig.at(x, y)[0], 64, 1) << x << "," << y << " case " << &c - cases;
  }
}
