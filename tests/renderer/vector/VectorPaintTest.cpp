#include "tests/renderer/vector/VectorFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {
void expectTransform(const float* t, std::initializer_list<float> expected)
{
  int i = 0;
  for (float e : expected)
    EXPECT_NEAR(t[i++], e, 1e-5f) << "element " << i - 1;
}

// Bytes an image writer hands its callback, appended to the vector it is given.
void AppendWritten(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// Whether the bytes decode to an image (deleted again at once).
bool Decodes(NVGcontext* ctx, std::vector<unsigned char> bytes)
{
  const int image = vgCreateImageFromMemory(ctx, 0, bytes.data(), int(bytes.size()));
  if (image)
    vgDeleteImage(ctx, image);
  return image != 0;
}

// A grey JPEG made segment by segment: every coefficient is 0, so each block of a scan takes one
// bit of its data for each table it is decoded with, which holds a single one-bit code.
struct Jpeg
{
  static constexpr unsigned char kSequential = 0xC0, kProgressive = 0xC2;

  std::vector<unsigned char> bytes;

  Jpeg() { Marker(0xD8); }
  Jpeg& Marker(unsigned char marker)
  {
    bytes.push_back(0xFF);
    bytes.push_back(marker);
    return *this;
  }
  Jpeg& Segment(unsigned char marker, std::vector<unsigned char> payload)
  {
    const size_t length = payload.size() + 2;
    Marker(marker);
    bytes.push_back(static_cast<unsigned char>(length >> 8));
    bytes.push_back(static_cast<unsigned char>(length));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  // Quantisation table `id`, all ones.
  Jpeg& Quantisation(int id)
  {
    std::vector<unsigned char> table(65, 1);
    table[0] = static_cast<unsigned char>(id);
    return Segment(0xDB, table);
  }
  // A frame of the given size and coding, of `components` components (ids from 1 on) on
  // quantisation table `table`.
  Jpeg& FrameHeader(int width, int height, unsigned char coding = kProgressive, int table = 0, int components = 1)
  {
    std::vector<unsigned char> header = {8,
                                         static_cast<unsigned char>(height >> 8),
                                         static_cast<unsigned char>(height),
                                         static_cast<unsigned char>(width >> 8),
                                         static_cast<unsigned char>(width),
                                         static_cast<unsigned char>(components)};
    for (int id = 1; id <= components; ++id)
      header.insert(header.end(), {static_cast<unsigned char>(id), 0x11, static_cast<unsigned char>(table)});
    return Segment(coding, header);
  }
  // Quantisation table 0 and a progressive frame on it.
  Jpeg& Frame(int width, int height) { return Quantisation(0).FrameHeader(width, height); }
  // A table of the class (0 DC, 1 AC) and id whose only code, "0", stands for a zero coefficient
  // (DC) or the end of the block (AC).
  Jpeg& Table(int tableClass, int id)
  {
    std::vector<unsigned char> table(18, 0);
    table[0] = static_cast<unsigned char>(tableClass << 4 | id);
    table[1] = 1;
    return Segment(0xC4, table);
  }
  // A scan of component 1 with the DC and AC table selectors, over coefficients start to end,
  // at the successive approximation `bits` (the bit refined, the bit sent), and its data: `blocks`
  // zero bits, which code that many blocks of a progressive scan, half as many of a sequential one
  // (a DC and an AC code each).
  Jpeg& Scan(int dcTable, int acTable, int start, int end, size_t blocks, unsigned char bits = 0)
  {
    Segment(0xDA, {1, 1, static_cast<unsigned char>(dcTable << 4 | acTable), static_cast<unsigned char>(start),
                   static_cast<unsigned char>(end), bits});
    bytes.insert(bytes.end(), (blocks + 7) / 8, 0);
    return *this;
  }
  std::vector<unsigned char> End() { return Marker(0xD9).bytes; }
};
}  // namespace

TEST(VectorTransform, MultiplyInvertAndPoint)
{
  float t[6], s[6];
  vgTransformSetScale(t, 2, 3);
  vgTransformSetTranslate(s, 10, 20);
  vgTransformMultiply(t, s);  // scale, then translate
  expectTransform(t, {2, 0, 0, 3, 10, 20});
  vgTransformSetTranslate(s, 10, 20);
  vgTransformPremultiply(s, t);  // scale and translate first, then this translation
  float x, y;
  vgTransformPoint(&x, &y, s, 1, 1);
  EXPECT_FLOAT_EQ(x, 2 + 10 + 10);
  EXPECT_FLOAT_EQ(y, 3 + 20 + 20);

  float r[6], inv[6];
  vgTransformSetRotate(r, 0.7f);
  vgTransformMultiply(r, t);
  ASSERT_EQ(vgTransformInvert(inv, r), 1);
  vgTransformMultiply(inv, r);
  expectTransform(inv, {1, 0, 0, 1, 0, 0});

  const float singular[6] = {1, 0, 0, 0, 5, 5};
  float out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(vgTransformInvert(out, singular), 0);
  expectTransform(out, {1, 0, 0, 1, 0, 0});
}

TEST(VectorColor, HslWrapsHueAndMixClampsU)
{
  const NVGcolor a = vgColorHSLA(-0.25f, 1, 0.5f, 255);
  const NVGcolor b = vgColorHSLA(0.75f, 1, 0.5f, 255);
  for (int i = 0; i < 4; i++)
    EXPECT_FLOAT_EQ(a.rgba[i], b.rgba[i]);
  const NVGcolor red = vgColorHSL(0, 1, 0.5f);
  EXPECT_NEAR(red.r, 1, 1e-6);
  EXPECT_NEAR(red.g, 0, 1e-6);
  EXPECT_NEAR(red.b, 0, 1e-6);

  const NVGcolor c0 = vgColorRGBA(255, 0, 0, 255), c1 = vgColorRGBAf(0, 0, 1, 0.5f);
  EXPECT_FLOAT_EQ(vgColorMix(c0, c1, 2).b, 1);
  EXPECT_FLOAT_EQ(vgColorMix(c0, c1, 2).a, 0.5f);
  EXPECT_FLOAT_EQ(vgColorMix(c0, c1, -1).r, 1);
  EXPECT_FLOAT_EQ(vgColorMix(c0, c1, 0.5f).a, 0.75f);
}

TEST_F(VectorTest, PaintEncodings)
{
  const NVGcolor w = vgColorRGBf(1, 1, 1), k = vgColorRGBf(0, 0, 0);

  const NVGpaint flat = vgLinearGradient(ctx, 5, 5, 5, 5, w, k);  // equal end points
  expectTransform(flat.xform, {1, 0, 0, 1, 5, 5 - 1e5f});
  EXPECT_EQ(flat.feather, 1.0f);
  EXPECT_EQ(flat.extent[1], 1e5f);

  const NVGpaint linear = vgLinearGradient(ctx, 0, 0, 0, 40, w, k);
  EXPECT_EQ(linear.feather, 40.0f);
  EXPECT_FLOAT_EQ(linear.extent[1], 1e5f + 20);

  const NVGpaint radial = vgRadialGradient(ctx, 10, 20, 5, 5.5f, w, k);  // outr < inr + 1
  EXPECT_EQ(radial.feather, 1.0f);
  EXPECT_FLOAT_EQ(radial.radius, 5.25f);
  expectTransform(radial.xform, {1, 0, 0, 1, 10, 20});

  const NVGpaint box = vgRoundedBoxGradient(ctx, 10, 10, 20, 40, 3, 8, w, k);
  expectTransform(box.xform, {1, 0, 0, 1, 20, 30});
  EXPECT_EQ(box.extent[0], 10);
  EXPECT_EQ(box.feather, 8);

  const NVGpaint image = vgImagePaint(ctx, 3, 4, 16, 8, 0, 7, 0.5f);
  EXPECT_EQ(image.image, 7);
  EXPECT_EQ(image.feather, 0);
  EXPECT_EQ(image.innerColor.a, 0.5f);
}

TEST_F(VectorTest, PaintsAreGivenInTheUserSpaceOfTheSetterCall)
{
  vgTranslate(ctx, 10, 0);
  vgScale(ctx, 2, 2);
  vgSetFillPaint(ctx, vgRadialGradient(ctx, 5, 5, 1, 2, vgColorRGBf(1, 1, 1), vgColorRGBf(0, 0, 0)));
  expectTransform(vgGetState(ctx)->fill.xform, {2, 0, 0, 2, 20, 10});
  float got[6];
  vgGetTransform(ctx, got);
  expectTransform(got, {2, 0, 0, 2, 10, 0});
  vgGetTransform(ctx, nullptr);
}

TEST_F(VectorTest, ScissorSetIntersectAndReset)
{
  vgSetScissor(ctx, 10, 10, -5, 20);  // negative width: set, but empty
  EXPECT_EQ(vgGetState(ctx)->scissor.extent[0], 0.0f);
  EXPECT_EQ(vgGetState(ctx)->scissor.extent[1], 10.0f);
  vgResetScissor(ctx);
  EXPECT_EQ(vgGetState(ctx)->scissor.extent[0], -1.0f);

  vgIntersectScissor(ctx, 0, 0, 50, 50);  // no scissor yet: a plain set
  vgTranslate(ctx, 10, 10);
  vgIntersectScissor(ctx, 20, 20, 100, 100);  // (30, 30)-(130, 130) on screen meets (0, 0)-(50, 50)
  const NVGscissor& s = vgGetState(ctx)->scissor;
  EXPECT_FLOAT_EQ(s.extent[0], 10);
  EXPECT_FLOAT_EQ(s.extent[1], 10);
  EXPECT_FLOAT_EQ(s.xform[4], 40);
  EXPECT_FLOAT_EQ(s.xform[5], 40);
}

TEST_F(VectorTest, ImagesDecodeIntoRgbaTextures)
{
  const unsigned char pixels[2 * 1 * 4] = {255, 0, 0, 255, 0, 0, 255, 128};
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(pixels, 8, 2, 1, 4, &size);
  ASSERT_NE(png, nullptr);
  const int image = vgCreateImageFromMemory(ctx, NVG_IMAGE_NEAREST, png, size);
  STBIW_FREE(png);
  ASSERT_GT(image, 0);
  const RecordedTexture& t = backend.textures.at(image);
  EXPECT_EQ(t.type, NVG_TEXTURE_RGBA);
  EXPECT_EQ(t.flags, NVG_IMAGE_NEAREST);
  EXPECT_EQ(t.data, std::vector<unsigned char>(pixels, pixels + 8));

  int w = 0, h = 0;
  vgGetImageSize(ctx, image, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  const unsigned char replaced[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  vgReplaceImagePixels(ctx, image, replaced);
  EXPECT_EQ(backend.textures.at(image).data[7], 8);
  vgDeleteImage(ctx, image);
  EXPECT_EQ(backend.textures.count(image), 0u);

  unsigned char garbage[16] = {1, 2, 3};
  EXPECT_EQ(vgCreateImageFromMemory(ctx, 0, garbage, sizeof(garbage)), 0);
  EXPECT_EQ(vgCreateImageFromFile(ctx, "/nonexistent/image.png", 0), 0);
  EXPECT_STREQ(stbi_failure_reason(), "can't fopen");
}

// PNG and JPEG are decoded, other formats are not. A bitmap larger than any the editor draws is
// refused from its header, before its pixels are decoded, and a JPEG whose Huffman table holds
// more codes than the format allows before it reaches the decoder.
TEST_F(VectorTest, OnlyPngAndJpegOfABitmapsSizeAreDecoded)
{
  auto encoded = [](auto write, int w, int h) {
    std::vector<unsigned char> bytes;
    const std::vector<unsigned char> grey(size_t(w) * size_t(h), 128);
    write(AppendWritten, &bytes, w, h, grey.data());
    return bytes;
  };
  auto png = [&](int w, int h) {
    return encoded([](stbi_write_func* f, void* c, int w, int h,
                      const unsigned char* p) { stbi_write_png_to_func(f, c, w, h, 1, p, w); },
                   w, h);
  };
  auto jpeg = encoded([](stbi_write_func* f, void* c, int w, int h,
                         const unsigned char* p) { stbi_write_jpg_to_func(f, c, w, h, 1, p, 90); },
                      8, 8);
  auto tga = encoded(
    [](stbi_write_func* f, void* c, int w, int h, const unsigned char* p) { stbi_write_tga_to_func(f, c, w, h, 1, p); },
    4, 4);
  auto bmp = encoded(
    [](stbi_write_func* f, void* c, int w, int h, const unsigned char* p) { stbi_write_bmp_to_func(f, c, w, h, 1, p); },
    4, 4);
  const std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0,  0,
                                          0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D', 1,   0,   ';'};
  std::vector<unsigned char> pngEmptyData = png(4, 4);  // an empty image data chunk after the header's
  const unsigned char emptyChunk[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
  pngEmptyData.insert(pngEmptyData.begin() + 33, std::begin(emptyChunk), std::end(emptyChunk));
  const std::vector<unsigned char> jpegCountsPast256 = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x71, 0x00, 0x32, 0xD9};
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    bool decoded;
  };
  const Case cases[] = {
    {"PNG as wide as a bitmap may be", png(8192, 1), true},
    {"PNG a pixel wider", png(8193, 1), false},
    {"PNG far taller", png(1, 16000), false},
    {"PNG with an empty image data chunk", pngEmptyData, false},
    {"JPEG", jpeg, true},
    {"JPEG with more than 256 Huffman codes", jpegCountsPast256, false},
    {"JPEG cut short in a table", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 100), false},
    {"TGA", tga, false},
    {"BMP", bmp, false},
    {"GIF", gif, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decodes(ctx, c.bytes), c.decoded) << c.what;
}

// A PNG chunk that claims more bytes than the file holds is refused before the decoder sizes a
// buffer by the claim: whether the file goes on after the chunk's header or ends within it.
TEST_F(VectorTest, PngChunkRunningPastTheEndIsRefusedBeforeDecoding)
{
  int size = 0;
  const unsigned char grey[16] = {};
  unsigned char* encoded = stbi_write_png_to_mem(grey, 4, 4, 4, 1, &size);
  const std::vector<unsigned char> png(encoded, encoded + size);
  STBIW_FREE(encoded);
  const size_t dataChunk = 33;  // after the signature and the header chunk
  ASSERT_EQ(std::string(png.begin() + dataChunk + 4, png.begin() + dataChunk + 8), "IDAT");

  std::vector<unsigned char> claimsTwoGigabytes = png;
  const unsigned char twoGigabytes[] = {0x7F, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(twoGigabytes), std::end(twoGigabytes), claimsTwoGigabytes.begin() + dataChunk);
  std::vector<unsigned char> endsInAHeader(png.begin(), png.begin() + dataChunk);
  const unsigned char header[] = {0x48, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x01};
  endsInAHeader.insert(endsInAHeader.end(), std::begin(header), std::end(header));

  for (std::vector<unsigned char> bytes : {claimsTwoGigabytes, endsInAHeader})
  {
    EXPECT_EQ(vgCreateImageFromMemory(ctx, 0, bytes.data(), int(bytes.size())), 0);
    EXPECT_STREQ(stbi_failure_reason(), "bad chunk");
  }
}

// A scan must select tables that a table segment before it defined: the DC table of each of its
// components when it codes DC coefficients, the AC table when it codes AC ones; in a sequential
// frame, which decodes every coefficient whatever the scan names, both. The frame's components
// need their quantisation tables defined before the first scan, and each a scan that codes its
// blocks (a first DC scan, in a progressive frame). Other streams, and tables defined only after
// the scan, are refused before the decoder would decode with tables it never filled, or make
// pixels of blocks it never wrote; so are table segments of a class or id the format lacks.
TEST_F(VectorTest, JpegsOnUndefinedTablesOrUncodedComponentsAreRefused)
{
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* refusal;  // null: decoded
  };
  const char* undefined = "undefined table";
  const char* damaged = "bad JPEG segment";
  auto sequential = [](int components = 1) {
    return Jpeg().Quantisation(0).FrameHeader(8, 8, Jpeg::kSequential, 0, components);
  };
  const Case cases[] = {
    {"DC scan", Jpeg().Frame(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), nullptr},
    {"DC scan on DC table 3, naming an AC table of none", Jpeg().Frame(8, 8).Table(0, 3).Scan(3, 2, 0, 0, 1).End(),
     nullptr},
    {"DC scan on a DC table of none", Jpeg().Frame(8, 8).Table(0, 0).Scan(1, 0, 0, 0, 1).End(), undefined},
    {"DC scan on an AC table", Jpeg().Frame(8, 8).Table(1, 0).Scan(0, 0, 0, 0, 1).End(), undefined},
    {"DC refinement, whose bits go plain, naming a DC table of none",
     Jpeg().Frame(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1, 0x01).Scan(3, 0, 0, 0, 1, 0x10).End(), nullptr},
    {"DC table defined after the scan", Jpeg().Frame(8, 8).Scan(0, 0, 0, 0, 1).Table(0, 0).End(), undefined},
    {"AC scan, naming a DC table of none",
     Jpeg().Frame(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).Table(1, 1).Scan(2, 1, 1, 63, 1).End(), nullptr},
    {"AC scan on an AC table of none",
     Jpeg().Frame(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).Table(1, 1).Scan(0, 0, 1, 63, 1).End(), undefined},
    {"table id 4", Jpeg().Frame(8, 8).Table(0, 4).Scan(0, 0, 0, 0, 1).End(), damaged},
    {"table class 2", Jpeg().Frame(8, 8).Table(2, 0).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), damaged},
    {"sequential scan", sequential().Table(0, 0).Table(1, 1).Scan(0, 1, 0, 63, 2).End(), nullptr},
    {"sequential scan naming DC coefficients alone, on an AC table of none",
     sequential().Table(0, 0).Scan(0, 1, 0, 0, 2).End(), undefined},
    {"sequential scan on a DC table of none", sequential().Table(1, 0).Scan(0, 0, 0, 63, 2).End(), undefined},
    {"sequential frame without a quantisation table",
     Jpeg().FrameHeader(8, 8, Jpeg::kSequential).Table(0, 0).Table(1, 0).Scan(0, 0, 0, 63, 2).End(), undefined},
    {"progressive frame without a quantisation table", Jpeg().FrameHeader(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).End(),
     undefined},
    {"frame on quantisation table 1, of none",
     Jpeg().Quantisation(0).FrameHeader(8, 8, Jpeg::kProgressive, 1).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), undefined},
    {"quantisation table defined after the frame",
     Jpeg().FrameHeader(8, 8).Quantisation(0).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), nullptr},
    {"quantisation table defined after the first scan",
     Jpeg().FrameHeader(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).Quantisation(0).Table(1, 1).Scan(0, 1, 1, 63, 1).End(),
     undefined},
    {"quantisation table id 4", Jpeg().Quantisation(4).Frame(8, 8).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), damaged},
    {"frame on quantisation table 4",
     Jpeg().Quantisation(0).FrameHeader(8, 8, Jpeg::kProgressive, 4).Table(0, 0).Scan(0, 0, 0, 0, 1).End(), damaged},
    {"sequential frame of three components, one scanned",
     sequential(3).Table(0, 0).Table(1, 0).Scan(0, 0, 0, 63, 2).End(), "uncoded component"},
    {"progressive frame with an AC scan alone", Jpeg().Frame(8, 8).Table(1, 0).Scan(0, 0, 1, 63, 1).End(),
     "uncoded component"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = c.bytes;
    const int image = vgCreateImageFromMemory(ctx, 0, bytes.data(), int(bytes.size()));
    if (c.refusal)
    {
      EXPECT_EQ(image, 0);
      EXPECT_STREQ(stbi_failure_reason(), c.refusal);
      continue;
    }
    ASSERT_GT(image, 0);
    EXPECT_EQ(backend.textures.at(image).data[0], 128);  // grey: every coefficient is 0
    vgDeleteImage(ctx, image);
  }
}

