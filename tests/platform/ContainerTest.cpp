/*
 * Checks the CoreFoundation layer's number, data, array, dictionary and file URL types through
 * their public create, get, set and release calls, with each test running under the LiveObjects
 * fixture. Each test releases the objects it makes, and retain counts read along the way show
 * which objects a container holds. One test drives the allocation hooks in testing_support. It
 * arms a failure before a call, disarms it straight after, then asks whether an allocation
 * actually failed.
 */
#include "platform/CoreFoundation/CoreFoundation.h"
#include "tests/platform/LiveObjects.h"
#include "tests/framework/AllocationCounter.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using ContainerTest = LiveObjects;

TEST_F(ContainerTest, NumbersConvertAndReportLoss)
{
  // Each case holds a value, whether it is stored from a double or from a long long, the type it
  // is read back as, whether the read must report an exact conversion, and the value expected
  // back.
  struct Case
  {
    double stored;
    bool storedAsFloat;
    CFNumberType asked;
    bool exact;
    double got;
  };
  // Worked losses: 5e9 read as SInt32 wraps to 5,000,000,000 − 4,294,967,296 = 705,032,704.
  // Likewise, 300 read as SInt8 gives 300 − 256 = 44, and 1e300 read as SInt64 stops at the
  // largest 64-bit value, about 9.22e18. Also, 0.1 is inexact as a float while 0.5 is exact.
  const Case cases[] = {
    {7, false, kCFNumberFloat64Type, true, 7.0},
    {3.75, true, kCFNumberSInt32Type, false, 3.0},  // truncated
    {-3.75, true, kCFNumberSInt32Type, false, -3.0},
    {5e9, false, kCFNumberSInt32Type, false, 705032704},  // wrapped, reported
    {0.1, true, kCFNumberFloat32Type, false, 0.1f},
    {0.5, true, kCFNumberFloat32Type, true, 0.5},
    {1e300, true, kCFNumberSInt64Type, false, 9.2233720368547758e18},
    {300, false, kCFNumberSInt8Type, false, 44},
  };
  for (const Case& c : cases)
  {
    CFNumberRef number;
    // Cases marked not float are stored through a long long, so the number holds an integer rather
    // than a double.
    if (c.storedAsFloat)
    {
      number = CFNumberCreate(nullptr, kCFNumberDoubleType, &c.stored);
    }
    else
    {
      const long long integer = static_cast<long long>(c.stored);
      number = CFNumberCreate(nullptr, kCFNumberLongLongType, &integer);
    }
    double got = 0;
    // CFNumberGetValue writes as many bytes as the asked type, so each type needs an output of its
    // own width; the default branch serves the SInt32 cases.
    switch (c.asked)
    {
      case kCFNumberFloat64Type: EXPECT_EQ(CFNumberGetValue(number, c.asked, &got), c.exact); break;
      case kCFNumberFloat32Type:
      {
        float f;
        EXPECT_EQ(CFNumberGetValue(number, c.asked, &f), c.exact);
        got = f;
        break;
      }
      case kCFNumberSInt64Type:
      {
        int64_t v;
        EXPECT_EQ(CFNumberGetValue(number, c.asked, &v), c.exact);
        got = double(v);
        break;
      }
      case kCFNumberSInt8Type:
      {
        int8_t v;
        EXPECT_EQ(CFNumberGetValue(number, c.asked, &v), c.exact);
        got = v;
        break;
      }
      default:
      {
        int32_t v;
        EXPECT_EQ(CFNumberGetValue(number, c.asked, &v), c.exact);
        got = v;
        break;
      }
    }
    // The comparison is exact, so the float case compares 0.1f widened to double, not 0.1.
    EXPECT_EQ(got, c.got) << c.stored;
    CFRelease(number);
  }
  // Type 99 is not a number type, so creation gives null.
  EXPECT_EQ(CFNumberCreate(nullptr, 99, "x"), nullptr);
  const int one = 1;
  const double oneReal = 1.0;
  CFNumberRef a = CFNumberCreate(nullptr, kCFNumberIntType, &one);
  CFNumberRef b = CFNumberCreate(nullptr, kCFNumberDoubleType, &oneReal);
  // Equality goes by value across storage types: int 1 equals double 1.0.
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFGetTypeID(a), CFNumberGetTypeID());
  CFRelease(a);
  CFRelease(b);
}

