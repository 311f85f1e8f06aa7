/*
 * Supplies the shader functions that the rig's pipelines name, and builds the rig. The constructor
 * registers those functions by name, loads a library from data naming them, and makes a square
 * colour target and a Stencil8 stencil of the size asked for. Vertex positions come in 4 x 4
 * window pixels, and constantFragment paints the colour in fragment buffer 0. Two specialised
 * fragment functions hand out span bodies. One is chosen by whether buffer 0 has contents and is
 * counted in specialisations. The other reads the global formPicture at each span, so a test sets
 * that picture before it draws.
 */
#include "tests/platform/Metal/MetalRig.h"

#include <algorithm>
#include <cstring>

int specialisations = 0;
FormPicture formPicture;

namespace {

// Maps 0..4 on each axis to clip space -1..1 and flips y so window row 0 is at the top: (0, 0)
// goes to (-1, 1) and (4, 4) goes to (1, -1).
void pixelVertex(const MTLVertexIn& in, const MTLShaderResources&, MTLVertexOut* out)
{
  out->position[0] = in.attributes[0][0] / 2.0f - 1.0f;
  out->position[1] = 1.0f - in.attributes[0][1] / 2.0f;
  out->position[2] = 0.0f;
  out->position[3] = 1.0f;
  std::memset(out->varyings, 0, sizeof(out->varyings));
}

bool constantFragment(const MTLFragmentIn&, const MTLShaderResources& resources, float colour[4])
{
  std::memcpy(colour, resources.buffers[0].contents(), sizeof(float) * 4);
  return colour[3] >= 0.0f;  // a negative alpha asks for a discard
}

// Draws nothing on its own; its specialiser counts its calls and gives every draw that binds a
// colour a span body that paints each fragment of a span with it.
bool discardingFragment(const MTLFragmentIn&, const MTLShaderResources&, float*)
{
  return false;
}

void constantSpan(const MTLFragmentSpan& span, const MTLShaderResources& resources, MTLFragmentColours& out)
{
  for (int i = 0; i < span.count; i++)
    out.kept[i] = constantFragment(span.first, resources, out.colours[i]);
}

void discardingSpan(const MTLFragmentSpan& span, const MTLShaderResources&, MTLFragmentColours& out)
{
  std::fill(out.kept, out.kept + span.count, false);
}

MTLFragmentSpanBody specialiseFragment(const MTLShaderResources& resources)
{
  specialisations++;
  return resources.buffers[0].contents() ? constantSpan : discardingSpan;
}

void formSpan(const MTLFragmentSpan& span, const MTLShaderResources&, MTLFragmentColours& out)
{
  const FormPicture& p = formPicture;
  // The span's first fragment picks the picture's row and starting column, and later fragments
  // walk right along that row, so a span must stay within the picture's 4 columns.
  const int x = static_cast<int>(span.first.position[0]), y = static_cast<int>(span.first.position[1]);
  out.form = p.form;
  if (p.form == MTLFragmentColours::Texels)
  {
    out.texels = p.stored[y][x];
    out.texelFormat = p.texelFormat;
    return;
  }
  for (int i = 0; i < span.count; i++)
  {
    for (int c = 0; c < 4; c++)
      out.colours[i][c] = p.uniformSource ? p.uniform[c] : p.texels[y][x + i][c] * (1.0f / 255.0f);
    out.kept[i] = true;
  }
}

MTLFragmentSpanBody specialiseForm(const MTLShaderResources&)
{
  return formSpan;
}

const char kLibrary[] =
  "MTLB"
  "pixelVertex\0"
  "constantFragment\0"
  "specialisedFragment\0"
  "formFragment\0";

}  // namespace

Rig::Rig(MTLPixelFormat format, NSUInteger size)
{
  MTLRegisterVertexFunction("pixelVertex", pixelVertex);
  MTLRegisterFragmentFunction("constantFragment", constantFragment);
  MTLRegisterFragmentFunction("specialisedFragment", discardingFragment, specialiseFragment);
  MTLRegisterFragmentFunction("formFragment", discardingFragment, specialiseForm);
  library = device->newLibraryWithData(kLibrary, sizeof(kLibrary), nullptr);
  target = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, size, size, false));
  stencil = device->newTextureWithDescriptor(
    MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatStencil8, size, size, false));
}