// A JPEG declaring far more blocks than its scans' data could code (each takes at least a bit) is
// refused before the decoder allocates for the whole picture: a flat picture coded with the
// shortest codes is decoded, even cut short by half, but not the same data under a larger size.
TEST_F(VectorTest, JpegFramesFarLargerThanTheirDataAreRefused)
{
  auto flat = [](int width, int height, size_t blocks) {
    return Jpeg().Frame(width, height).Table(0, 0).Scan(0, 0, 0, 0, blocks).End();
  };
  auto written = [](int components) {  // a flat 1024 x 1024 picture as an encoder writes it
    std::vector<unsigned char> bytes;
    const std::vector<unsigned char> pixels(size_t(1024) * 1024 * size_t(components), 200);
    stbi_write_jpg_to_func(AppendWritten, &bytes, 1024, 1024, components, pixels.data(), 50);
    return bytes;
  };
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    bool decoded;
  };
  const Case cases[] = {
    {"flat grey picture as written", written(1), true},
    {"flat colour picture as written", written(3), true},
    {"64 x 64, every block coded", flat(64, 64, 64), true},
    {"64 x 64, half the blocks coded", flat(64, 64, 32), true},
    {"64 x 64, a third of the blocks coded", flat(64, 64, 24), false},
    {"2048 x 2048, 64 blocks coded", flat(2048, 2048, 64), false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decodes(ctx, c.bytes), c.decoded);
    if (!c.decoded)
    {
      EXPECT_STREQ(stbi_failure_reason(), "too little data");
    }
  }
}