TEST_F(ContainerTest, DataCopiesAndAppends)
{
  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef data = CFDataCreate(nullptr, bytes, 3);
  EXPECT_EQ(CFDataGetLength(data), 3);
  // CFDataCreate copies the bytes, so its pointer differs from the source array.
  EXPECT_NE(CFDataGetBytePtr(data), bytes);
  EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), bytes, 3), 0);
  // A negative length, or null bytes with a nonzero length, both give null instead of an object.
  EXPECT_EQ(CFDataCreate(nullptr, bytes, -1), nullptr);
  EXPECT_EQ(CFDataCreate(nullptr, nullptr, 4), nullptr);
  CFDataAppendBytes(reinterpret_cast<CFMutableDataRef>(const_cast<__CFData*>(data)), bytes, 3);  // immutable: ignored
  EXPECT_EQ(CFDataGetLength(data), 3);
  CFMutableDataRef growing = CFDataCreateMutable(nullptr, 0);
  CFDataAppendBytes(growing, bytes, 3);
  CFDataAppendBytes(growing, bytes, 2);
  EXPECT_EQ(CFDataGetLength(growing), 5);
  // After appending 3 and then 2 bytes the contents are 1,2,3,1,2, so index 4 holds 2.
  EXPECT_EQ(CFDataGetBytePtr(growing)[4], 2);
  // Bytes taken over are the data's own, equal to a copy, and freed with it (the leak checker
  // sees a block that is not).
  auto* block = static_cast<UInt8*>(std::malloc(3));
  std::memcpy(block, bytes, 3);
  CFDataRef adopted = CFDataCreateWithBytesNoCopy(nullptr, block, 3, kCFAllocatorMalloc);
  EXPECT_EQ(CFDataGetBytePtr(adopted), block);
  EXPECT_EQ(CFDataGetLength(adopted), 3);
  EXPECT_TRUE(CFEqual(adopted, data));
  // The no-copy form also refuses null bytes with a nonzero length.
  EXPECT_EQ(CFDataCreateWithBytesNoCopy(nullptr, nullptr, 4, kCFAllocatorMalloc), nullptr);
  for (CFTypeRef object : {CFTypeRef(data), CFTypeRef(growing), CFTypeRef(adopted)})
    CFRelease(object);
}

