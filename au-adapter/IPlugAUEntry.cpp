/*
 * Adapts a plug-in class to the two ways a host opens an audio unit. On the newer path, AUFactory
 * allocates one aligned block: the plug-in interface record, then storage for the object. Open
 * builds the object in that storage, Lookup gives the host one typed function per selector, each
 * finding the object behind the record through PlugOf, and Close destroys the object and frees the
 * block. On the older path, ComponentEntry receives each call as a selector plus a parameter
 * block. It builds the object on the heap at Open and keeps it as the instance's storage. Each
 * argument is unpacked with Arg and forwarded to the same IPlugAU methods.
 */
#include "au-adapter/IPlugAUEntry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace iplug {

namespace {

// The object starts exactly sizeof(AUInstanceBlock) bytes past the block's start; AUFactory placed
// the block so that this offset lands on the object's alignment.
IPlugAU* PlugOf(void* self)
{
  // The object was made by placement new in storage reached through a char pointer, so
  // std::launder is needed to turn that address into a pointer usable to reach the object.
  return std::launder(reinterpret_cast<IPlugAU*>(static_cast<char*>(self) + sizeof(AUInstanceBlock)));
}

OSStatus auPlugInOpen(void* self, AudioComponentInstance instance)
{
  auto* block = static_cast<AUInstanceBlock*>(self);
  // The block's storage pointer is never null here, so the creator builds the object in place
  // rather than allocating; Open must run before any looked-up method, which all assume a live
  // object.
  IPlugAU* plug = block->mConstruct(static_cast<char*>(self) + sizeof(AUInstanceBlock));
  plug->SetComponentInstance(instance);
  plug->DropEmptyPresetSlots();
  // Open always reports success; a creator that fails has no way to report it here.
  return noErr;
}

OSStatus auPlugInClose(void* self)
{
  // The destructor must run while the storage still exists, so mDestruct comes first and the block
  // is freed only after it; self must not be used after Close.
  static_cast<AUInstanceBlock*>(self)->mDestruct(PlugOf(self));
  std::free(self);  // the block from std::aligned_alloc
  return noErr;
}

void auPlugInDestruct(IPlugAU* plug)
{
  // Only the destructor is called, with no delete: the storage belongs to the block, which Close
  // frees as a whole.
  plug->~IPlugAU();
}

OSStatus auCompInitialize(void* self)
{
  return PlugOf(self)->Initialize();
}
OSStatus auCompUninitialize(void* self)
{
  return PlugOf(self)->Uninitialize();
}

OSStatus auCompGetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               UInt32* size, Boolean* writable)
{
  return PlugOf(self)->GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus auCompGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           void* data, UInt32* size)
{
  return PlugOf(self)->GetPropertyValue(id, scope, element, data, size);
}

OSStatus auCompSetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           const void* data, UInt32 size)
{
  return PlugOf(self)->SetProperty(id, scope, element, data, size);
}

OSStatus auCompGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                            AudioUnitParameterValue* value)
{
  return PlugOf(self)->GetParameter(id, scope, element, value);
}

OSStatus auCompSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                            AudioUnitParameterValue value, UInt32 offset)
{
  return PlugOf(self)->SetParameter(id, scope, element, value, offset);
}

OSStatus auCompReset(void* self, AudioUnitScope scope, AudioUnitElement element)
{
  return PlugOf(self)->Reset(scope, element);
}

OSStatus auCompAddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data)
{
  return PlugOf(self)->AddPropertyListener(id, proc, data);
}

OSStatus auCompRemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
  return PlugOf(self)->RemovePropertyListener(id, proc);
}

OSStatus auCompRemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id,
                                                  AudioUnitPropertyListenerProc proc, void* data)
{
  return PlugOf(self)->RemovePropertyListenerWithUserData(id, proc, data);
}

OSStatus auCompRender(void* self, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList* buffers)
{
  return PlugOf(self)->Render(flags, timeStamp, bus, frames, buffers);
}

OSStatus auCompAddRenderNotify(void* self, AURenderCallback proc, void* refCon)
{
  return PlugOf(self)->AddRenderNotify(proc, refCon);
}

OSStatus auCompRemoveRenderNotify(void* self, AURenderCallback proc, void* refCon)
{
  return PlugOf(self)->RemoveRenderNotify(proc, refCon);
}

OSStatus auCompScheduleParameters(void* self, const AudioUnitParameterEvent* events, UInt32 count)
{
  return PlugOf(self)->ScheduleParameters(events, count);
}

template <class F>
AudioComponentMethod Method(F method)
{
  // The host calls each returned function with the signature of its own selector, so every typed
  // entry is cast to the one generic method type.
  return reinterpret_cast<AudioComponentMethod>(method);
}

