// libFuzzer target: bytes handed to the bitmap loader as an encoded image, through memory and
// through a file. A decoded image is never larger than a bitmap of the editor, and its pixels
// never come from memory the decoder did not write (a table the input never defined, a block no
// scan coded): decoded twice from memory, over new memory filled first with one byte and then
// with another, it gives the same pixels.

#include "renderer/vector/VectorState.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/renderer/vector/RecordingBackend.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

void WriteSeed(void* context, void* data, int size)
{
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

void AddSeeds()
{
  std::vector<unsigned char> pixels(16 * 8 * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> png, jpeg;
  stbi_write_png_to_func(WriteSeed, &png, 16, 8, 4, pixels.data(), 16 * 4);
  stbi_write_jpg_to_func(WriteSeed, &jpeg, 16, 8, 4, pixels.data(), 80);
  fuzz::Require(fuzz::WriteFile(fuzz::SeedFolder() + "/rgba.png", png.data(), png.size()));
  fuzz::Require(fuzz::WriteFile(fuzz::SeedFolder() + "/rgba.jpg", jpeg.data(), jpeg.size()));
}

void CheckDecoded(NVGcontext* ctx, int image)
{
  if (image == 0)
    return;
  int w = 0, h = 0;
  vgGetImageSize(ctx, image, &w, &h);
  fuzz::Require(w > 0 && h > 0 && w <= 8192 && h <= 8192);
  vgDeleteImage(ctx, image);
}

// While a decode runs, the byte each new allocation is filled with (0: none is), as far as the
// largest of the decoder's tables and of the blocks of a picture it would make from them.
unsigned char gFill = 0;
constexpr size_t kFilled = 1 << 20;

void FillNewMemory(const volatile void* block, size_t size)
{
  if (gFill != 0)
    std::memset(const_cast<void*>(block), gFill, std::min(size, kFilled));
}
void FreeMemory(const volatile void*) {}

// The pixels the bytes decode to from memory, over new memory filled with `fill` (not 0: zeros,
// which fresh pages hold, would read as a valid empty table); empty when the loader refuses them.
std::vector<unsigned char> DecodedOver(unsigned char fill, RecordingBackend& backend, NVGcontext* ctx,
                                       std::vector<unsigned char> bytes)
{
  gFill = fill;
  const int image = vgCreateImageFromMemory(ctx, 0, bytes.data(), int(bytes.size()));
  gFill = 0;
  if (image == 0)
    return {};
  std::vector<unsigned char> pixels = backend.textures.at(image).data;
  CheckDecoded(ctx, image);
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::UsePrivateHome();
  __sanitizer_install_malloc_and_free_hooks(FillNewMemory, FreeMemory);
  if (!fuzz::SeedFolder().empty())
    AddSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static RecordingBackend backend;
  static NVGbackend table = backend.table();
  static NVGcontext* ctx = vgCreateContext(&table);
  static const std::string input = fuzz::ScratchPath("input.image");
  fuzz::Require(ctx != nullptr);
  const std::vector<unsigned char> bytes(data, data + size);
  fuzz::Require(DecodedOver(0x5A, backend, ctx, bytes) == DecodedOver(0xA5, backend, ctx, bytes));
  fuzz::Require(fuzz::WriteFile(input, data, size));
  CheckDecoded(ctx, vgCreateImageFromFile(ctx, input.c_str(), 0));
  return 0;
}
