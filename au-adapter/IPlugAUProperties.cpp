// The host's property calls. Each family of properties has a file of its own: the streams in
// IPlugAUFormatProperties.cpp, the parameters in IPlugAUParameterProperties.cpp, state and presets
// in IPlugAUStateProperties.cpp; this file asks each in turn, and holds the connections to the
// host itself: its callbacks, the input connections and the view.

#include "au-adapter/AUStrings.h"
#include "au-adapter/IPlugAU.h"
#include "au-adapter/PropertyData.h"

#include <initializer_list>

namespace iplug {

// Calls GetProperty with no data, so each family only reports the size and whether the property
// can be written. Null size or writable pointers are swapped for locals, so the families can
// always write through both, and writable starts false for any family that leaves it alone.
OSStatus IPlugAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                                  Boolean* writable)
{
  UInt32 localSize = 0;
  Boolean localWritable = false;
  writable = writable ? writable : &localWritable;
  *writable = false;
  return GetProperty(id, scope, element, size ? size : &localSize, writable, nullptr);
}

OSStatus IPlugAU::GetPropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                                   UInt32* size)
{
  UInt32 localSize = 0;
  Boolean writable = false;
  // A value is written only into data that holds it whole: the property's size is asked first,
  // and a host whose data is smaller, or that gives no size, is refused with nothing written.
  if (data)
  {
    UInt32 needed = 0;
    // The sizing pass passes null data, so it only fills needed. Its status is ignored: an unknown
    // id leaves needed at 0, and the second call then reports the error.
    GetProperty(id, scope, element, &needed, &writable, nullptr);
    if (!size || *size < needed)
      return kAudio_ParamError;
  }
  // Without data this matches GetPropertyInfo. With data, the size check above has passed and the
  // family writes the value.
  return GetProperty(id, scope, element, size ? size : &localSize, &writable, data);
}

OSStatus IPlugAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                              Boolean* writable, void* data)
{
  // The families are asked in this order, and the first to return a value ends the search. A
  // family returns nullopt for an id it does not handle, so an id claimed by two families goes to
  // the earlier one.
  for (auto family : {&IPlugAU::GetFormatProperty, &IPlugAU::GetParameterProperty, &IPlugAU::GetStateProperty,
                      &IPlugAU::GetHostProperty})
    if (const std::optional<OSStatus> status = (this->*family)(id, scope, element, size, writable, data))
      return *status;
  return kAudioUnitErr_InvalidProperty;
}

OSStatus IPlugAU::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                              UInt32 size)
{
  // Listeners hear of the change before any family handles it, so they are called even when the
  // set is then refused or the id is unknown.
  CallListeners(id, scope);
  // Each value is taken whole before anything changes: without one the set is refused as a bad
  // argument.
  for (auto family : {&IPlugAU::SetFormatProperty, &IPlugAU::SetStateProperty, &IPlugAU::SetHostProperty})
    if (const std::optional<OSStatus> status = (this->*family)(id, scope, element, data, size))
      return *status;
  return kAudioUnitErr_InvalidProperty;
}

