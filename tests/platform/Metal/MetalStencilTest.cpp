// The stencil: its operations, its clearing by a pass and its comparison by face.

#include "tests/platform/Metal/MetalRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Metal, StencilOperations)
{
  struct Case
  {
    MTLStencilOperation op;
    unsigned char before, after;
  };
  // Replace writes the reference value 3 set below, and Invert flips all eight bits, so 7 becomes
  // 255 - 7 = 248; the clamped and wrapping cases probe both ends of 0..255.
  const Case cases[] = {
    {MTLStencilOperationKeep, 7, 7},
    {MTLStencilOperationZero, 7, 0},
    {MTLStencilOperationIncrementClamp, 255, 255},
    {MTLStencilOperationIncrementClamp, 7, 8},
    {MTLStencilOperationIncrementWrap, 255, 0},
    {MTLStencilOperationDecrementWrap, 0, 255},
    {MTLStencilOperationDecrementClamp, 0, 0},
    {MTLStencilOperationReplace, 7, 3},
    {MTLStencilOperationInvert, 7, 248},
  };
  const float white[4] = {1, 1, 1, 1};
  for (const Case& c : cases)
  {
    Rig rig;
    // Sixteen bytes fill the whole 4 x 4 stencil at one byte per texel, given that its texels are
    // packed from (0, 0).
    std::memset(rig.stencil->texel(0, 0), c.before, 16);
    MTLStencilDescriptor s;
    // Only the pass operation is set, so each case relies on the default comparison letting every
    // covered fragment through.
    s.depthStencilPassOperation = c.op;
    MTLDepthStencilDescriptor d;
    // The same descriptor on both faces makes the quad's winding irrelevant.
    d.frontFaceStencil = d.backFaceStencil = std::make_shared<MTLStencilDescriptor>(s);
    std::shared_ptr<MTLCommandBuffer> cb = rig.queue->commandBuffer();
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = rig.target;
    pass.stencilAttachment.texture = rig.stencil;
    pass.stencilAttachment.loadAction = MTLLoadActionLoad;
    // The pass is encoded by hand rather than through Rig::pass so that a stencil reference can be
    // set, so the rig's buffers are filled here.
    std::memcpy(rig.verts->contents(), kFullQuad.data(), kFullQuad.size() * sizeof(float));
    std::memcpy(rig.colour->contents(), white, sizeof(white));
    auto e = cb->renderCommandEncoderWithDescriptor(pass);
    e->setRenderPipelineState(rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero, false));
    e->setDepthStencilState(rig.device->newDepthStencilStateWithDescriptor(d));
    e->setStencilReferenceValue(3);
    e->setVertexBuffer(rig.verts, 0, 0);
    e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
    e->endEncoding();
    cb->commit();
    EXPECT_EQ(*rig.stencil->texel(1, 1), c.after) << c.op << " from " << int(c.before);
    EXPECT_EQ(rig.at(1, 1)[3], 0);  // no fragment function: no colour written
  }
}

