// Images of the vector context: decoded here, owned by the back end as textures.
#include "renderer/vector/VectorState.h"

#include "framework/RegularFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// The editor's bitmaps are PNG or JPEG files: the decoder knows no other format. Its thread-local
// flags and failure text are set aside for each thread when the library that holds them is loaded
// (the initial-exec model), not allocated at a thread's first use of them: told of no thread-local
// keyword, the decoder would choose its own, which leaves the model to the compiler.
#define STBI_NO_THREAD_LOCALS
#define STBI_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {
// No bitmap the editor draws is larger, at any scale; a header that says more is not decoded.
constexpr int kLargestSide = 8192;
// A file holding more than such a bitmap would need is no bitmap of the editor either.
constexpr size_t kLargestFile = size_t(kLargestSide) * kLargestSide;

// A component of a JPEG frame: its id, the quantisation table it uses, and whether a scan has
// coded its blocks yet.
struct JpegComponent
{
  unsigned char id, quantisation;
  bool coded;
};

// What a JPEG stream has declared so far: the Huffman tables it defined, by class (0 DC, 1 AC)
// and id; the quantisation tables it defined, by id; and its frame, progressive or not, and the
// frame's components (at most four).
struct JpegDeclared
{
  bool huffman[2][4] = {};
  bool quantisation[4] = {};
  bool progressive = false;
  JpegComponent components[4] = {};
  size_t componentCount = 0;
};

// True when a table segment holds whole tables of at most 256 codes each, of the two classes and
// four ids the format has, and records each table it defines. The decoder trusts the counts and
// would write past its tables; a class or id past the last would index past them.
bool ReadHuffmanTables(const unsigned char* table, size_t length, JpegDeclared& declared)
{
  size_t at = 0;
  while (at < length)
  {
    if (length - at < 17)
      return false;
    const unsigned tableClass = table[at] >> 4, id = table[at] & 15;
    if (tableClass > 1 || id > 3)
      return false;
    size_t codes = 0;
    for (int i = 1; i <= 16; ++i)
      codes += table[at + size_t(i)];
    if (codes > 256)
      return false;
    declared.huffman[tableClass][id] = true;
    at += 17 + codes;
  }
  return at == length;
}

// True when a quantisation table segment holds whole tables of 64 values, of one or two bytes, of
// the four ids the format has, and records each table it defines.
bool ReadQuantisationTables(const unsigned char* table, size_t length, JpegDeclared& declared)
{
  size_t at = 0;
  while (at < length)
  {
    const unsigned valueBytes = (table[at] >> 4) + 1u, id = table[at] & 15;
    if (valueBytes > 2 || id > 3 || length - at < 1 + 64 * valueBytes)
      return false;
    declared.quantisation[id] = true;
    at += 1 + 64 * valueBytes;
  }
  return true;
}

// Reads a scan header: true when each component of the scan selects tables that a segment before
// the scan defined, and each component of the frame has its quantisation table, as the decoder
// would decode with tables it never filled. A sequential frame's scan decodes every coefficient of
// its blocks, whatever spectral selection it names, with both the DC and the AC table of each
// component. A progressive frame's scan needs the DC table when it codes DC coefficients first
// (its spectral selection starts at 0, and it refines no earlier bits: a refinement sends its DC
// bits plain), the AC table when it codes AC ones (the selection ends past 0). Records the frame
// components whose blocks the scan codes from nothing: every scan of a sequential frame, the
// first DC scan of a progressive one.
bool ReadScan(const unsigned char* scan, size_t length, JpegDeclared& declared)
{
  for (size_t i = 0; i < declared.componentCount; ++i)
    if (!declared.quantisation[declared.components[i].quantisation])
      return false;
  const size_t components = length > 0 ? scan[0] : 0;
  if (length < 1 + 2 * components + 3)
    return false;
  const unsigned char spectralStart = scan[1 + 2 * components], spectralEnd = scan[2 + 2 * components];
  const bool usesDc = !declared.progressive || (spectralStart == 0 && scan[3 + 2 * components] >> 4 == 0);
  const bool usesAc = !declared.progressive || spectralEnd > 0;
  auto isDefined = [&](unsigned tableClass, unsigned id) { return id <= 3 && declared.huffman[tableClass][id]; };
  for (size_t i = 0; i < components; ++i)
  {
    const unsigned char selectors = scan[2 + 2 * i];
    if ((usesDc && !isDefined(0, selectors >> 4)) || (usesAc && !isDefined(1, selectors & 15)))
      return false;
    for (size_t c = 0; c < declared.componentCount; ++c)
      declared.components[c].coded |= usesDc && declared.components[c].id == scan[1 + 2 * i];
  }
  return true;
}

