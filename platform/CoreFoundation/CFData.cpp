/*
 * Implements the data object. A Data either owns a copy of its bytes in a vector or points at
 * bytes it adopted, and Bytes() and Length() hide which, so equality, hashing and the C calls read
 * both kinds the same way. Only a data made by CFDataCreateMutable can grow, through
 * CFDataAppendBytes. Adopted bytes are never changed, and the destructor hands them to their
 * deallocator.
 */
#include "platform/CoreFoundation/CFData.h"

#include "platform/CoreFoundation/CFObjects.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Bytes of its own, or bytes taken over without a copy and freed by their deallocator.
class Data final : public CFObject
{
public:
  static constexpr CFTypeID kType = kTypeData;
  Data(const UInt8* bytes, size_t length, bool isMutable)
  : CFObject(kType), mBytes(bytes, bytes + length), mMutable(isMutable)
  {
  }
  // Takes the pointer over without a copy; the destructor gives it to deallocator, and with
  // kCFAllocatorNull nothing is freed.
  Data(const UInt8* adopted, size_t length, CFAllocatorRef deallocator)
  : CFObject(kType), mAdopted(adopted), mAdoptedLength(length), mDeallocator(deallocator), mMutable(false)
  {
  }
  ~Data() override
  {
    // Adopting a null pointer with length 0 leaves mAdopted null, so such a data reads from the
    // empty vector and frees nothing.
    if (mAdopted)
      CFAllocatorDeallocate(mDeallocator, const_cast<UInt8*>(mAdopted));
  }
  bool Equals(const CFObject& other) const override
  {
    const auto& data = static_cast<const Data&>(other);
    // The zero-length test keeps memcmp from being called, since an empty vector's data() may be
    // null.
    return Length() == data.Length() && (Length() == 0 || std::memcmp(Bytes(), data.Bytes(), Length()) == 0);
  }
  CFHashCode Hash() const override
  {
    // Hashed by content, so two Data that compare equal also hash alike.
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(Bytes()), Length()));
  }
  const UInt8* Bytes() const { return mAdopted ? mAdopted : mBytes.data(); }
  size_t Length() const { return mAdopted ? mAdoptedLength : mBytes.size(); }

  std::vector<UInt8> mBytes;
  const UInt8* mAdopted = nullptr;
  size_t mAdoptedLength = 0;
  CFAllocatorRef mDeallocator = nullptr;
  // False for adopted bytes and for CFDataCreate, and AsMutable refuses any data for which it is
  // false.
  const bool mMutable;
};

}  // namespace
}  // namespace platform

using namespace platform;

CFTypeID CFDataGetTypeID(void)
{
  return Data::kType;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
  // A null pointer is accepted only with length 0, which gives an empty data.
  if (length < 0 || (length > 0 && !bytes))
    return nullptr;
  return NullWhenShortOfMemory(
    [&] { return reinterpret_cast<CFDataRef>(new Data(bytes, static_cast<size_t>(length), false)); });
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator)
{
  if (length < 0 || (length > 0 && !bytes))
    return nullptr;
  return NullWhenShortOfMemory(
    [&] { return reinterpret_cast<CFDataRef>(new Data(bytes, static_cast<size_t>(length), bytesDeallocator)); });
}

// The capacity argument is not used; the vector grows as bytes are appended.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex)
{
  return NullWhenShortOfMemory([] { return reinterpret_cast<CFMutableDataRef>(new Data(nullptr, 0, true)); });
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length)
{
  Data* object = AsMutable<Data>(data);
  if (object && bytes && length > 0)
    UnchangedWhenShortOfMemory([&] { object->mBytes.insert(object->mBytes.end(), bytes, bytes + length); });
}

CFIndex CFDataGetLength(CFDataRef data)
{
  const Data* object = As<Data>(data);
  // Null, or a reference of another type, reads as length 0.
  return object ? static_cast<CFIndex>(object->Length()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
  const Data* object = As<Data>(data);
  return object ? object->Bytes() : nullptr;
}