// A pass that clears a stencil it does not keep: every draw that uses the stencil finds it clear
// where it first reaches it, whatever an earlier pass left there, and then finds what draws of the
// pass wrote.
TEST(Metal, AClearedStencilIsClearWhereverAPassFirstUsesIt)
{
  Rig rig;
  // A stencil loaded rather than cleared would hold 9, which equals neither reference below, so
  // neither coloured draw would pass and the colour checks would fail.
  std::memset(rig.stencil->texel(0, 0), 9, 16);
  // Pairs each state with its reference, because the reference is set on the encoder rather than
  // in the state.
  auto stencilState = [&](MTLCompareFunction compare, uint32_t reference, MTLStencilOperation pass) {
    MTLStencilDescriptor s;
    s.stencilCompareFunction = compare;
    s.depthStencilPassOperation = pass;
    MTLDepthStencilDescriptor d;
    d.frontFaceStencil = d.backFaceStencil = std::make_shared<MTLStencilDescriptor>(s);
    return std::make_pair(rig.device->newDepthStencilStateWithDescriptor(d), reference);
  };
  // The rows of the lower half are counted up, then the whole target drawn red where the stencil
  // is 0 and green where it is 1.
  const std::vector<float> lowerHalf = {0, 2, 4, 2, 0, 4, 4, 2, 4, 4, 0, 4};
  struct Draw
  {
    const std::vector<float>* xy;
    std::pair<std::shared_ptr<MTLDepthStencilState>, uint32_t> stencil;
    float rgba[4];
  };
  // The counting draw's colour has alpha 0, which constantFragment keeps; the red and green draws
  // then overwrite every pixel it wrote.
  const Draw draws[] = {
    {&lowerHalf, stencilState(MTLCompareFunctionAlways, 0, MTLStencilOperationIncrementClamp), {0, 0, 0, 0}},
    {&kFullQuad, stencilState(MTLCompareFunctionEqual, 0, MTLStencilOperationKeep), {1, 0, 0, 1}},
    {&kFullQuad, stencilState(MTLCompareFunctionEqual, 1, MTLStencilOperationKeep), {0, 1, 0, 1}},
  };
  // All draws share one vertex buffer, concatenated in order: vertices 0-5, 6-11 and 12-17.
  std::vector<float> xy;
  for (const Draw& d : draws)
    xy.insert(xy.end(), d.xy->begin(), d.xy->end());
  std::vector<float> colours;
  for (const Draw& d : draws)
    colours.insert(colours.end(), d.rgba, d.rgba + 4);
  // This buffer is its own, four floats per draw, because the rig's colour buffer holds only one
  // colour.
  std::shared_ptr<MTLBuffer> colourBuffer = rig.device->newBufferWithLength(colours.size() * sizeof(float), 0);
  std::memcpy(rig.verts->contents(), xy.data(), xy.size() * sizeof(float));
  std::memcpy(colourBuffer->contents(), colours.data(), colours.size() * sizeof(float));
  MTLRenderPassDescriptor pass;
  pass.colorAttachments[0].texture = rig.target;
  pass.colorAttachments[0].loadAction = MTLLoadActionLoad;
  pass.stencilAttachment.texture = rig.stencil;
  pass.stencilAttachment.loadAction = MTLLoadActionClear;
  pass.stencilAttachment.storeAction = MTLStoreActionDontCare;
  std::shared_ptr<MTLCommandBuffer> cb = rig.queue->commandBuffer();
  auto e = cb->renderCommandEncoderWithDescriptor(pass);
  e->setRenderPipelineState(rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero));
  e->setVertexBuffer(rig.verts, 0, 0);
  e->setFragmentBuffer(colourBuffer, 0, 0);
  NSUInteger first = 0;
  for (size_t i = 0; i < std::size(draws); i++)
  {
    e->setDepthStencilState(draws[i].stencil.first);
    e->setStencilReferenceValue(draws[i].stencil.second);
    // Selects draw i's colour at byte offsets 0, 16 and 32 into the colour buffer.
    e->setFragmentBufferOffset(i * 4 * sizeof(float), 0);
    e->drawPrimitives(MTLPrimitiveTypeTriangle, first, draws[i].xy->size() / 2);
    // Advances by the draw's vertex count (6 each) so the next draw starts at its own vertices.
    first += draws[i].xy->size() / 2;
  }
  e->endEncoding();
  cb->commit();
  for (int y = 0; y < 4; y++)
  {
    // The lower half spans window y 2 to 4, so rows 2 and 3 were counted to 1 and drew green,
    // while rows 0 and 1 stayed 0 and drew red.
    const bool counted = y >= 2;
    EXPECT_EQ(rig.at(1, y)[0], counted ? 0 : 255) << "row " << y;
    EXPECT_EQ(rig.at(1, y)[1], counted ? 255 : 0) << "row " << y;
  }
}

TEST(Metal, StencilCompareChoosesTheFaceAndFailsKeepTheColour)
{
  Rig rig;
  MTLStencilDescriptor equal;
  equal.stencilCompareFunction = MTLCompareFunctionEqual;
  // A failing front face still changes the stencil: 1 rises to 2, which the first check below
  // reads.
  equal.stencilFailureOperation = MTLStencilOperationIncrementClamp;
  MTLDepthStencilDescriptor d;
  d.frontFaceStencil = std::make_shared<MTLStencilDescriptor>(equal);  // back faces: no test
  std::memset(rig.stencil->texel(0, 0), 1, 16);
  const float red[4] = {1, 0, 0, 1};
  // One pipeline with blending off serves both draws, so each passing fragment replaces the
  // colour.
  auto state = rig.pipeline(false, MTLBlendFactorOne, MTLBlendFactorZero);
  // Counter-clockwise on screen is the front face here: compared with 0 against 1, it fails.
  rig.draw({0, 0, 0, 4, 4, 0}, red, state, MTLPrimitiveTypeTriangle, MTLCullModeNone,
           rig.device->newDepthStencilStateWithDescriptor(d));
  EXPECT_EQ(rig.at(0, 0)[0], 0);
  EXPECT_EQ(*rig.stencil->texel(0, 0), 2);
  // Clockwise: a back face, drawn.
  rig.draw({0, 0, 4, 0, 0, 4}, red, state, MTLPrimitiveTypeTriangle, MTLCullModeNone,
           rig.device->newDepthStencilStateWithDescriptor(d));
  EXPECT_EQ(rig.at(0, 0)[0], 255);
}
