// Platform fonts: the three loaders, the font-data record read from a font's tables, and the
// descriptor cache.

#include "platform-mac/IGraphicsCoreText.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/IPlugPaths.h"
#include "platform/shared/FourCC.h"
#include "platform/shared/Utf8.h"

namespace iplug::igraphics {

namespace {
using fourcc::Code;

// Big-endian reads of font data; callers check with Has before they read.
class FontBytes
{
public:
  FontBytes(const unsigned char* bytes, size_t length) : mBytes(bytes), mLength(length) {}

  // Has compares the size with the length left after the offset instead of adding offset and size,
  // so a huge offset or size cannot wrap around. For example, with length 10, offset 8 and size 4,
  // the test 4 <= 2 fails.
  bool Has(uint64_t offset, uint64_t size) const { return offset <= mLength && size <= mLength - offset; }
  // U16 reads two bytes with the first as the high byte. It does no bounds check of its own, so
  // every read must lie inside a range that Has has already passed.
  uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(mBytes[offset] << 8 | mBytes[offset + 1]); }
  int16_t S16(uint64_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(uint64_t offset) const { return uint32_t(U16(offset)) << 16 | U16(offset + 2); }
  const unsigned char* At(uint64_t offset) const { return mBytes + offset; }

private:
  const unsigned char* mBytes;
  size_t mLength;
};

// Where a table lies; absent (offset 0) when it does not fit in the data.
struct Table
{
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The start of the face's table directory, or -1 when there is no such face.
int64_t FaceOffset(const FontBytes& font, int faceIdx)
{
  // A negative index, or data shorter than the four-byte tag, means there is no face.
  if (faceIdx < 0 || !font.Has(0, 4))
  {
    return -1;
  }
  const uint32_t tag = font.U32(0);
  // These tags mark data holding a single face, so only index 0 names a face.
  if (tag == 0x31000000 || tag == 0x00010000 || tag == Code("OTTO") || tag == Code("typ1"))
  {
    return faceIdx == 0 ? 0 : -1;
  }
  // Anything other than a collection tag with its full 12-byte header is refused.
  if (tag != Code("ttcf") || !font.Has(0, 12))
  {
    return -1;
  }
  const uint32_t version = font.U32(4);
  // Face offsets follow the 12-byte header at 4 bytes each, so face 2's entry is at 20. The sum is
  // done in 64 bits so a large index cannot overflow.
  const uint64_t entry = 12 + 4 * uint64_t(faceIdx);
  // The index must be below the face count stored at byte 8, and the entry itself must fit in the
  // data.
  if ((version != 0x00010000 && version != 0x00020000) || font.U32(8) <= uint32_t(faceIdx) || !font.Has(entry, 4))
  {
    return -1;
  }
  // The offset is not checked here; ReadFontDataRecord tests that the directory header fits before
  // reading it.
  return font.U32(entry);
}

// UTF-16 big-endian to UTF-8, up to the first NUL; a lone surrogate becomes U+FFFD.
std::string FromUTF16BE(const FontBytes& font, uint64_t offset, uint32_t length)
{
  std::string out;
  // The test i + 1 < length skips an odd trailing byte, so a 5-byte string yields two code units.
  for (uint64_t i = 0; i + 1 < length; i += 2)
  {
    uint32_t c = font.U16(offset + i);
    if (c == 0)
    {
      break;
    }
    // A high surrogate is paired only when a whole second unit follows within the length, that is,
    // bytes i+2 and i+3 exist.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < length)
    {
      const uint32_t low = font.U16(offset + i + 2);
      if (low >= 0xDC00 && low < 0xE000)
      {
        // For example, 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // Anything still in the surrogate range here is unpaired, either a high surrogate without a
    // valid low one or a stray low one.
    utf8::Append(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return out;
}

// The string of the first name record of the platform, encoding and language with that name
// id; records and strings outside the table are passed over.
std::string ReadNameRecord(const FontBytes& font, const Table& name, uint16_t platform, uint16_t encoding,
                           uint16_t language, uint16_t nameID)
{
  // end is computed in 64 bits so that offset plus length cannot wrap; every record and string is
  // checked against it.
  const uint64_t end = uint64_t(name.offset) + name.length;
  // These header reads at offsets 2 and 4 stay in the data because the name table is only taken
  // when it is at least 6 bytes long.
  const uint16_t count = font.U16(name.offset + 2);
  const uint64_t storage = uint64_t(name.offset) + font.U16(name.offset + 4);
  for (uint32_t i = 0; i < count; ++i)
  {
    // Records follow the 6-byte header at 12 bytes each, so record 3 starts at offset + 42.
    const uint64_t record = uint64_t(name.offset) + 6 + 12 * uint64_t(i);
    // A count larger than the table can hold ends the scan at the table's end.
    if (record + 12 > end)
    {
      break;
    }
    if (font.U16(record) != platform || font.U16(record + 2) != encoding || font.U16(record + 4) != language ||
        font.U16(record + 6) != nameID)
    {
      continue;
    }
    const uint32_t length = font.U16(record + 8);
    const uint64_t offset = storage + font.U16(record + 10);
    // A string running past the table is passed over, and later records with the same ids are
    // still tried.
    if (offset + length > end)
    {
      continue;
    }
    // Platform 3 strings are decoded as UTF-16; any other platform's bytes are taken up to the
    // first NUL within the length.
    if (platform == 3)
    {
      return FromUTF16BE(font, offset, length);
    }
    const char* text = reinterpret_cast<const char*>(font.At(offset));
    return std::string(text, strnlen(text, length));
  }
  return {};
}

std::string ReadName(const FontBytes& font, const Table& name, uint16_t nameID)
{
  constexpr uint16_t kWindows = 3, kUnicodeBMP = 1, kEnglishUS = 1033;
  constexpr uint16_t kMacintosh = 1, kRoman = 0, kEnglish = 0;
  // The Macintosh record is tried only when the Windows one is absent or decodes to an empty
  // string.
  std::string text = ReadNameRecord(font, name, kWindows, kUnicodeBMP, kEnglishUS, nameID);
  return text.empty() ? ReadNameRecord(font, name, kMacintosh, kRoman, kEnglish, nameID) : text;
}
}  // namespace

void ReadFontDataRecord(IFontDataRecord& record, const unsigned char* bytes, size_t length, int faceIdx)
{
  // Every field is reset first, so a record reused across calls, as FindFaceByStyle does, never
  // keeps an earlier face's values when this call returns early.
  record.mData = nullptr;
  record.mHeadLocation = record.mNameLocation = record.mHheaLocation = record.mFdscLocation = 0;
  record.mFamily.Set("");
  record.mStyle.Set("");
  record.mMacStyle = record.mUnitsPerEm = 0;
  record.mAscender = record.mDescender = record.mLineGap = 0;
  record.mFaceIdx = faceIdx;

  const FontBytes font(bytes, length);
  const int64_t face = FaceOffset(font, faceIdx);
  // The 12-byte directory header must fit as well, because the table count is read at face + 4.
  if (face < 0 || !font.Has(uint64_t(face), 12))
  {
    return;
  }
  // mData points into the caller's bytes rather than a copy, so it stays usable only as long as
  // those bytes do.
  record.mData = font.At(uint64_t(face));
  // The least of each table that the reads below need.
  struct Wanted
  {
    uint32_t tag;
    uint32_t minLength;
    Table table;
  } wanted[] = {{Code("head"), 46, {}}, {Code("name"), 6, {}}, {Code("hhea"), 10, {}}, {Code("fdsc"), 0, {}}};
  const uint16_t nTables = font.U16(uint64_t(face) + 4);
  for (uint32_t i = 0; i < nTables; ++i)
  {
    // Directory entries follow the 12-byte header at 16 bytes each, with the tag at 0, the offset
    // at 8 and the length at 12.
    const uint64_t entry = uint64_t(face) + 12 + 16 * uint64_t(i);
    if (!font.Has(entry, 16))
    {
      break;
    }
    const uint32_t tag = font.U32(entry);
    const Table table{font.U32(entry + 8), font.U32(entry + 12)};
    for (Wanted& w : wanted)
    {
      // The first fitting entry for a tag wins. An entry outside the data or too short is ignored,
      // so a later entry with the same tag may still be taken.
      if (w.tag == tag && w.table.offset == 0 && font.Has(table.offset, table.length) && table.length >= w.minLength)
      {
        w.table = table;
      }
    }
  }
  const Table& head = wanted[0].table;
  const Table& name = wanted[1].table;
  const Table& hhea = wanted[2].table;
  record.mHeadLocation = head.offset;
  record.mNameLocation = name.offset;
  record.mHheaLocation = hhea.offset;
  record.mFdscLocation = wanted[3].table.offset;
  // The fields below are read only when IsValid accepts the tables found.
  if (!record.IsValid())
  {
    return;
  }
  record.mUnitsPerEm = font.U16(head.offset + 18);
  record.mMacStyle = font.U16(head.offset + 44);
  record.mFamily.Set(ReadName(font, name, 1).c_str());
  record.mStyle.Set(ReadName(font, name, 2).c_str());
  // S16 keeps the descender's sign, so an ascender of 800 and a descender of -200 give a height of
  // 1000 in CacheCoreTextFont.
  record.mAscender = font.S16(hhea.offset + 4);
  record.mDescender = font.S16(hhea.offset + 6);
  record.mLineGap = font.S16(hhea.offset + 8);
}

int FindFaceByStyle(const unsigned char* bytes, size_t length, const char* style)
{
  // Collections hold a few dozen faces at the most. Each face's table directory is read whole, and
  // faces may share one directory of thousands of entries, so a search of every face a crafted
  // collection names would take time of the faces times the entries.
  constexpr int kMostFacesSearched = 256;
  // One record serves every index, since each ReadFontDataRecord call resets it.
  IFontDataRecord face;
  for (int idx = 0; idx < kMostFacesSearched; ++idx)
  {
    ReadFontDataRecord(face, bytes, length, idx);
    // The first index without a valid record ends the search, and that includes any index past the
    // collection's count, which FaceOffset refuses.
    if (!face.IsValid())
    {
      return -1;
    }
    // An empty style never matches, so a face without a readable style name is passed over.
    if (face.mStyle.GetLength() > 0 && std::strcmp(face.mStyle.Get(), style) == 0)
    {
      return idx;
    }
  }
  return -1;
}

// ---- CoreTextFont ---------------------------------------------------------------------------

CoreTextFont::CoreTextFont(CTFontDescriptorRef descriptor, CGDataProviderRef provider, const char* styleName,
                           bool isSystem)
: PlatformFont(isSystem), mDescriptor(descriptor), mProvider(provider), mStyleName(styleName)
{
}

CoreTextFont::~CoreTextFont()
{
  // The font holds one reference to its provider and one to its descriptor, both given to it by
  // the loaders, and releases them here.
  CGDataProviderRelease(mProvider);
  if (mDescriptor)
  {
    CFRelease(mDescriptor);
  }
}

IFontDataRecord* CoreTextFont::GetFontData()
{
  // A record is returned even when the data cannot be copied; it is then left empty.
  auto record = std::make_unique<IFontDataRecord>();
  CFDataRef data = CGDataProviderCopyData(mProvider);
  if (!data)
  {
    return record.release();
  }
  const unsigned char* bytes = CFDataGetBytePtr(data);
  const CFIndex length = CFDataGetLength(data);
  // A font loaded by name carries a style name, which is searched for among a collection's faces;
  // fonts loaded from a file or from memory have an empty style and use face 0.
  const int face = mStyleName.GetLength() > 0 ? FindFaceByStyle(bytes, static_cast<size_t>(length), mStyleName.Get())
                                              : 0;
  // No face of the wanted style: the record stays empty rather than naming face -1.
  if (face >= 0 && length > 0 && length <= INT32_MAX)
  {
    // The bytes are parsed from the record's own copy, because mData points into whatever was
    // parsed and the CFData is released below.
    auto* copy = static_cast<unsigned char*>(record->mBytes.Resize(static_cast<int>(length)));
    if (copy && record->mBytes.GetSize() == length)
    {
      std::memcpy(copy, bytes, static_cast<size_t>(length));
      ReadFontDataRecord(*record, copy, static_cast<size_t>(length), face);
    }
  }
  CFRelease(data);
  return record.release();
}

// ---- Loaders --------------------------------------------------------------------------------

namespace {
// A font of the provider's bytes; takes over the provider. Null when they are not a font.
CoreTextFont* FontFromProvider(CGDataProviderRef provider)
{
  // Each step runs only if the one before it succeeded; the temporary fonts are released, and only
  // the descriptor is kept.
  CGFontRef graphicsFont = CGFontCreateWithDataProvider(provider);
  CTFontRef font = graphicsFont ? CTFontCreateWithGraphicsFont(graphicsFont, 0.0, nullptr, nullptr) : nullptr;
  CTFontDescriptorRef descriptor = font ? CTFontCopyFontDescriptor(font) : nullptr;
  if (font)
  {
    CFRelease(font);
  }
  CGFontRelease(graphicsFont);
  if (!descriptor)
  {
    // The provider has been taken over, so on failure it is released here and the caller must not
    // release it.
    CGDataProviderRelease(provider);
    return nullptr;
  }
  return new CoreTextFont(descriptor, provider, "", false);
}

CFStringRef MakeText(const char* text)
{
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}
}  // namespace

CoreTextFont* LoadCoreTextFontFromFile(const char*, const char* fileName, const char* bundleID,
                                       const char* sharedResourcesName)
{
  WDL_String path;
  if (!LocateResource(fileName, "ttf", path, bundleID, nullptr, sharedResourcesName))
  {
    return nullptr;
  }
  // From the path's bytes: the bundle's folder names need not be UTF-8.
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.Get()),
                                                         path.GetLength(), false);
  CGDataProviderRef provider = url ? CGDataProviderCreateWithURL(url) : nullptr;
  if (url)
  {
    CFRelease(url);
  }
  return provider ? FontFromProvider(provider) : nullptr;
}

CoreTextFont* LoadCoreTextFontByName(const char*, const char* familyName, int style)
{
  if (!familyName)
  {
    return nullptr;
  }
  // Style 1 gives Bold and 2 gives Italic; any other value gives Regular.
  const char* styleName = style == 1 ? "Bold" : style == 2 ? "Italic" : "Regular";
  CFStringRef family = MakeText(familyName);
  CFStringRef styleText = MakeText(styleName);
  const void* keys[] = {kCTFontFamilyNameAttribute, kCTFontStyleNameAttribute};
  const void* values[] = {family, styleText};
  CFDictionaryRef attributes = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks);
  CTFontDescriptorRef descriptor = CTFontDescriptorCreateWithAttributes(attributes);
  CFRelease(attributes);
  CFRelease(styleText);
  CFRelease(family);
  // A missing descriptor, a missing URL attribute or a file that cannot be opened returns null
  // after releasing what was made.
  CFTypeRef url = descriptor ? CTFontDescriptorCopyAttribute(descriptor, kCTFontURLAttribute) : nullptr;
  CGDataProviderRef provider = url ? CGDataProviderCreateWithURL(static_cast<CFURLRef>(url)) : nullptr;
  if (url)
  {
    CFRelease(url);
  }
  if (!provider)
  {
    if (descriptor)
    {
      CFRelease(descriptor);
    }
    return nullptr;
  }
  // The style name is kept so that GetFontData can pick the matching face when the file is a
  // collection.
  return new CoreTextFont(descriptor, provider, styleName, true);
}

CoreTextFont* LoadCoreTextFontFromMemory(const char*, const void* data, int size)
{
  if (!data || size <= 0)
  {
    return nullptr;
  }
  // The caller's buffer is copied so it need not outlive the font; the provider's release callback
  // frees the copy.
  void* copy = std::malloc(static_cast<size_t>(size));
  if (!copy)
  {
    return nullptr;
  }
  std::memcpy(copy, data, static_cast<size_t>(size));
  CGDataProviderRef provider = CGDataProviderCreateWithData(
    nullptr, copy, static_cast<size_t>(size),
    [](void*, const void* bytes, size_t) { std::free(const_cast<void*>(bytes)); });
  // If the bytes are not a font, FontFromProvider releases the provider, and the callback then
  // frees the copy.
  return FontFromProvider(provider);
}

// ---- Descriptor cache -----------------------------------------------------------------------

CoreTextFontDescriptor::CoreTextFontDescriptor(CTFontDescriptorRef descriptor, double emRatio)
: mDescriptor(static_cast<CTFontDescriptorRef>(CFRetain(descriptor))), mEMRatio(emRatio)
{
}

CoreTextFontDescriptor::~CoreTextFontDescriptor()
{
  if (mDescriptor)
  {
    // This releases the reference the constructor took with CFRetain.
    CFRelease(mDescriptor);
  }
}

namespace {
StaticStorage<CoreTextFontDescriptor>& FontDescriptorCache()
{
  static StaticStorage<CoreTextFontDescriptor> cache;
  return cache;
}
}  // namespace

void RetainCoreTextFontCache()
{
  StaticStorage<CoreTextFontDescriptor>::Accessor(FontDescriptorCache()).Retain();
}

void ReleaseCoreTextFontCache()
{
  StaticStorage<CoreTextFontDescriptor>::Accessor(FontDescriptorCache()).Release();
}

void CacheCoreTextFont(const char* fontID, PlatformFont* font)
{
  StaticStorage<CoreTextFontDescriptor>::Accessor cache(FontDescriptorCache());
  // A font ID already cached under scale 1.0 is left as it is, and the new font's data is not
  // read.
  if (cache.Find(fontID, 1.0))
  {
    return;
  }
  const std::unique_ptr<IFontDataRecord> record(font->GetFontData());
  // The values are widened to int before subtracting. For example, 2048 units, an ascender of 1900
  // and a descender of -500 give a height of 2400 and a ratio of about 0.853.
  const int height = int(record->mAscender) - int(record->mDescender);
  // A font without metrics keeps its point size.
  const double emRatio = record->IsValid() && height != 0 ? double(record->mUnitsPerEm) / height : 1.0;
  // The descriptor object takes its own reference through CFRetain, so the font keeps the
  // reference it holds.
  cache.Add(new CoreTextFontDescriptor(static_cast<CTFontDescriptorRef>(font->GetDescriptor()), emRatio), fontID, 1.0);
}

CoreTextFontDescriptor* GetCachedFontDescriptor(const char* fontID)
{
  // The lookup uses the same 1.0 key that CacheCoreTextFont adds entries under.
  return StaticStorage<CoreTextFontDescriptor>::Accessor(FontDescriptorCache()).Find(fontID, 1.0);
}

}  // namespace iplug::igraphics
