/*
 * Implements CFArray as a vector of raw pointers whose lifetimes the array's callbacks manage. A
 * value is retained when appended, and released when it is removed or when the array is destroyed.
 * kCFTypeArrayCallBacks route retain, release, description and equality to the CF object
 * functions.
 */
#include "platform/CoreFoundation/CFArray.h"

#include "platform/CoreFoundation/CFObjects.h"

#include <memory>
#include <vector>

namespace platform {

// The allocator argument is ignored.
const void* RetainObject(CFAllocatorRef, const void* value)
{
  return CFRetain(value);
}
void ReleaseObject(CFAllocatorRef, const void* value)
{
  CFRelease(value);
}
CFStringRef DescribeObject(const void* value)
{
  return CFCopyDescription(value);
}

namespace {

class Array final : public CFObject
{
public:
  static constexpr CFTypeID kType = kTypeArray;

  Array(const CFArrayCallBacks* callBacks, bool isMutable) : CFObject(kType), mMutable(isMutable)
  {
    // Only retain, release and equal are kept from the callbacks. A null callBacks leaves
    // mCallbacks at its default.
    if (callBacks)
      mCallbacks = ValueCallbacks{callBacks->retain, callBacks->release, callBacks->equal};
  }
  ~Array() override { Clear(); }

  // Room is made before the value is retained, so that an append memory is short for leaves the
  // array and the value as they were.
  void Append(const void* value)
  {
    mValues.push_back(nullptr);
    mValues.back() = mCallbacks.Retain(value);
  }
  void Clear()
  {
    for (const void* value : mValues)
      mCallbacks.Release(value);
    mValues.clear();
  }

  bool Equals(const CFObject& other) const override
  {
    const auto& that = static_cast<const Array&>(other);
    if (mValues.size() != that.mValues.size())
      return false;
    // Values are compared in order with this array's equal callback, so [a, b] and [b, a] are not
    // equal.
    for (size_t i = 0; i < mValues.size(); ++i)
      if (!mCallbacks.Equal(mValues[i], that.mValues[i]))
        return false;
    return true;
  }
  // Equal arrays hold as many values.
  CFHashCode Hash() const override { return static_cast<CFHashCode>(mValues.size()); }

  ValueCallbacks mCallbacks;
  std::vector<const void*> mValues;
  // Only CFArrayCreateMutable sets this to true.
  const bool mMutable;
};

}  // namespace
}  // namespace platform

using namespace platform;

const CFArrayCallBacks kCFTypeArrayCallBacks{0, RetainObject, ReleaseObject, DescribeObject, CFEqual};

CFTypeID CFArrayGetTypeID(void)
{
  return Array::kType;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
  // A count of zero with null values gives an empty array.
  if (count < 0 || (count > 0 && !values))
    return nullptr;
  return NullWhenShortOfMemory([&] {
    // If an append fails partway, the unique_ptr destroys the array, and its destructor releases
    // the values already appended.
    auto array = std::make_unique<Array>(callBacks, false);
    for (CFIndex i = 0; i < count; ++i)
      array->Append(values[i]);
    return reinterpret_cast<CFArrayRef>(array.release());
  });
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks)
{
  // The capacity hint is ignored.
  return NullWhenShortOfMemory([&] { return reinterpret_cast<CFMutableArrayRef>(new Array(callBacks, true)); });
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
  if (Array* object = AsMutable<Array>(array))
    UnchangedWhenShortOfMemory([&] { object->Append(value); });
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index)
{
  Array* object = AsMutable<Array>(array);
  // An index out of range changes nothing.
  if (!object || index < 0 || index >= static_cast<CFIndex>(object->mValues.size()))
    return;
  const void* value = object->mValues[static_cast<size_t>(index)];
  // The value is erased before it is released, so the array never holds a released pointer while
  // the release callback runs.
  object->mValues.erase(object->mValues.begin() + index);
  object->mCallbacks.Release(value);
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
  const Array* object = As<Array>(array);
  return object ? static_cast<CFIndex>(object->mValues.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
  const Array* object = As<Array>(array);
  if (!object || index < 0 || index >= static_cast<CFIndex>(object->mValues.size()))
    return nullptr;
  // The value is returned without a retain. It stays valid only while the array holds it.
  return object->mValues[static_cast<size_t>(index)];
}