// Short of memory, the calls that make objects give null, and those that add to one leave it and
// the value as they were: none throws at its caller. Each call is made with each of its
// allocations failing in turn, until one it makes whole.
TEST_F(ContainerTest, MemoryShortGivesNullAndLeavesObjectsAsTheyWere)
{
  // When kAllocationsCanFail is false the hooks cannot make an allocation fail, so nothing here
  // could be checked.
  if (!testing_support::kAllocationsCanFail)
    GTEST_SKIP() << "the sanitizers own malloc";
  const UInt8 bytes[] = {1, 2, 3};
  const int seven = 7;
  CFStringRef text = CFStringCreateWithCString(nullptr, "text", kCFStringEncodingUTF8);
  const void* values[] = {text, kCFBooleanTrue};
  const auto format = CFSTR("%d %s");  // constants are made before any allocation fails
  // Each entry pairs the call's name, used in failure messages, with a lambda that makes one
  // object.
  const struct
  {
    const char* call;
    std::function<CFTypeRef()> make;
  } makes[] = {
    {"CFDataCreate", [&] { return CFTypeRef(CFDataCreate(nullptr, bytes, 3)); }},
    {"CFDataCreateMutable", [&] { return CFTypeRef(CFDataCreateMutable(nullptr, 0)); }},
    {"CFDataCreateWithBytesNoCopy",
     [&] { return CFTypeRef(CFDataCreateWithBytesNoCopy(nullptr, bytes, 3, kCFAllocatorNull)); }},
    {"CFNumberCreate", [&] { return CFTypeRef(CFNumberCreate(nullptr, kCFNumberIntType, &seven)); }},
    {"CFStringCreateWithCString",
     [&] {
       return CFTypeRef(CFStringCreateWithCString(nullptr, "a longer text, held on the heap", kCFStringEncodingUTF8));
     }},
    {"CFStringCreateWithFormat",
     [&] { return CFTypeRef(CFStringCreateWithFormat(nullptr, nullptr, format, 7, "a longer text, on the heap")); }},
    {"CFStringCreateCopy", [&] { return CFTypeRef(CFStringCreateCopy(nullptr, text)); }},
    {"CFCopyDescription", [&] { return CFTypeRef(CFCopyDescription(text)); }},
    {"CFArrayCreate", [&] { return CFTypeRef(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks)); }},
    {"CFArrayCreateMutable", [&] { return CFTypeRef(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks)); }},
    {"CFDictionaryCreate",
     [&] {
       return CFTypeRef(CFDictionaryCreate(nullptr, values, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks));
     }},
    {"CFDictionaryCreateMutable",
     [&] {
       return CFTypeRef(
         CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
     }},
  };
  // The variable skipped is the number of allocations let through before one fails. At 0 the first
  // allocation fails and null is expected; at 1 the second fails, and so on. The loop ends once no
  // allocation failed, because the call then needed no more than skipped allocations, and it must
  // return a whole object.
  for (const auto& m : makes)
    for (uint64_t skipped = 0;; ++skipped)
    {
      testing_support::FailAllocation(1, skipped);
      CFTypeRef made = m.make();
      // Disarming comes before the checks and the release, so only allocations made by the call
      // under test can fail.
      testing_support::FailNoAllocation();
      if (!testing_support::AllocationFailed())
      {
        EXPECT_NE(made, nullptr) << m.call;
        CFRelease(made);
        break;
      }
      EXPECT_EQ(made, nullptr) << m.call << ", allocation " << skipped;
      // A non-null result is still released after the failed expectation, so one wrong result adds
      // no leak on top.
      if (made)
        CFRelease(made);
    }

  CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  // Each entry has a count reader, which shows that a failed add leaves the size as it was.
  const struct
  {
    const char* call;
    std::function<void()> add;
    std::function<CFIndex()> count;
  } adds[] = {
    {"CFDataAppendBytes", [&] { CFDataAppendBytes(data, bytes, 3); }, [&] { return CFDataGetLength(data); }},
    {"CFArrayAppendValue", [&] { CFArrayAppendValue(array, text); }, [&] { return CFArrayGetCount(array); }},
    {"CFDictionarySetValue", [&] { CFDictionarySetValue(dictionary, text, text); },
     [&] { return CFDictionaryGetCount(dictionary); }},
  };
  for (const auto& a : adds)
  {
    // The retain count of text is taken too, so a failed append or set must not keep a retain on
    // it.
    const CFIndex before = a.count(), retained = CFGetRetainCount(text);
    // With no skip count, the add's first allocation is the one that fails.
    testing_support::FailAllocation(1);
    a.add();
    testing_support::FailNoAllocation();
    EXPECT_TRUE(testing_support::AllocationFailed()) << a.call;
    EXPECT_EQ(a.count(), before) << a.call;
    EXPECT_EQ(CFGetRetainCount(text), retained) << a.call;
    // A retry with nothing failing must grow the object, showing it is still usable after the
    // failure.
    a.add();
    EXPECT_GT(a.count(), before) << a.call;
  }
  for (CFTypeRef object : {CFTypeRef(data), CFTypeRef(array), CFTypeRef(dictionary), CFTypeRef(text)})
    CFRelease(object);
}

// Records kept alive by the caller's callbacks, as the factory preset array keeps its presets.
struct Counted
{
  // The count starts at 1 for the caller's own hold on the record.
  int refs = 1;
};
// The count of release callbacks made, across all arrays; the test resets it before use.
int gReleases = 0;
// The fields are in order: version 0, retain, release, then no description and no equality
// callback. The retain callback raises refs and returns the same pointer, which the array stores.
const CFArrayCallBacks kCountedCallBacks{0,
                                         [](CFAllocatorRef, const void* v) {
                                           ++static_cast<Counted*>(const_cast<void*>(v))->refs;
                                           return v;
                                         },
                                         [](CFAllocatorRef, const void* v) {
                                           --static_cast<Counted*>(const_cast<void*>(v))->refs;
                                           ++gReleases;
                                         },
                                         nullptr, nullptr};

