// The properties that save and restore the unit: the class-info state dictionary and the
// presets.

#include "au-adapter/AUPresetArray.h"
#include "au-adapter/AUStrings.h"
#include "au-adapter/IPlugAU.h"
#include "au-adapter/PropertyData.h"

#include <cstdint>
#include <cstdlib>

namespace iplug {
std::optional<OSStatus> IPlugAU::GetStateProperty(AudioUnitPropertyID id, AudioUnitScope /*scope*/,
                                                  AudioUnitElement /*element*/, UInt32* size, Boolean* writable,
                                                  void* data)
{
  switch (id)
  {
    case kAudioUnitProperty_ClassInfo:
    {
      *size = sizeof(CFPropertyListRef);
      if (!data)
        return noErr;
      *writable = true;
      return GetState(static_cast<CFPropertyListRef*>(data));
    }
    case kAudioUnitProperty_FactoryPresets:
    {
      *size = sizeof(CFArrayRef);
      if (!data)
        return noErr;
      CFMutableArrayRef presets = CFArrayCreateMutable(nullptr, NPresets(), &auPresetArrayCallBacks);
      if (!presets)
        return coreFoundationUnknownErr;
      for (int i = 0; i < NPresets(); ++i)
      {
        CFStringRef name = MakeCFString(PresetSlotNameCopy(i).Get());
        AUPresetRecord* record = auPresetCreate(kCFAllocatorDefault, i, name);
        CFRelease(name);
        if (!record)
          continue;
        CFArrayAppendValue(presets, record);
        auPresetRelease(kCFAllocatorDefault, record);  // the array holds the only reference
      }
      Put(data, CFArrayRef(presets));
      return noErr;
    }
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
      *size = sizeof(AUPreset);
      *writable = true;
      if (data)
        Put(data, AUPreset{GetCurrentPresetIdx(), MakeCFString(PresetSlotNameCopy(GetCurrentPresetIdx()).Get())});
      return noErr;
    default: return std::nullopt;
  }
}

std::optional<OSStatus> IPlugAU::SetStateProperty(AudioUnitPropertyID id, AudioUnitScope /*scope*/,
                                                  AudioUnitElement /*element*/, const void* data, UInt32 size)
{
  switch (id)
  {
    case kAudioUnitProperty_ClassInfo:
    {
      const auto state = Take<CFPropertyListRef>(data, size);
      return state ? SetState(*state) : OSStatus(kAudio_ParamError);
    }
    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
    {
      const auto preset = Take<AUPreset>(data, size);
      if (!preset)
        return kAudio_ParamError;
      // A preset that does not exist or cannot be restored is the host's error to hear of.
      return LoadPresetSlot(preset->presetNumber) ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidPropertyValue);
    }
    default: return std::nullopt;
  }
}

namespace {

// Sets key to value and releases the value; false when memory ran short for the value, the key
// or the entry.
bool SetEntry(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value)
{
  CFStringRef name = MakeCFString(key);
  if (name && value)
    CFDictionarySetValue(dictionary, name, value);
  const bool set = name && value && CFDictionaryGetValue(dictionary, name) == value;
  for (CFTypeRef object : {CFTypeRef(name), value})
    if (object)
      CFRelease(object);
  return set;
}

bool SetNumber(CFMutableDictionaryRef dictionary, const char* key, SInt32 value)
{
  return SetEntry(dictionary, key, CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

// The value under key, when it is of the given type.
CFTypeRef Lookup(CFDictionaryRef dictionary, const char* key, CFTypeID type)
{
  CFStringRef name = MakeCFString(key);
  CFTypeRef value = CFDictionaryGetValue(dictionary, name);
  CFRelease(name);
  return value && CFGetTypeID(value) == type ? value : nullptr;
}

bool GetNumber(CFDictionaryRef dictionary, const char* key, SInt32& value)
{
  CFTypeRef number = Lookup(dictionary, key, CFNumberGetTypeID());
  return number && CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

}  // namespace

OSStatus IPlugAU::GetState(CFPropertyListRef* dictionaryOut)
{
  // A state whose chunk could not be written (short of memory for a long measurement's history)
  // is refused as a whole: a dictionary without its data would be saved as if it were the state,
  // and no restore takes it.
  ByteChunk chunk;
  if (!WriteState(chunk))
    return kAudio_MemFullError;
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
  if (!dictionary)
    return kAudio_MemFullError;
  // The data takes the chunk's block over rather than a copy: a long measurement's state is large,
  // and held once.
  const int size = chunk.Size();
  uint8_t* block = chunk.Release();
  CFDataRef bytes = CFDataCreateWithBytesNoCopy(nullptr, block, size, kCFAllocatorMalloc);
  if (!bytes)
    std::free(block);  // not taken over: ours to free
  const bool complete = SetNumber(dictionary, "version", PackedVersion()) &&
                        SetNumber(dictionary, "type", SInt32(ComponentTypeForPlug())) &&
                        SetNumber(dictionary, "subtype", GetUniqueID()) &&
                        SetNumber(dictionary, "manufacturer", GetMfrID()) &&
                        SetEntry(dictionary, "name", MakeCFString(PresetSlotNameCopy(GetCurrentPresetIdx()).Get()));
  if (!SetEntry(dictionary, "data", bytes) || !complete)
  {
    CFRelease(dictionary);
    return kAudio_MemFullError;
  }
  *dictionaryOut = dictionary;
  return noErr;
}

OSStatus IPlugAU::SetState(CFPropertyListRef state)
{
  if (!state || CFGetTypeID(state) != CFDictionaryGetTypeID())
    return kAudioUnitErr_InvalidPropertyValue;
  auto dictionary = static_cast<CFDictionaryRef>(state);
  // Every required key is checked before anything changes: a rejected dictionary changes nothing.
  SInt32 version, type, subtype, manufacturer;
  CFTypeRef name = Lookup(dictionary, "name", CFStringGetTypeID());
  CFTypeRef data = Lookup(dictionary, "data", CFDataGetTypeID());
  if (!GetNumber(dictionary, "version", version) || !GetNumber(dictionary, "type", type) ||
      !GetNumber(dictionary, "subtype", subtype) || !GetNumber(dictionary, "manufacturer", manufacturer) || !name ||
      !data || UInt32(type) != ComponentTypeForPlug() || subtype != GetUniqueID() || manufacturer != GetMfrID())
    return kAudioUnitErr_InvalidPropertyValue;
  const CFIndex length = CFDataGetLength(static_cast<CFDataRef>(data));
  ByteChunk chunk;
  if (length > INT32_MAX || chunk.PutBytes(CFDataGetBytePtr(static_cast<CFDataRef>(data)), int(length)) != length)
    return kAudioUnitErr_InvalidPropertyValue;
  // The named preset comes first and the state goes on top of it, so the state is checked whole
  // before the preset is loaded: a refused dictionary changes nothing.
  if (!CanReadState(chunk, 0))
    return kAudioUnitErr_InvalidPropertyValue;
  LoadPresetSlotByName(Utf8(name).c_str());
  // Every result below 1 is a failure; after the check only exhausted memory can still cause one.
  if (ReadState(chunk, 0) < 1)
    return kAudioUnitErr_InvalidPropertyValue;
  StateRestored();
  return noErr;
}

}  // namespace iplug
