// The properties that describe the parameters to the host: the list, each one's record, names,
// value texts and groups.

#include "au-adapter/AUStrings.h"
#include "au-adapter/IPlugAU.h"
#include "au-adapter/PropertyData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

// Maps a parameter's kind and unit to the host's unit code. Kind decides first: booleans are
// Boolean, and integers and enumerations are Indexed, whatever their unit.
AudioUnitParameterUnit UnitOf(const IParam& param)
{
  switch (param.GetKind())
  {
    case ParamKind::Bool: return kAudioUnitParameterUnit_Boolean;
    case ParamKind::Int:
    case ParamKind::Enum: return kAudioUnitParameterUnit_Indexed;
    default: break;
  }
  // clang-format off
  static constexpr AudioUnitParameterUnit kByUnit[] = {
    kAudioUnitParameterUnit_Percent, kAudioUnitParameterUnit_Seconds, kAudioUnitParameterUnit_Milliseconds,
    kAudioUnitParameterUnit_SampleFrames, kAudioUnitParameterUnit_Decibels, kAudioUnitParameterUnit_LinearGain,
    kAudioUnitParameterUnit_Pan, kAudioUnitParameterUnit_Phase, kAudioUnitParameterUnit_Degrees,
    kAudioUnitParameterUnit_Meters, kAudioUnitParameterUnit_Rate, kAudioUnitParameterUnit_Ratio,
    kAudioUnitParameterUnit_Hertz, kAudioUnitParameterUnit_Octaves, kAudioUnitParameterUnit_Cents,
    kAudioUnitParameterUnit_AbsoluteCents, kAudioUnitParameterUnit_RelativeSemiTones,
    kAudioUnitParameterUnit_MIDINoteNumber, kAudioUnitParameterUnit_MIDIController, kAudioUnitParameterUnit_BPM,
    kAudioUnitParameterUnit_Beats};
  // clang-format on
  const auto unit = size_t(param.GetUnit());
  // Custom is checked before the table lookup so that its position in the unit enumeration never
  // picks a table entry; a custom unit with an empty label shows as Generic, since there is no
  // name to show.
  if (param.GetUnit() == ParamUnit::Custom)
    return param.GetLabel()[0] ? kAudioUnitParameterUnit_CustomUnit : kAudioUnitParameterUnit_Generic;
  // The table follows the order of the unit enumeration from zero; a unit past its end shows as
  // Generic.
  return unit < std::size(kByUnit) ? kByUnit[unit] : kAudioUnitParameterUnit_Generic;
}

AudioUnitParameterOptions DisplayFlags(ParamDisplayCurve curve)
{
  // A linear curve, and any curve not listed, sets no display flag, so the host shows the range
  // linearly.
  switch (curve)
  {
    case ParamDisplayCurve::Log: return kAudioUnitParameterFlag_DisplayLogarithmic;
    case ParamDisplayCurve::Exp: return kAudioUnitParameterFlag_DisplayExponential;
    case ParamDisplayCurve::Squared: return kAudioUnitParameterFlag_DisplaySquared;
    case ParamDisplayCurve::SquareRoot: return kAudioUnitParameterFlag_DisplaySquareRoot;
    case ParamDisplayCurve::Cubed: return kAudioUnitParameterFlag_DisplayCubed;
    case ParamDisplayCurve::CubeRoot: return kAudioUnitParameterFlag_DisplayCubeRoot;
    default: return 0;
  }
}

}  // namespace

