/*
 * Implements the dictionary as a vector of key-value pairs kept in insertion order. Unless keys
 * are compared by content without a hash, a multimap also maps each key's hash to its pair's place
 * in that vector. Find locates a key through that index, or by a scan. Set and Remove keep the
 * vector and the index in step. The key and value callbacks given at creation retain what is
 * stored and release it on replacement, removal or destruction. Only a dictionary made by
 * CFDictionaryCreateMutable accepts later changes.
 */
#include "platform/CoreFoundation/CFDictionary.h"

#include "platform/CoreFoundation/CFObjects.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

class Dictionary final : public CFObject
{
public:
  static constexpr CFTypeID kType = kTypeDictionary;

  Dictionary(const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values, bool isMutable)
  : CFObject(kType), mMutable(isMutable)
  {
    if (keys)
    {
      // The function pointers are copied, so the dictionary keeps no pointer to the caller's
      // callback struct.
      mKeys = ValueCallbacks{keys->retain, keys->release, keys->equal};
      mHash = keys->hash;
      // Keys compared by content without a hash are found one by one; those compared as pointers
      // hash as pointers.
      mIndexed = keys->hash || !keys->equal;
    }
    if (values)
      mValues = ValueCallbacks{values->retain, values->release, values->equal};
  }

  ~Dictionary() override
  {
    for (auto& [key, value] : mPairs)
    {
      mKeys.Release(key);
      mValues.Release(value);
    }
  }

  // Index of the pair whose key equals key, or -1: by its hash, so that a dictionary of many keys
  // (a property list read from a file, say) is filled and read in time that grows with their number,
  // not with its square.
  long Find(const void* key) const
  {
    if (!mIndexed)
    {
      // Without an index, each lookup and each new key costs time proportional to the number of
      // pairs.
      for (size_t i = 0; i < mPairs.size(); ++i)
        if (mKeys.Equal(mPairs[i].first, key))
          return static_cast<long>(i);
      return -1;
    }
    // Several keys can share a hash, so each entry under it is checked with the key equality.
    for (auto [at, end] = mIndex.equal_range(HashOf(key)); at != end; ++at)
      if (mKeys.Equal(mPairs[at->second].first, key))
        return static_cast<long>(at->second);
    return -1;
  }

  // A new key's room is made before anything is retained, so that a set memory is short for
  // leaves the dictionary, the key and the value as they were.
  void Set(const void* key, const void* value)
  {
    const long index = Find(key);
    if (index < 0)
    {
      // The index entry points at the place the new pair will take, mPairs.size(). When growing
      // the vector throws, that entry is erased again, so a failed set changes nothing.
      const auto entry = mIndexed ? mIndex.emplace(HashOf(key), mPairs.size()) : mIndex.end();
      try
      {
        mPairs.emplace_back(nullptr, nullptr);
      }
      catch (...)
      {
        if (mIndexed)
          mIndex.erase(entry);
        throw;
      }
      // Retained only once the room exists, so a failure never has anything to release.
      mPairs.back() = {mKeys.Retain(key), mValues.Retain(value)};
      return;
    }
    // The new value is retained before the old one is released, so setting the value already
    // stored does not free it midway.
    const void* kept = mValues.Retain(value);
    std::swap(mPairs[static_cast<size_t>(index)].second, kept);
    mValues.Release(kept);
  }

  bool Equals(const CFObject& other) const override
  {
    const auto& that = static_cast<const Dictionary&>(other);
    // When both counts match and every key here is found in that with an equal value, both hold
    // the same pairs. Keys are looked up with that dictionary's own key callbacks.
    if (mPairs.size() != that.mPairs.size())
      return false;
    for (const auto& [key, value] : mPairs)
    {
      const long index = that.Find(key);
      if (index < 0 || !mValues.Equal(value, that.mPairs[static_cast<size_t>(index)].second))
        return false;
    }
    return true;
  }