TEST_F(ContainerTest, ArraysKeepValuesThroughTheirCallbacks)
{
  std::vector<Counted> records(3);
  gReleases = 0;
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCountedCallBacks);
  for (Counted& record : records)
    CFArrayAppendValue(array, &record);
  EXPECT_EQ(CFArrayGetCount(array), 3);
  // Appending retained each record once, so 1 + 1 = 2.
  EXPECT_EQ(records[1].refs, 2);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), &records[2]);
  // Indexes outside 0 to count − 1 give null.
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 3), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
  // Removal releases the record once and shifts the rest down, so records[1] moves to index 0.
  CFArrayRemoveValueAtIndex(array, 0);
  EXPECT_EQ(records[0].refs, 1);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), &records[1]);
  CFRelease(array);
  // One release comes from the removal and two from destroying the array, giving 3.
  EXPECT_EQ(gReleases, 3);
  for (const Counted& record : records)
    EXPECT_EQ(record.refs, 1);

  // Without callbacks nothing is retained; with the object callbacks everything is.
  const void* plain[] = {&records[0], &records[1]};
  // With null callbacks the array stores raw pointers, so refs stays 1.
  CFArrayRef pointers = CFArrayCreate(nullptr, plain, 2, nullptr);
  EXPECT_EQ(records[0].refs, 1);
  CFRelease(pointers);
  CFStringRef name = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
  const void* objects[] = {name, name};
  CFArrayRef strings = CFArrayCreate(nullptr, objects, 2, &kCFTypeArrayCallBacks);
  // Each of the two slots retains the same string, so 1 + 2 = 3.
  EXPECT_EQ(CFGetRetainCount(name), 3);
  CFRelease(strings);
  EXPECT_EQ(CFGetRetainCount(name), 1);
  CFRelease(name);
}

TEST_F(ContainerTest, DictionariesMatchKeysByContentAndReplaceValues)
{
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  CFStringRef key = CFStringCreateWithCString(nullptr, "version", kCFStringEncodingUTF8);
  const int one = 1, two = 2;
  CFNumberRef first = CFNumberCreate(nullptr, kCFNumberIntType, &one);
  CFNumberRef second = CFNumberCreate(nullptr, kCFNumberIntType, &two);
  CFDictionarySetValue(dictionary, key, first);
  CFDictionarySetValue(dictionary, CFSTR("type"), CFSTR("aufx"));
  // CFSTR("version") is a different object with the same content. It matches the existing key,
  // releases first (its count drops to 1), and keeps the original key object (count 2: ours plus
  // the dictionary's).
  CFDictionarySetValue(dictionary, CFSTR("version"), second);  // an equal key replaces
  EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);
  EXPECT_EQ(CFGetRetainCount(first), 1);
  EXPECT_EQ(CFGetRetainCount(key), 2);
  EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("version")), second);
  EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("data")), nullptr);
  // found is preset so the test can see that a miss leaves it untouched.
  const void* found = &one;
  EXPECT_FALSE(CFDictionaryGetValueIfPresent(dictionary, CFSTR("data"), &found));
  EXPECT_EQ(found, &one);
  const void* keys[2];
  // A null values array is accepted. The test expects keys in the order they were first set, with
  // the original key object first.
  CFDictionaryGetKeysAndValues(dictionary, keys, nullptr);
  EXPECT_EQ(keys[0], key);
  EXPECT_TRUE(CFEqual(keys[1], CFSTR("type")));
  CFDictionaryRemoveValue(dictionary, CFSTR("version"));
  EXPECT_FALSE(CFDictionaryContainsKey(dictionary, key));
  // Removal releases the value; key stays alive only because the test still holds it.
  EXPECT_EQ(CFGetRetainCount(second), 1);
  for (CFTypeRef object : {CFTypeRef(dictionary), CFTypeRef(key), CFTypeRef(first), CFTypeRef(second)})
    CFRelease(object);
}