// Whether a scan has coded the blocks of every component of the frame: the decoder would make a
// component that none coded from memory it never wrote.
bool EveryComponentCoded(const JpegDeclared& declared)
{
  for (size_t i = 0; i < declared.componentCount; ++i)
    if (!declared.components[i].coded)
      return false;
  return true;
}

// Reads a frame header of the given start-of-frame marker: records whether it is progressive and
// its components, and adds the 8 x 8 blocks they cover to `blocks` (each covers the image at its
// sampling factors' share of the largest ones). False for a header too short to hold its
// components, more components than the decoder takes, or one naming a quantisation table of an id
// the format lacks.
bool ReadFrame(unsigned char marker, const unsigned char* frame, size_t length, JpegDeclared& declared, size_t& blocks)
{
  const size_t components = length >= 6 ? frame[5] : 0;
  if (length < 6 + 3 * components || components > 4)
    return false;
  declared.progressive = marker == 0xC2;
  declared.componentCount = components;
  const size_t height = size_t(frame[1]) << 8 | frame[2], width = size_t(frame[3]) << 8 | frame[4];
  size_t mostAcross = 0, mostDown = 0;
  for (size_t i = 0; i < components; ++i)
  {
    const unsigned char* component = frame + 6 + 3 * i;  // id, sampling factors, quantisation table
    if (component[2] > 3)
      return false;
    declared.components[i] = {component[0], component[2], false};
    mostAcross = std::max<size_t>(mostAcross, component[1] >> 4);
    mostDown = std::max<size_t>(mostDown, component[1] & 15);
  }
  auto blocksAlong = [](size_t pixels, size_t factor, size_t most) {
    return (pixels * factor + 8 * most - 1) / (8 * most);
  };
  for (size_t i = 0; i < components && mostAcross > 0 && mostDown > 0; ++i)
    blocks += blocksAlong(width, frame[7 + 3 * i] >> 4, mostAcross) *
              blocksAlong(height, frame[7 + 3 * i] & 15, mostDown);
  return true;
}

// The most 8 x 8 blocks a stream may declare per byte of its scans' data. Each block takes at
// least one bit of scan data, the code of its DC coefficient, however short the tables make it:
// no whole stream reaches more than 8 blocks a byte, and a flat picture coded with one-bit codes
// comes near. Twice that still lets a stream cut short by half decode, as the decoder fills in
// what is missing; a few hundred bytes declaring 8192 x 8192 pixels, which the decoder would
// allocate for in full, are refused.
constexpr size_t kMostBlocksPerScanByte = 16;

// Why a JPEG stream must not reach the decoder, or null when it may: tables it could overrun, a
// scan on tables never defined, a component no scan coded, or a frame far larger than its scans'
// data could code. The walk follows the stream's markers: segments by their lengths, entropy-coded
// data up to the next marker. A stream it cannot follow to its end is refused as well, as the
// decoder would refuse it.
const char* JpegRefusal(const unsigned char* data, size_t size)
{
  constexpr const char* kDamaged = "bad JPEG segment";
  auto restart = [](unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; };
  // A start of frame, of any coding: 0xC4 and 0xCC are table segments, 0xC8 is reserved.
  auto frame = [](unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
  };
  JpegDeclared declared;
  size_t blocks = 0, scanBytes = 0;
  size_t at = 0;
  bool started = false;
  while (at < size)
  {
    if (data[at] != 0xFF)
      return kDamaged;
    while (at < size && data[at] == 0xFF)  // fill bytes
      ++at;
    if (at == size)
      return kDamaged;
    const unsigned char marker = data[at++];
    if (!started)
    {
      if (marker != 0xD8)  // start of image
        return kDamaged;
      started = true;
      continue;
    }
    if (marker == 0xD9)  // end of image
    {
      if (!EveryComponentCoded(declared))
        return "uncoded component";
      return blocks > kMostBlocksPerScanByte * scanBytes ? "too little data" : nullptr;
    }
    if (restart(marker) || marker == 0x01)
      continue;
    if (size - at < 2)
      return kDamaged;
    const size_t length = size_t(data[at]) << 8 | data[at + 1];
    if (length < 2 || size - at < length)
      return kDamaged;
    const unsigned char* payload = data + at + 2;
    if ((marker == 0xC4 && !ReadHuffmanTables(payload, length - 2, declared)) ||
        (marker == 0xDB && !ReadQuantisationTables(payload, length - 2, declared)) ||
        (frame(marker) && !ReadFrame(marker, payload, length - 2, declared, blocks)))
      return kDamaged;
    if (marker == 0xDA && !ReadScan(payload, length - 2, declared))
      return "undefined table";
    at += length;
    if (marker == 0xDA)  // start of scan: its data runs to the next marker
      for (; at < size && !(data[at] == 0xFF && at + 1 < size && data[at + 1] != 0 && !restart(data[at + 1])); ++at)
        ++scanBytes;
  }
  return kDamaged;
}