  // Takes the pair at index away; the pairs after it move down one place.
  void Remove(size_t index)
  {
    // Copied before erase, so the key and value can be released after the pair has left both the
    // vector and the index.
    const auto pair = mPairs[index];
    mPairs.erase(mPairs.begin() + static_cast<long>(index));
    // Every index entry is visited: the removed one goes, and those past it shift down to match
    // the vector. For example, removing place 1 of places 0, 1, 2 leaves entries 0 and 1, where
    // the old 2 is now 1.
    if (mIndexed)
      for (auto at = mIndex.begin(); at != mIndex.end();)
      {
        if (at->second == index)
        {
          at = mIndex.erase(at);
          continue;
        }
        if (at->second > index)
          --at->second;
        ++at;
      }
    mKeys.Release(pair.first);
    mValues.Release(pair.second);
  }

  // Equal dictionaries hold as many pairs.
  CFHashCode Hash() const override { return static_cast<CFHashCode>(mPairs.size()); }

  // Without a hash callback the key's address is its hash, which suits keys compared as pointers.
  CFHashCode HashOf(const void* key) const { return mHash ? mHash(key) : reinterpret_cast<CFHashCode>(key); }

  ValueCallbacks mKeys;
  ValueCallbacks mValues;
  CFHashCode (*mHash)(const void*) = nullptr;
  // False only when keys have an equality callback but no hash; Find then scans.
  bool mIndexed = true;
  std::vector<std::pair<const void*, const void*>> mPairs;
  std::unordered_multimap<CFHashCode, size_t> mIndex;  // each pair's place by its key's hash
  const bool mMutable;
};

}  // namespace
}  // namespace platform

using namespace platform;

// Callbacks for keys that are objects of this layer. Keys are compared with CFEqual and hashed
// with CFHash, so two distinct string objects with the same text are one key.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0,       RetainObject, ReleaseObject, DescribeObject,
                                                             CFEqual, CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0, RetainObject, ReleaseObject, DescribeObject,
                                                                 CFEqual};

CFTypeID CFDictionaryGetTypeID(void)
{
  return Dictionary::kType;
}

// A key given twice keeps the later value: keys {a, a} with values {1, 2} give the single pair a→2
// and a count of 1.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks)
{
  if (count < 0 || (count > 0 && (!keys || !values)))
    return nullptr;
  return NullWhenShortOfMemory([&] {
    // Held by unique_ptr while it fills. When a Set runs short of memory, the partial dictionary
    // is destroyed, releasing what it retained, before null is returned.
    auto dictionary = std::make_unique<Dictionary>(keyCallBacks, valueCallBacks, false);
    for (CFIndex i = 0; i < count; ++i)
      dictionary->Set(keys[i], values[i]);
    return reinterpret_cast<CFDictionaryRef>(dictionary.release());
  });
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks)
{
  return NullWhenShortOfMemory(
    [&] { return reinterpret_cast<CFMutableDictionaryRef>(new Dictionary(keyCallBacks, valueCallBacks, true)); });
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
  if (Dictionary* object = AsMutable<Dictionary>(dictionary))
    UnchangedWhenShortOfMemory([&] { object->Set(key, value); });
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
  Dictionary* object = AsMutable<Dictionary>(dictionary);
  const long index = object ? object->Find(key) : -1;
  // A key that is not present, or an immutable or non-dictionary reference, changes nothing.
  if (index >= 0)
    object->Remove(static_cast<size_t>(index));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
  const Dictionary* object = As<Dictionary>(dictionary);
  return object ? static_cast<CFIndex>(object->mPairs.size()) : 0;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value)
{
  const Dictionary* object = As<Dictionary>(dictionary);
  const long index = object ? object->Find(key) : -1;
  if (index < 0)
    return false;
  if (value)
    *value = object->mPairs[static_cast<size_t>(index)].second;
  return true;
}

// Null both for a missing key and for a stored null value; CFDictionaryGetValueIfPresent tells the
// two apart.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
  const void* value = nullptr;
  CFDictionaryGetValueIfPresent(dictionary, key, &value);
  return value;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
  return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

// keys and values, when given, each need room for CFDictionaryGetCount entries. They are filled in
// insertion order, with later pairs moved down by any removals.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
  const Dictionary* object = As<Dictionary>(dictionary);
  if (!object)
    return;
  for (size_t i = 0; i < object->mPairs.size(); ++i)
  {
    if (keys)
      keys[i] = object->mPairs[i].first;
    if (values)
      values[i] = object->mPairs[i].second;
  }
}
