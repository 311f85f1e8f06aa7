#pragma once
// A 4 x 4 target (or larger) with its stencil, drawn into through test shaders: positions are given
// in window pixels of the 4 x 4 target (scaled with a larger one); the fragment colour comes from
// fragment buffer 0.

#include "platform/Metal/Metal.h"

#include <cstring>
#include <memory>
#include <vector>

// How many times the fragment function "specialisedFragment" was specialised: once per draw that
// uses it. That function draws nothing on its own; each draw that binds a colour gets a span body
// that paints each fragment of a span with it.
extern int specialisations;

// Gives the colours of a 4 x 4 picture, or one colour, in the form asked for: each form must be
// written as the per-fragment form of the same colours is.
struct FormPicture
{
  MTLFragmentColours::Form form = MTLFragmentColours::PerFragment;
  bool uniformSource = false;     // the colours are `uniform` everywhere, else the texels'
  unsigned char texels[4][4][4];  // RGBA, by row
  unsigned char stored[4][4][4];  // the same as texelFormat stores them
  MTLPixelFormat texelFormat = MTLPixelFormatRGBA8Unorm;
  float uniform[4] = {};
};
// The picture the fragment function "formFragment" gives, which a test sets before it draws.
extern FormPicture formPicture;

struct Rig
{
  std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
  std::shared_ptr<MTLCommandQueue> queue = device->newCommandQueue();
  std::shared_ptr<MTLLibrary> library;
  std::shared_ptr<MTLTexture> target;
  std::shared_ptr<MTLTexture> stencil;
  std::shared_ptr<MTLBuffer> verts = device->newBufferWithLength(4096, 0);
  std::shared_ptr<MTLBuffer> colour = device->newBufferWithLength(16, 0);

  explicit Rig(MTLPixelFormat format = MTLPixelFormatRGBA8Unorm, NSUInteger size = 4);

  std::shared_ptr<MTLRenderPipelineState> pipeline(bool blending, MTLBlendFactor src, MTLBlendFactor dst,
                                                   bool withFragment = true)
  {
    MTLRenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName("pixelVertex");
    if (withFragment)
      d.fragmentFunction = library->newFunctionWithName("constantFragment");
    d.vertexDescriptor = std::make_shared<MTLVertexDescriptor>();
    d.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat2, 0, 0};
    d.vertexDescriptor->layouts[0].stride = 8;
    d.colorAttachments[0].pixelFormat = target->pixelFormat();
    d.colorAttachments[0].blendingEnabled = blending;
    d.colorAttachments[0].sourceRGBBlendFactor = d.colorAttachments[0].sourceAlphaBlendFactor = src;
    d.colorAttachments[0].destinationRGBBlendFactor = d.colorAttachments[0].destinationAlphaBlendFactor = dst;
    d.stencilAttachmentPixelFormat = MTLPixelFormatStencil8;
    return device->newRenderPipelineStateWithDescriptor(d, nullptr);
  }

  void fillTarget(const unsigned char rgba[4])
  {
    for (NSUInteger y = 0; y < 4; y++)
      for (NSUInteger x = 0; x < 4; x++)
        std::memcpy(target->texel(x, y), rgba, target->bytesPerPixel());
  }

  // Draws window-pixel triangles in one pass with the pipeline and depth-stencil state.
  void draw(std::vector<float> xy, const float rgba[4], std::shared_ptr<MTLRenderPipelineState> state,
            MTLPrimitiveType type = MTLPrimitiveTypeTriangle, MTLCullMode cull = MTLCullModeNone,
            std::shared_ptr<MTLDepthStencilState> depthStencil = nullptr)
  {
    pass(xy, rgba, state, cull, depthStencil,
         [&](MTLRenderCommandEncoder& e) { e.drawPrimitives(type, 0, xy.size() / 2); });
  }

  // Draws the triangles that the indices name among the window-pixel vertices.
  void drawIndexed(std::vector<float> xy, const std::vector<uint32_t>& indices, MTLIndexType type, const float rgba[4],
                   std::shared_ptr<MTLRenderPipelineState> state)
  {
    std::shared_ptr<MTLBuffer> buffer = device->newBufferWithLength(indices.size() * sizeof(uint32_t), 0);
    auto* bytes = static_cast<unsigned char*>(buffer->contents());
    for (size_t i = 0; i < indices.size(); i++)
    {
      const uint16_t small = static_cast<uint16_t>(indices[i]);
      if (type == MTLIndexTypeUInt32)
        std::memcpy(bytes + i * 4, &indices[i], 4);
      else
        std::memcpy(bytes + i * 2, &small, 2);
    }
    pass(xy, rgba, state, MTLCullModeNone, nullptr, [&](MTLRenderCommandEncoder& e) {
      e.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, indices.size(), type, buffer, 0);
    });
  }

  template <class Issue>
  void pass(const std::vector<float>& xy, const float rgba[4], std::shared_ptr<MTLRenderPipelineState> state,
            MTLCullMode cull, std::shared_ptr<MTLDepthStencilState> depthStencil, Issue issue)
  {
    std::memcpy(verts->contents(), xy.data(), xy.size() * sizeof(float));
    std::memcpy(colour->contents(), rgba, sizeof(float) * 4);
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = MTLLoadActionLoad;
    pass.stencilAttachment.texture = stencil;
    pass.stencilAttachment.loadAction = MTLLoadActionLoad;
    std::shared_ptr<MTLCommandBuffer> cb = queue->commandBuffer();
    std::shared_ptr<MTLRenderCommandEncoder> e = cb->renderCommandEncoderWithDescriptor(pass);
    e->setRenderPipelineState(state);
    if (depthStencil)
      e->setDepthStencilState(depthStencil);
    e->setCullMode(cull);
    e->setFrontFacingWinding(MTLWindingCounterClockwise);
    e->setVertexBuffer(verts, 0, 0);
    e->setFragmentBuffer(colour, 0, 0);
    issue(*e);
    e->endEncoding();
    cb->commit();
  }

  const unsigned char* at(int x, int y) const { return target->texel(x, y); }
};

inline const std::vector<float> kFullQuad = {0, 0, 4, 0, 0, 4, 4, 0, 4, 4, 0, 4};