// True when every chunk of a PNG stream, up to its end chunk, lies within the stream, and no image
// data chunk is empty. The decoder grows its data buffer to the length a chunk claims before it
// finds the bytes missing, so a few hundred bytes could make it ask gigabytes; and it would copy an
// empty data chunk into a buffer it has not yet made. Encoders write neither.
bool PngChunksFit(const unsigned char* data, size_t size)
{
  auto word = [&](size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
  };
  for (size_t at = 8; at < size && size - at >= 12;)  // length, type, data, check sum
  {
    const uint32_t length = word(at);
    const unsigned char* type = data + at + 4;
    if (size - at - 12 < length || (length == 0 && std::memcmp(type, "IDAT", 4) == 0))
      return false;
    if (std::memcmp(type, "IEND", 4) == 0)
      return true;
    at += 12 + size_t(length);
  }
  return false;
}

// Decodes PNG or JPEG bytes to RGBA and makes a texture of them; 0 for bytes of another format,
// damaged ones, or an image larger than any the editor draws.
int CreateTextureFromEncoded(NVGcontext* ctx, int imageFlags, const unsigned char* data, size_t size)
{
  if (size == 0 || size > kLargestFile)
    return 0;
  if (const char* refusal = data[0] == 0xFF ? JpegRefusal(data, size) : nullptr)
  {
    stbi__err(refusal, "JPEG stream the decoder must not be given");
    return 0;
  }
  if (data[0] == 0x89 && !PngChunksFit(data, size))
  {
    stbi__err("bad chunk", "PNG chunk running past the end of the file");
    return 0;
  }
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &n))
    return 0;
  if (w > kLargestSide || h > kLargestSide)
  {
    stbi__err("too large", "Image larger than any bitmap of the editor");
    return 0;
  }
  unsigned char* pixels = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
  if (!pixels)
    return 0;
  const int image = vgCreateImageFromPixels(ctx, w, h, imageFlags, pixels);
  stbi_image_free(pixels);
  return image;
}
}  // namespace

int vgCreateImageFromFile(NVGcontext* ctx, const char* path, int imageFlags)
{
  stbi_set_unpremultiply_on_load(1);
  stbi_convert_iphone_png_to_rgb(1);
  std::string bytes;
  if (!iplug::ReadRegularFile(path, kLargestFile, bytes))
  {
    stbi__err("can't fopen", "Unable to open file");
    return 0;
  }
  return CreateTextureFromEncoded(ctx, imageFlags, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int vgCreateImageFromMemory(NVGcontext* ctx, int imageFlags, unsigned char* data, int size)
{
  if (!data || size <= 0)
    return 0;
  return CreateTextureFromEncoded(ctx, imageFlags, data, size_t(size));
}

int vgCreateImageFromPixels(NVGcontext* ctx, int w, int h, int imageFlags, const unsigned char* rgba)
{
  return ctx->params.renderCreateTexture(ctx->params.userPtr, NVG_TEXTURE_RGBA, w, h, imageFlags, rgba);
}

void vgReplaceImagePixels(NVGcontext* ctx, int image, const unsigned char* data)
{
  int w = 0, h = 0;
  ctx->params.renderGetTextureSize(ctx->params.userPtr, image, &w, &h);
  ctx->params.renderUpdateTexture(ctx->params.userPtr, image, 0, 0, w, h, data);
}

void vgDeleteImage(NVGcontext* ctx, int image)
{
  ctx->params.renderDeleteTexture(ctx->params.userPtr, image);
}
