/*
 * Implements numbers and the two boolean constants. A Number keeps the type it was made with. It
 * holds its value as an int64 or as a double, depending on whether that type is a float type.
 * CFNumberCreate widens the caller's bytes into that form by the type's size, and CFNumberGetValue
 * narrows it back, answering false when the value does not survive exactly. Booleans are two
 * immortal objects compared by identity.
 */
#include "platform/CoreFoundation/CFNumber.h"

#include "platform/CoreFoundation/CFObjects.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace platform {
namespace {

bool IsFloatType(CFNumberType type)
{
  return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type || type == kCFNumberFloatType ||
         type == kCFNumberDoubleType;
}

// Byte size of a number type; 0 for an unknown type.
size_t SizeOf(CFNumberType type)
{
  switch (type)
  {
    // The size returned here fixes how many bytes CFNumberCreate reads and CFNumberGetValue
    // writes.
    case kCFNumberSInt8Type:
    case kCFNumberCharType: return 1;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: return 2;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: return 4;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCFIndexType: return 8;
    default: return 0;
  }
}

class Number final : public CFObject
{
public:
  static constexpr CFTypeID kType = kTypeNumber;

  Number(CFNumberType type, int64_t integer, double real) : CFObject(kType), mType(type), mInteger(integer), mReal(real)
  {
  }

  bool Equals(const CFObject& other) const override
  {
    const auto& that = static_cast<const Number&>(other);
    // A float on either side makes both compare as doubles, so the integer 3 equals the real 3.0;
    // two integers compare exactly as int64.
    return IsFloat() || that.IsFloat() ? AsDouble() == that.AsDouble() : mInteger == that.mInteger;
  }
  // Hashed through the double, so equal numbers such as 3 and 3.0 hash the same.
  CFHashCode Hash() const override { return std::hash<double>{}(AsDouble()); }
  std::string Description() const override
  {
    if (!IsFloat())
      return std::to_string(mInteger);
    char text[32];
    // 17 significant digits are enough for the text to read back as the same double; for example,
    // 0.1 prints as 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", mReal);
    return text;
  }

  bool IsFloat() const { return IsFloatType(mType); }
  double AsDouble() const { return IsFloat() ? mReal : static_cast<double>(mInteger); }

  const CFNumberType mType;
  const int64_t mInteger;
  const double mReal;
};

template <class T>
bool StoreInteger(int64_t value, void* out)
{
  // Stores the value cut to T's width and answers whether it fitted; for example, 300 as int8_t
  // stores 44 and gives false.
  const T converted = static_cast<T>(value);
  std::memcpy(out, &converted, sizeof converted);
  return static_cast<int64_t>(converted) == value;
}

template <class T>
bool StoreReal(double value, void* out)
{
  const T converted = static_cast<T>(value);
  std::memcpy(out, &converted, sizeof converted);
  // NaN never equals itself, so it counts as stored exactly. A double such as 0.1 stored as float
  // does not read back the same, which gives false.
  return static_cast<double>(converted) == value || std::isnan(value);
}

// Integer from a real: truncated towards zero, saturated at the limits of int64.
int64_t Truncate(double value)
{
  if (std::isnan(value))
    return 0;
  // 9.2233720368547758e18 is 2^63, the first double past int64's range. Casting a value at or
  // beyond either limit would be undefined, so the limit itself is returned. For example, 1e19
  // gives INT64_MAX and -2.7 gives -2.
  if (value >= 9.2233720368547758e18)
    return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

class Boolean_ final : public CFObject
{
public:
  static constexpr CFTypeID kType = kTypeBoolean;
  // Immortal: retain and release do nothing, and the object is never destroyed.
  explicit Boolean_(bool value) : CFObject(kType), mValue(value) { MakeImmortal(); }
  std::string Description() const override { return mValue ? "true" : "false"; }
  const bool mValue;
};

}  // namespace
}  // namespace platform

using namespace platform;

CFTypeID CFNumberGetTypeID(void)
{
  return Number::kType;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
  const size_t size = SizeOf(type);
  if (!value || size == 0)
    return nullptr;
  int64_t integer = 0;
  double real = 0.0;
  // A 4-byte float type is read as a float and widened; the 8-byte types are read directly as a
  // double.
  if (IsFloatType(type))
  {
    if (size == 4)
    {
      float f;
      std::memcpy(&f, value, 4);
      real = f;
    }
    else
      std::memcpy(&real, value, 8);
  }
  else
  {
    // Integer types are read as signed values of their size and sign-extended, so an SInt8 of -5
    // becomes -5, not 251.
    switch (size)
    {
      case 1:
      {
        int8_t v;
        std::memcpy(&v, value, 1);
        integer = v;
        break;
      }
      case 2:
      {
        int16_t v;
        std::memcpy(&v, value, 2);
        integer = v;
        break;
      }
      case 4:
      {
        int32_t v;
        std::memcpy(&v, value, 4);
        integer = v;
        break;
      }
      default: std::memcpy(&integer, value, 8); break;
    }
  }
  return NullWhenShortOfMemory([&] { return reinterpret_cast<CFNumberRef>(new Number(type, integer, real)); });
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
  const Number* object = As<Number>(number);
  return object && object->IsFloat();
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
  const Number* object = As<Number>(number);
  const size_t size = SizeOf(type);
  if (!object || !value || size == 0)
    return false;
  if (IsFloatType(type))
    return size == 4 ? StoreReal<float>(object->AsDouble(), value) : StoreReal<double>(object->AsDouble(), value);
  // A real is truncated toward zero first, and exact records whether that lost a fraction or
  // saturated. For example, 2.5 read as SInt32 stores 2 and gives false, while 7.0 stores 7 and
  // gives true.
  const int64_t integer = object->IsFloat() ? Truncate(object->mReal) : object->mInteger;
  const bool exact = !object->IsFloat() || static_cast<double>(integer) == object->mReal;
  switch (size)
  {
    // The converted value is written even when the answer is false.
    case 1: return StoreInteger<int8_t>(integer, value) && exact;
    case 2: return StoreInteger<int16_t>(integer, value) && exact;
    case 4: return StoreInteger<int32_t>(integer, value) && exact;
    default: return StoreInteger<int64_t>(integer, value) && exact;
  }
}

// Made during static initialization and never freed. The class is local to this file, so these are
// the only two boolean objects.
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(new platform::Boolean_(true));
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(new platform::Boolean_(false));

CFTypeID CFBooleanGetTypeID(void)
{
  return platform::Boolean_::kType;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
  const auto* object = As<platform::Boolean_>(boolean);
  // False for null and for a reference that is not a boolean.
  return object && object->mValue;
}