// A dictionary finds a key by its content among many (a property list read from a file may hold a
// hundred thousand), in time that grows with their number, not its square: equal numbers of two
// kinds, equal bytes in two objects and every string key after others were taken away.
TEST_F(ContainerTest, DictionariesOfManyKeysFindEachByContent)
{
  // The whole test, insertions and lookups included, must finish within the 20 seconds checked at
  // the end.
  constexpr int kKeys = 100000;
  const auto started = std::chrono::steady_clock::now();
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  // key(i) makes a fresh string such as "k42" on each call, so every lookup matches by content,
  // never by pointer.
  const auto key = [](int i) {
    return CFStringCreateWithCString(nullptr, ("k" + std::to_string(i)).c_str(), kCFStringEncodingUTF8);
  };
  for (int i = 0; i < kKeys; ++i)
  {
    CFStringRef name = key(i);
    CFNumberRef value = CFNumberCreate(nullptr, kCFNumberIntType, &i);
    CFDictionarySetValue(dictionary, name, value);
    // The dictionary retained both objects, so after these releases it is their only owner.
    CFRelease(name);
    CFRelease(value);
  }
  const int seven = 7;
  const double sevenAsReal = 7.0;
  const UInt8 bytes[] = {1, 2, 3};
  CFNumberRef whole = CFNumberCreate(nullptr, kCFNumberIntType, &seven);
  CFNumberRef real = CFNumberCreate(nullptr, kCFNumberDoubleType, &sevenAsReal);
  CFDataRef data = CFDataCreate(nullptr, bytes, 3), sameData = CFDataCreate(nullptr, bytes, 3);
  CFDictionarySetValue(dictionary, whole, CFSTR("seven"));
  CFDictionarySetValue(dictionary, data, CFSTR("bytes"));
  // The double 7.0 finds the key stored as int 7, so equal numbers of both kinds must hash alike.
  EXPECT_EQ(CFDictionaryGetValue(dictionary, real), CFSTR("seven"));
  EXPECT_EQ(CFDictionaryGetValue(dictionary, sameData), CFSTR("bytes"));
  // Removes the first, the middle and the last key.
  for (int removed : {0, kKeys / 2, kKeys - 1})
  {
    CFStringRef name = key(removed);
    CFDictionaryRemoveValue(dictionary, name);
    CFRelease(name);
  }
  // 100,000 string keys − 3 removed + 2 other keys = 99,999 entries.
  EXPECT_EQ(CFDictionaryGetCount(dictionary), kKeys - 3 + 2);
  int found = 0;
  for (int i = 0; i < kKeys; ++i)
  {
    CFStringRef name = key(i);
    const auto value = static_cast<CFNumberRef>(CFDictionaryGetValue(dictionary, name));
    int number = -1;
    // An entry counts only if its value still equals i; removed keys give null and are skipped.
    if (value && CFNumberGetValue(value, kCFNumberIntType, &number) && number == i)
      ++found;
    CFRelease(name);
  }
  EXPECT_EQ(found, kKeys - 3);
  for (CFTypeRef object :
       {CFTypeRef(dictionary), CFTypeRef(whole), CFTypeRef(real), CFTypeRef(data), CFTypeRef(sameData)})
    CFRelease(object);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(ContainerTest, UrlPathComponents)
{
  // The path ends in a slash and is flagged as a directory.
  CFURLRef folder = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp/Gain.component/"), kCFURLPOSIXPathStyle, true);
  CFURLRef file = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("Contents"), true);
  // The parent of /tmp/Gain.component/ is /tmp.
  CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(nullptr, folder);
  CFStringRef last = CFURLCopyLastPathComponent(folder);
  CFStringRef path = CFURLCopyFileSystemPath(file, kCFURLPOSIXPathStyle);
  // EXPECT_STREQ fails on a null pointer, so CFStringGetCStringPtr must give a direct pointer for
  // these strings.
  EXPECT_STREQ(CFStringGetCStringPtr(path, kCFStringEncodingUTF8), "/tmp/Gain.component/Contents");
  EXPECT_STREQ(CFStringGetCStringPtr(last, kCFStringEncodingUTF8), "Gain.component");
  UInt8 buffer[5];
  // "/tmp" needs 5 bytes with its terminator, so a 4-byte buffer fails and a 5-byte one succeeds.
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(parent, true, buffer, 4));
  EXPECT_TRUE(CFURLGetFileSystemRepresentation(parent, true, buffer, 5));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/tmp");
  // An empty path gives null rather than a URL.
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR(""), kCFURLPOSIXPathStyle, false), nullptr);
  for (CFTypeRef object : {CFTypeRef(folder), CFTypeRef(file), CFTypeRef(parent), CFTypeRef(last), CFTypeRef(path)})
    CFRelease(object);
}

}  // namespace