std::optional<OSStatus> IPlugAU::GetParameterProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                                      AudioUnitElement element, UInt32* size, Boolean* /*writable*/,
                                                      void* data)
{
  const bool global = scope == kAudioUnitScope_Global;
  // Each case answers one property id; any other id gives nullopt so that the caller can try its
  // other property groups.
  switch (id)
  {
    case kAudioUnitProperty_ParameterList:
    {
      // The ids are the parameter indices 0 to n - 1; outside global scope the list is empty and
      // the size 0.
      const UInt32 n = global ? UInt32(NParams()) : 0;
      *size = n * sizeof(AudioUnitParameterID);
      if (data)
        for (UInt32 i = 0; i < n; ++i)
          static_cast<AudioUnitParameterID*>(data)[i] = i;
      return noErr;
    }
    case kAudioUnitProperty_ParameterIDName:
    {
      *size = sizeof(AudioUnitParameterNameInfo);
      // The size is set before this check, so a size query with no data still learns it and
      // succeeds.
      if (!data || !global)
        return noErr;
      auto* info = static_cast<AudioUnitParameterNameInfo*>(data);
      const IParam* param = GetParam(int(info->inID));
      if (!param)
        return kAudioUnitErr_InvalidParameter;
      std::string name = param->GetName();
      if (info->inDesiredLength != kAudioUnitParameterName_Full)  // the cut stays inside the name
        name.resize(std::min<size_t>(name.size(), size_t(std::clamp(info->inDesiredLength, 0, 31))));
      info->outName = MakeCFString(name.c_str());
      return noErr;
    }
    case kAudioUnitProperty_ParameterValueFromString:
    {
      *size = sizeof(AudioUnitParameterValueFromString);
      if (!data || !global)
        return noErr;
      auto* info = static_cast<AudioUnitParameterValueFromString*>(data);
      const IParam* param = GetParam(int(info->inParamID));
      if (!param)
        return kAudioUnitErr_InvalidParameter;
      char text[512];
      // A text that does not fit the 512-byte buffer in UTF-8 fails the conversion and is refused
      // rather than cut.
      if (!CFStringGetCString(info->inString, text, sizeof text, kCFStringEncodingUTF8))
        return kAudioUnitErr_InvalidPropertyValue;
      info->outValue = AudioUnitParameterValue(param->ValueFromText(text));
      return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
    {
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      if (element >= UInt32(NParams()))
        return kAudioUnitErr_InvalidElement;
      *size = sizeof(AudioUnitParameterInfo);
      if (data)
        FillParameterInfo(int(element), *static_cast<AudioUnitParameterInfo*>(data));
      return noErr;
    }
    case kAudioUnitProperty_ParameterValueStrings:
    {
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      if (element >= UInt32(NParams()))
        return kAudioUnitErr_InvalidElement;
      const IParam* param = GetParam(int(element));
      // A parameter with no display texts has no value strings: the size is 0 and the property is
      // refused.
      if (param->DisplayTextCount() == 0)
      {
        *size = 0;
        return kAudioUnitErr_InvalidProperty;
      }
      *size = sizeof(CFArrayRef);
      if (data)
      {
        // Texts are read at indices 0 to count - 1. The array retains each string through the CF
        // type callbacks, so each local reference is released after appending, and the array's own
        // reference passes to the caller.
        CFMutableArrayRef texts = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (int i = 0; i < param->DisplayTextCount(); ++i)
        {
          CFStringRef text = MakeCFString(param->DisplayTextFor(double(i)));
          CFArrayAppendValue(texts, text);
          CFRelease(text);
        }
        Put(data, CFArrayRef(texts));
      }
      return noErr;
    }
    case kAudioUnitProperty_ParameterStringFromValue:
    {
      *size = sizeof(AudioUnitParameterStringFromValue);
      if (!data || !global)
        return noErr;
      auto* info = static_cast<AudioUnitParameterStringFromValue*>(data);
      const IParam* param = GetParam(int(info->inParamID));
      // inValue is a pointer to the value, so a null one is refused along with an unknown
      // parameter.
      if (!param || !info->inValue)
        return kAudioUnitErr_InvalidParameter;
      WDL_String text;
      param->FormatDisplay(double(*info->inValue), false, text, true);
      info->outString = MakeCFString(text.Get());
      return noErr;
    }
    case kAudioUnitProperty_ParameterClumpName:
    {
      *size = sizeof(AudioUnitParameterNameInfo);
      if (!data || !global)
        return noErr;
      auto* info = static_cast<AudioUnitParameterNameInfo*>(data);
      // Group ids are one-based, matching clumpID in FillParameterInfo, so 0 names no group.
      if (info->inID < 1)
        return kAudioUnitErr_PropertyNotInUse;
      // Compared unsigned: an id of 2^31 or more is past the groups too, not a negative index.
      info->outName = info->inID <= UInt32(NParamGroups()) ? MakeCFString(GetParamGroupName(int(info->inID) - 1))
                                                           : nullptr;
      return noErr;
    }
    default: return std::nullopt;
  }
}

void IPlugAU::FillParameterInfo(int paramIdx, AudioUnitParameterInfo& info)
{
  const IParam& param = *GetParam(paramIdx);
  // Clearing the record first leaves unitName and clumpID zero unless set below.
  info = AudioUnitParameterInfo{};
  info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
               kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_IsHighResolution |
               kAudioUnitParameterFlag_CFNameRelease;
  if (param.GetFlags() & kFlagCannotAutomate)
    info.flags |= kAudioUnitParameterFlag_NonRealTime;
  if (param.GetFlags() & kFlagMeta)
    info.flags |= kAudioUnitParameterFlag_IsElementMeta;
  if (param.DisplayTextCount() > 0)
    info.flags |= kAudioUnitParameterFlag_ValuesHaveStrings;
  // The name string is made here with the release flag set above, so the host releases it.
  info.cfNameString = MakeCFString(param.GetName());
  std::snprintf(info.name, 32, "%.31s", param.GetName());  // the C name holds 31 characters
  info.unit = UnitOf(param);
  if (info.unit == kAudioUnitParameterUnit_CustomUnit)
    info.unitName = MakeCFString(param.GetLabel());
  info.flags |= DisplayFlags(param.GetShape().DisplayCurve());
  info.minValue = AudioUnitParameterValue(param.GetMin());
  info.maxValue = AudioUnitParameterValue(param.GetMax());
  info.defaultValue = AudioUnitParameterValue(param.GetDefault());
  const char* group = param.GetGroup();
  if (!group || !group[0])
    return;
  int clump = 0;
  // Finds the group's index by name; a group not yet known is registered with AddParamGroup at the
  // current count.
  while (clump < NParamGroups() && std::strcmp(GetParamGroupName(clump), group) != 0)
    ++clump;
  if (clump == NParamGroups())
    AddParamGroup(group);
  // The id is the index plus one, the form ParameterClumpName reads back with inID - 1. For groups
  // "Filter" and "Env", a parameter in "Env" gets id 2.
  info.clumpID = UInt32(clump + 1);
  info.flags |= kAudioUnitParameterFlag_HasClump;
}

}  // namespace iplug