std::optional<OSStatus> IPlugAU::GetHostProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                                 UInt32* size, Boolean* writable, void* data)
{
  const bool global = scope == kAudioUnitScope_Global;
  switch (id)
  {
    // Any scope or element gets this unit's own IPlugAU pointer.
    case kPlugObjectProperty:
    {
      *size = sizeof(IPlugAU*);
      Put(data, this);
      return noErr;
    }
    case kAudioUnitProperty_LastRenderError:
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(OSStatus);
      Put(data, OSStatus(noErr));
      return noErr;
    case kAudioUnitProperty_SetRenderCallback:
      // The getter accepts Global or Input scope, but the element must be below the number of
      // input buses. SetHostProperty accepts only Input scope.
      if ((!global && scope != kAudioUnitScope_Input) || element >= UInt32(NBuses(kInput)))
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(AURenderCallbackStruct);
      *writable = true;
      return noErr;
    case kAudioUnitProperty_HostCallbacks:
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(HostCallbackInfo);
      *writable = true;
      return noErr;
    case kAudioUnitProperty_MakeConnection:
      if (!global && scope != kAudioUnitScope_Input)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(AudioUnitConnection);
      *writable = true;
      return noErr;
    // Always refused, whatever the scope or element. MakeConnection asks an upstream unit for this
    // same property to find its render procedure.
    case kAudioUnitProperty_FastDispatch: return kAudioUnitErr_InvalidElement;
    case kAudioUnitProperty_CocoaUI:
    {
      if (!HasUI())
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(AudioUnitCocoaViewInfo);
      if (data)
      {
        // The identifier string is released once the lookup is done. If no bundle has this id, the
        // view info carries a null URL.
        CFStringRef identifier = MakeCFString(GetBundleID());
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
        CFRelease(identifier);
        Put(data, AudioUnitCocoaViewInfo{bundle ? CFBundleCopyBundleURL(bundle) : nullptr,
                                         {MakeCFString(mCocoaViewFactoryClassName.c_str())}});
      }
      return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallbackInfo:
    {
      *size = sizeof(CFArrayRef);
      if (data)
      {
        CFStringRef name = MakeCFString("midiOut");
        const void* names[] = {name};
        // The array retains name through kCFTypeArrayCallBacks, so this function's own reference
        // is released right after.
        Put(data, CFArrayCreate(nullptr, names, 1, &kCFTypeArrayCallBacks));
        CFRelease(name);
      }
      return noErr;
    }
    case kMusicDeviceProperty_InstrumentCount:
      // Answered only in Global scope and only when GetPlugType() returns 1.
      if (!global || GetPlugType() != 1)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(UInt32);
      Put(data, UInt32(1));
      return noErr;
    case kAudioUnitProperty_MIDIOutputCallback:
      *size = sizeof(AUMIDIOutputCallbackStruct);
      *writable = true;
      return kAudioUnitErr_InvalidProperty;
    // Since this family is asked last, nullopt here ends in kAudioUnitErr_InvalidProperty in
    // GetProperty.
    default: return std::nullopt;
  }
}

std::optional<OSStatus> IPlugAU::SetHostProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                                 const void* data, UInt32 size)
{
  const bool global = scope == kAudioUnitScope_Global;
  switch (id)
  {
    case kAudioUnitProperty_MakeConnection:
    {
      const auto connection = Take<AudioUnitConnection>(data, size);
      // Data that does not hold a whole AudioUnitConnection is refused before any input changes.
      return connection ? MakeConnection(scope, *connection) : OSStatus(kAudio_ParamError);
    }
    case kAudioUnitProperty_SetRenderCallback:
    {
      if (scope != kAudioUnitScope_Input || element >= mInputConnections.size())
        return kAudioUnitErr_InvalidProperty;
      const auto callback = Take<AURenderCallbackStruct>(data, size);
      if (!callback)
        return kAudio_ParamError;
      InputConnection& connection = mInputConnections[element];
      // The slot is reset before the callback is stored, so an earlier direct connection is
      // dropped. A null inputProc therefore disconnects the input.
      connection = InputConnection{};
      if (callback->inputProc)
      {
        connection.mCallbackProc = callback->inputProc;
        connection.mCallbackRefCon = callback->inputProcRefCon;
      }
      // Recomputes each input's connection type and hands the new set to Render. Before
      // initialisation the set is taken at once.
      RefreshInputConnections();
      return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
    {
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      const auto callbacks = Take<HostCallbackInfo>(data, size);
      if (!callbacks)
        return kAudio_ParamError;
      mHostProcs.mCallbacks = *callbacks;
      // Render picks up the published copy at its next call, not partway through a render.
      PublishHostProcs();
      return noErr;
    }
    case kAudioUnitProperty_AUHostIdentifier:
    {
      const auto identifier = Take<AUHostIdentifier>(data, size);
      if (!identifier)
        return kAudio_ParamError;
      // Only the first identification counts; later sets succeed but change nothing.
      if (GetHost() == kHostUninit)
      {
        char name[256] = "";
        CFStringGetCString(identifier->hostName, name, sizeof name, kCFStringEncodingUTF8);
        const int minor = identifier->hostVersion.minorAndBugRev;
        // Packs the version as major in bits 16 and up, minor in bits 8 to 11, and bug revision in
        // bits 0 to 3. For example, majorRev 2 with minorAndBugRev 0x13 gives 0x20000 | 0x100 |
        // 0x3 = 0x20103.
        IdentifyHost(name, (identifier->hostVersion.majorRev << 16) | ((minor << 4) & 0xF00) | (minor & 0xF));
      }
      return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback:
    {
      const auto callback = Take<AUMIDIOutputCallbackStruct>(data, size);
      if (!callback)
        return kAudio_ParamError;
      mHostProcs.mMidiOutput = *callback;
      PublishHostProcs();
      return noErr;
    }
    default: return std::nullopt;
  }
}

OSStatus IPlugAU::MakeConnection(AudioUnitScope scope, const AudioUnitConnection& connection)
{
  // A unit fed by its own output would pull itself without end.
  if ((scope != kAudioUnitScope_Global && scope != kAudioUnitScope_Input) ||
      connection.destInputNumber >= mInputConnections.size() || (mCI && connection.sourceAudioUnit == mCI))
    return kAudioUnitErr_InvalidProperty;
  // The input is cleared before the new source is tried, so a connection that fails leaves this
  // input unconnected rather than on its old source.
  InputConnection& input = mInputConnections[connection.destInputNumber];
  input = InputConnection{};
  // A null source is a disconnect and always succeeds.
  if (!connection.sourceAudioUnit)
  {
    RefreshInputConnections();
    return noErr;
  }
  AudioStreamBasicDescription format{};
  UInt32 size = sizeof format;
  // The upstream output's format is applied to this input through SetProperty. That runs the
  // format family and notifies listeners, and a format this unit refuses fails the connection.
  OSStatus status = AudioUnitGetProperty(connection.sourceAudioUnit, kAudioUnitProperty_StreamFormat,
                                         kAudioUnitScope_Output, connection.sourceOutputNumber, &format, &size);
  if (status == noErr)
    status = SetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, connection.destInputNumber, &format,
                         sizeof format);
  if (status == noErr)
  {
    input.mUpstreamUnit = connection.sourceAudioUnit;
    input.mUpstreamBusIdx = connection.sourceOutputNumber;
    AudioUnitRenderProc render = nullptr;
    size = sizeof render;
    // The fast render procedure is optional. Without it, RefreshInputConnections marks the input
    // kDirectNoFastProc, and PullInputs goes through AudioUnitRender.
    if (AudioUnitGetProperty(connection.sourceAudioUnit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                             kAudioUnitRenderSelect, &render, &size) == noErr)
    {
      input.mUpstreamRenderProc = render;
      input.mUpstreamObj = GetComponentInstanceStorage(connection.sourceAudioUnit);
    }
  }
  // The refresh runs on failure too, so the cleared input is published.
  RefreshInputConnections();
  // Any failure, whether reading the upstream format or applying it, reaches the host as
  // kAudioUnitErr_InvalidProperty.
  return status == noErr ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidProperty);
}

}  // namespace iplug