AudioComponentMethod auPlugInLookup(SInt16 selector)
{
  // Any selector not listed, including the MIDI ones that ComponentEntry handles, gets null, which
  // tells the host the method is absent.
  switch (selector)
  {
    case kAudioUnitInitializeSelect: return Method(auCompInitialize);
    case kAudioUnitUninitializeSelect: return Method(auCompUninitialize);
    case kAudioUnitGetPropertyInfoSelect: return Method(auCompGetPropertyInfo);
    case kAudioUnitGetPropertySelect: return Method(auCompGetProperty);
    case kAudioUnitSetPropertySelect: return Method(auCompSetProperty);
    case kAudioUnitGetParameterSelect: return Method(auCompGetParameter);
    case kAudioUnitSetParameterSelect: return Method(auCompSetParameter);
    case kAudioUnitResetSelect: return Method(auCompReset);
    case kAudioUnitAddPropertyListenerSelect: return Method(auCompAddPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect: return Method(auCompRemovePropertyListener);
    case kAudioUnitRenderSelect: return Method(auCompRender);
    case kAudioUnitAddRenderNotifySelect: return Method(auCompAddRenderNotify);
    case kAudioUnitRemoveRenderNotifySelect: return Method(auCompRemoveRenderNotify);
    case kAudioUnitScheduleParametersSelect: return Method(auCompScheduleParameters);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: return Method(auCompRemovePropertyListenerWithUserData);
    default: return nullptr;
  }
}

// Argument i of a parameter block, as the type the call declares.
template <class T>
T Arg(const ComponentParameters* params, int i)
{
  const long slot = params->params[i];
  if constexpr (std::is_pointer_v<T>)
  {
    // Pointer arguments are stored as the slot's integer value, so a plain reinterpret_cast gives
    // the pointer back.
    return reinterpret_cast<T>(slot);
  }
  else if constexpr (std::is_floating_point_v<T>)
  {
    // A float argument arrives as its bit pattern in the low 32 bits of the slot, so the bits are
    // copied rather than converted; for example, 1.0f arrives as 0x3F800000, which a static_cast
    // would turn into a huge number.
    const auto bits = static_cast<uint32_t>(slot);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  else
  {
    // Other integers, such as ids, scopes and counts, are plain value conversions of the slot.
    return static_cast<T>(slot);
  }
}

// The selectors the component entry says it handles: the MIDI selectors are answered too but
// not announced.
bool CanDo(long selector)
{
  return (selector >= 1 && selector <= 7) || (selector >= 9 && selector <= 11) || (selector >= 14 && selector <= 17);
}

}  // namespace

AudioComponentPlugInInterface* AUFactory(PlugCreator create, size_t plugSize, size_t plugAlign)
{
  // The methods find the object right behind the record, so the block itself is placed on the
  // object's alignment (a plain allocation gives 16 bytes, and a class may ask for more, as one
  // with members for vector loads does); the record's size keeps the object on it. The aligned
  // allocation takes whole steps of its alignment.
  const size_t align = std::max(plugAlign, alignof(AUInstanceBlock));
  // Refuses an alignment the record's size is not a multiple of. With 8-byte pointers the record
  // is 64 bytes: 16 or 64 pass, 128 would put the object 64 bytes off its alignment, so the result
  // is null.
  if (sizeof(AUInstanceBlock) % align != 0)
    return nullptr;
  // Rounds the total up to whole steps of the alignment, as aligned_alloc requires: 64 + 100 bytes
  // at alignment 16 gives (64 + 100 + 15) / 16 * 16 = 176.
  const size_t size = (sizeof(AUInstanceBlock) + plugSize + align - 1) / align * align;
  void* memory = std::aligned_alloc(align, size);
  if (!memory)
    return nullptr;
  // Only the record is built here; the object's bytes stay raw until Open runs mConstruct on them,
  // and the whole allocation is released by Close.
  auto* block = new (memory) AUInstanceBlock{
    {auPlugInOpen, auPlugInClose, auPlugInLookup, nullptr}, create, auPlugInDestruct, {nullptr, nullptr}};
  return &block->mInterface;
}

ComponentResult IPlugAU::ComponentEntry(ComponentParameters* p, IPlugAU* plug, IPlugAU* (*create)(void*))
{
  if (p->what == kComponentOpenSelect)
  {
    // A null storage makes the creator allocate with new, so Close on this path releases the
    // object with delete.
    IPlugAU* created = create(nullptr);
    created->DropEmptyPresetSlots();
    created->mCI = Arg<AudioComponentInstance>(p, 0);
    // The object's address becomes the instance's storage handle; every later call arrives with
    // that handle as plug.
    SetComponentInstanceStorage(created->mCI, reinterpret_cast<Handle>(created));
    return noErr;
  }
  // CanDo is answered before the instance check because a host may ask it with no object behind
  // the handle.
  if (p->what == kComponentCanDoSelect)
    return CanDo(p->params[0]);
  if (!plug)
    return badComponentInstance;
  switch (p->what)
  {
    case kComponentCloseSelect:
      // The bus connection state and the input connections are cleared before the object is
      // deleted.
      for (BusDirection direction : {kInput, kOutput})
        for (BusChannels& bus : plug->mBusChannels[direction])
        {
          bus.mConnected = false;
          bus.mNHostChannels = -1;
        }
      for (InputConnection& connection : plug->mInputConnections)
        connection = InputConnection{};
      delete plug;
      return noErr;
    // The version is returned as the call's result, not as a status code.
    case kComponentVersionSelect: return plug->PackedVersion();
    case kAudioUnitInitializeSelect: return plug->Initialize();
    case kAudioUnitUninitializeSelect: return plug->Uninitialize();
    case kAudioUnitGetPropertyInfoSelect:
      // Property arguments come in the order id, scope, element, then the size and data pointers.
      return plug->GetPropertyInfo(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<UInt32*>(p, 3),
                                   Arg<Boolean*>(p, 4));
    case kAudioUnitGetPropertySelect:
      return plug->GetPropertyValue(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<void*>(p, 3),
                                    Arg<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
      return plug->SetProperty(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<const void*>(p, 3),
                               Arg<UInt32>(p, 4));
    case kAudioUnitGetParameterSelect:
      return plug->GetParameter(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<Float32*>(p, 3));
    case kAudioUnitSetParameterSelect:
      // The value slot holds a float's bits, so Arg reads it with the floating-point branch.
      return plug->SetParameter(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<Float32>(p, 3),
                                Arg<UInt32>(p, 4));
    case kAudioUnitResetSelect: return plug->Reset(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1));
    case kAudioUnitAddPropertyListenerSelect:
      return plug->AddPropertyListener(Arg<UInt32>(p, 0), Arg<AudioUnitPropertyListenerProc>(p, 1), Arg<void*>(p, 2));
    case kAudioUnitRemovePropertyListenerSelect:
      return plug->RemovePropertyListener(Arg<UInt32>(p, 0), Arg<AudioUnitPropertyListenerProc>(p, 1));
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
      return plug->RemovePropertyListenerWithUserData(Arg<UInt32>(p, 0), Arg<AudioUnitPropertyListenerProc>(p, 1),
                                                      Arg<void*>(p, 2));
    case kAudioUnitRenderSelect:
      return plug->Render(Arg<AudioUnitRenderActionFlags*>(p, 0), Arg<const AudioTimeStamp*>(p, 1), Arg<UInt32>(p, 2),
                          Arg<UInt32>(p, 3), Arg<AudioBufferList*>(p, 4));
    case kAudioUnitAddRenderNotifySelect: return plug->AddRenderNotify(Arg<AURenderCallback>(p, 0), Arg<void*>(p, 1));
    case kAudioUnitRemoveRenderNotifySelect:
      return plug->RemoveRenderNotify(Arg<AURenderCallback>(p, 0), Arg<void*>(p, 1));
    case kAudioUnitScheduleParametersSelect:
      return plug->ScheduleParameters(Arg<const AudioUnitParameterEvent*>(p, 0), Arg<UInt32>(p, 1));
    case kMusicDeviceMIDIEventSelect:
      return plug->MidiEvent(Arg<UInt32>(p, 0), Arg<UInt32>(p, 1), Arg<UInt32>(p, 2), Arg<UInt32>(p, 3));
    case kMusicDeviceSysExSelect: return plug->SysEx(Arg<const UInt8*>(p, 0), Arg<UInt32>(p, 1));
    case kMusicDevicePrepareInstrumentSelect:
    case kMusicDeviceReleaseInstrumentSelect:
    // These selectors are accepted with nothing done.
    case kMusicDeviceStopNoteSelect: return noErr;
    case kMusicDeviceStartNoteSelect:
    {
      auto* noteInstance = Arg<NoteInstanceID*>(p, 2);
      const auto* note = Arg<const MusicDeviceNoteParams*>(p, 4);
      // The pitch is a float the host fills as it likes: only a note of the MIDI range (a fraction
      // of one included) has an id, and anything else would not convert to one.
      if (note && !(note->mPitch >= 0.0f && note->mPitch < 128.0f))
        return kAudio_ParamError;
      if (noteInstance && note)
        *noteInstance = NoteInstanceID(note->mPitch);
      // With no note parameters, the call succeeds and no id is written.
      return noErr;
    }
    default: return badComponentSelector;
  }
}

}  // namespace iplug
