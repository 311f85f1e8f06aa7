// The properties of the unit's streams: rate, formats, channel counts and layouts, buses, timing
// and the processing switches.

#include "au-adapter/AUStrings.h"
#include "au-adapter/IPlugAU.h"
#include "au-adapter/PropertyData.h"

#include <algorithm>
#include <span>
#include <vector>

namespace iplug {

namespace {

// Rates the processing can run at. Below, a 100 ms hop holds too few samples to measure; above,
// buffers sized by the rate grow beyond reason (a file header can declare any rate). NaN fails.
bool UsableSampleRate(Float64 rate)
{
  return rate >= 8000.0 && rate <= 768000.0;
}

// Render hands the host one buffer a channel of native 32-bit floats, one float a frame: a format
// of other samples, or laid out otherwise, would be misread.
bool RenderedExactly(const AudioStreamBasicDescription& format)
{
  const AudioFormatFlags flags = format.mFormatFlags;
  return format.mFormatID == kAudioFormatLinearPCM && (flags & kAudioFormatFlagIsFloat) &&
         (flags & kAudioFormatFlagIsNonInterleaved) && !(flags & kAudioFormatFlagIsBigEndian) &&
         format.mBitsPerChannel == 32 && format.mBytesPerFrame == 4 && format.mFramesPerPacket == 1 &&
         format.mBytesPerPacket == 4;
}

// The value a host sets, when its data holds one; none for no data or data of a smaller size.

// The layouts a bus of that many channels can take, most common first.
std::span<const AudioChannelLayoutTag> CandidateTags(int channels, AudioChannelLayoutTag& single)
{
  static constexpr AudioChannelLayoutTag k4[] = {0x6C0004, 0x6B0004, 0xBE0004};
  static constexpr AudioChannelLayoutTag k6[] = {0x790006, 0x8B0006};
  static constexpr AudioChannelLayoutTag k7[] = {0x7D0007, 0x8C0007};
  static constexpr AudioChannelLayoutTag k8[] = {0x800008, 0x7E0008};
  switch (channels)
  {
    case 0: single = 0x0; break;
    case 1: single = 0x640001; break;
    case 2: single = 0x650002; break;
    case 3: single = 0x710003; break;
    case 4: return k4;
    case 5: single = 0x760005; break;
    case 6: return k6;
    case 7: return k7;
    case 8: return k8;
    case 9:
    case 16: single = 0xBE0000 | AudioChannelLayoutTag(channels); break;
    default: single = 0x930000 | AudioChannelLayoutTag(channels); break;
  }
  return {&single, 1};
}

}  // namespace

void IPlugAU::ChangeSampleRate(Float64 rate)
{
  const int latency = GetLatency();
  const bool newRate = !(rate == GetSampleRate());
  SetSampleRate(rate);
  if (mActive)
    ResetProcessing();
  // The property gives the latency in seconds: the same samples at another rate are a new value.
  // A latency the reset stored anew has been told already.
  if (newRate && latency != 0 && GetLatency() == latency)
    TellLatency();
}

IPlugAU::BusChannels* IPlugAU::StreamFormatBus(AudioUnitScope scope, AudioUnitElement element)
{
  const BusDirection direction = scope == kAudioUnitScope_Input ? kInput : kOutput;
  if (scope != kAudioUnitScope_Global && scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
    return nullptr;
  if (element >= UInt32(NBuses(direction)))
    return nullptr;
  return &mBusChannels[direction][element];
}

std::optional<OSStatus> IPlugAU::GetFormatProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                                   AudioUnitElement element, UInt32* size, Boolean* writable,
                                                   void* data)
{
  const bool global = scope == kAudioUnitScope_Global;
  switch (id)
  {
    case kAudioUnitProperty_SampleRate:
      *size = sizeof(Float64);
      *writable = true;
      Put(data, Float64(GetSampleRate()));
      return noErr;
    case kAudioUnitProperty_StreamFormat:
    {
      const BusChannels* bus = StreamFormatBus(scope, element);
      if (!bus)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(AudioStreamBasicDescription);
      *writable = true;
      const UInt32 channels = UInt32(bus->mNHostChannels < 0 ? bus->mNPlugChannels : bus->mNHostChannels);
      Put(data, AudioStreamBasicDescription{
                  GetSampleRate(), kAudioFormatLinearPCM,
                  kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved, 4, 1, 4,
                  channels, 32, 0});
      return noErr;
    }
    case kAudioUnitProperty_ElementCount:
    {
      *size = sizeof(UInt32);
      const UInt32 count = global                            ? 1
                           : scope == kAudioUnitScope_Input  ? UInt32(NBuses(kInput))
                           : scope == kAudioUnitScope_Output ? UInt32(NBuses(kOutput))
                                                             : 0;
      Put(data, count);
      return noErr;
    }
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(Float64);
      Put(data, Float64(id == kAudioUnitProperty_Latency ? GetLatency() : GetTailSize()) / GetSampleRate());
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = UInt32(NChannelConfigs()) * sizeof(AUChannelInfo);
      auto total = [](const IChannelIOConfig& config, BusDirection direction) -> SInt16 {
        for (int bus = 0; bus < config.NBuses(direction); ++bus)
          if (config.NChansOnBus(direction, bus) < 0)
            return -1;
        return SInt16(config.TotalNChannels(direction));
      };
      if (data)
        for (int i = 0; i < NChannelConfigs(); ++i)
        {
          const IChannelIOConfig& config = *GetChannelConfig(i);
          static_cast<AUChannelInfo*>(data)[i] = AUChannelInfo{total(config, kInput), total(config, kOutput)};
        }
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(UInt32);
      *writable = true;
      Put(data, UInt32(GetBlockSize()));
      return noErr;
    case kAudioUnitProperty_BypassEffect:
    case kAudioUnitProperty_OfflineRender:
      if (!global)
        return kAudioUnitErr_InvalidProperty;
      *size = sizeof(UInt32);
      *writable = true;
      Put(data, UInt32(id == kAudioUnitProperty_BypassEffect ? GetBypassed() : GetRenderingOffline()));
      return noErr;
    case kAudioUnitProperty_AudioChannelLayout: return kAudioUnitErr_InvalidPropertyValue;
    case kAudioUnitProperty_ElementName:
    {
      *size = sizeof(CFStringRef);
      if (!data)
        return kAudioUnitErr_InvalidProperty;
      if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
        return kAudioUnitErr_InvalidScope;
      const BusDirection direction = scope == kAudioUnitScope_Input ? kInput : kOutput;
      const int nBuses = LargestBusCount(direction);
      if (element >= UInt32(nBuses))
        return kAudioUnitErr_InvalidElement;
      WDL_String name;
      BusDisplayName(direction, int(element), nBuses, name);
      Put(data, MakeCFString(name.Get()));
      return noErr;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
    {
      const int count = GetChannelLayoutTags(scope, element, nullptr);
      *size = UInt32(count) * sizeof(AudioChannelLayoutTag);
      *writable = count > 0;
      if (data && !GetChannelLayoutTags(scope, element, static_cast<AudioChannelLayoutTag*>(data)))
        return kAudioUnitErr_InvalidProperty;
      return noErr;
    }
    default: return std::nullopt;
  }
}

std::optional<OSStatus> IPlugAU::SetFormatProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                                   AudioUnitElement element, const void* data, UInt32 size)
{
  switch (id)
  {
    case kAudioUnitProperty_SampleRate:
    {
      const auto rate = Take<Float64>(data, size);
      if (!rate)
        return kAudio_ParamError;
      if (!UsableSampleRate(*rate))
        return kAudioUnitErr_InvalidPropertyValue;
      ChangeSampleRate(*rate);
      return noErr;
    }
    case kAudioUnitProperty_StreamFormat:
    {
      BusChannels* bus = StreamFormatBus(scope, element);
      if (!bus)
        return kAudioUnitErr_InvalidProperty;
      const auto format = Take<AudioStreamBasicDescription>(data, size);
      if (!format)
        return kAudio_ParamError;
      // A rate of 0 leaves the rate as it is; any other rate must be one we run at, or the whole
      // format is refused with nothing changed.
      if (format->mSampleRate != 0.0 && !UsableSampleRate(format->mSampleRate))
        return kAudioUnitErr_FormatNotSupported;
      const int channels = int(format->mChannelsPerFrame);
      const int previous = bus->mNHostChannels;
      const bool initializable = HostChannelCountsInitialize();
      bus->mNHostChannels = 0;
      const bool accepted = channels > 0 && CheckChannelCount(scope, element, channels) && RenderedExactly(*format);
      bus->mNHostChannels = accepted ? channels : bus->mNPlugChannels;
      // A refused format gives the bus its own count, but never turns counts Initialize takes into
      // counts it refuses: then the bus keeps its count, so that the unit still initialises after
      // the refusal, and an initialised one goes on rendering the channels it has.
      if (!accepted && initializable && !HostChannelCountsInitialize())
        bus->mNHostChannels = previous;
      // A refused format leaves the rate as it was: the host goes on with the format it is told.
      if (accepted && format->mSampleRate != 0.0)
        ChangeSampleRate(format->mSampleRate);
      RefreshInputConnections();
      return accepted ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidProperty);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
    {
      const auto frames = Take<UInt32>(data, size);
      if (!frames)
        return kAudio_ParamError;
      if (*frames == 0 || *frames > kMaxFramesPerSlice)
        return kAudioUnitErr_InvalidPropertyValue;
      // Render reads the scratch buffers and the channel buffers without a lock, so they may be
      // resized (and cleared) only while no render can run: a new size needs an uninitialised
      // unit, and the size a host sends again, as hosts do at each transport start, leaves them
      // alone.
      if (int(*frames) == GetBlockSize())
        return noErr;
      if (mActive)
        return kAudioUnitErr_Initialized;
      ResizeAdapterScratch(int(*frames));
      ResetProcessing();
      return noErr;
    }
    case kAudioUnitProperty_BypassEffect:
    {
      const auto bypass = Take<UInt32>(data, size);
      if (!bypass)
        return kAudio_ParamError;
      SetBypassed(*bypass != 0);
      SetActive(!GetBypassed());
      ResetProcessing();
      return noErr;
    }
    case kAudioUnitProperty_OfflineRender:
    {
      const auto offline = Take<UInt32>(data, size);
      if (!offline)
        return kAudio_ParamError;
      SetRenderingOffline(*offline != 0);
      ResetProcessing();
      return noErr;
    }
    default: return std::nullopt;
  }
}

int IPlugAU::GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayoutTag* tags) const
{
  if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
    return tags ? 1 : 0;
  const BusDirection direction = scope == kAudioUnitScope_Input ? kInput : kOutput;
  std::vector<AudioChannelLayoutTag> found;
  for (int i = 0; i < NChannelConfigs(); ++i)
  {
    const IChannelIOConfig& config = *GetChannelConfig(i);
    // A wildcard bus (a negative count) has no fixed layout to offer. The element is compared
    // unsigned: one of 2^31 or more is a bus no configuration has, not a negative index.
    if (element >= UInt32(config.NBuses(direction)) || config.NChansOnBus(direction, int(element)) < 0)
      continue;
    AudioChannelLayoutTag single = 0;
    for (AudioChannelLayoutTag tag : CandidateTags(config.NChansOnBus(direction, int(element)), single))
      if (std::find(found.begin(), found.end(), tag) == found.end())
        found.push_back(tag);
  }
  if (!tags)
    return int(found.size());
  std::copy(found.begin(), found.end(), tags);
  return 1;
}

}  // namespace iplug
