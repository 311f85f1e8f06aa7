#pragma once
// A stereo unit of the test gain plug-in fed by a host render callback, and the host's render
// notifications and transport, shared by the render tests.

#include "tests/au-adapter/HostedPlug.h"

#include <algorithm>
#include <vector>

namespace autest {

constexpr AudioUnitScope G = kAudioUnitScope_Global, I = kAudioUnitScope_Input, O = kAudioUnitScope_Output;

// A host render callback that fills every buffer with 1, 2, 3, ... and counts its calls; it can be
// told to fail, or to hand back fewer buffers than it is given.
struct Source
{
  int calls = 0;
  OSStatus failWith = noErr;
  UInt32 lastBus = 99;
  UInt32 handBack = 64;

  static OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus, UInt32 frames,
                         AudioBufferList* list)
  {
    auto* self = static_cast<Source*>(refCon);
    ++self->calls;
    self->lastBus = bus;
    if (self->failWith != noErr)
      return self->failWith;
    for (UInt32 b = 0; b < list->mNumberBuffers; ++b)
      for (UInt32 i = 0; i < frames; ++i)
        static_cast<float*>(list->mBuffers[b].mData)[i] = float(i + 1);
    list->mNumberBuffers = std::min(list->mNumberBuffers, self->handBack);
    return noErr;
  }

  void Attach(AudioUnit unit, UInt32 bus = 0)
  {
    const AURenderCallbackStruct callback{Render, this};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, I, bus, &callback, sizeof callback),
              noErr);
  }
};

// Render notifications, by phase.
struct NotifyLog
{
  std::vector<AudioUnitRenderActionFlags> flags;
  static OSStatus Proc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*)
  {
    static_cast<NotifyLog*>(refCon)->flags.push_back(*flags);
    return noErr;
  }
};

// A stereo unit fed by a Source, initialised.
struct StereoChain
{
  explicit StereoChain(const IPluginConfig& config = GainConfig()) : hosted(config)
  {
    hosted.SetChannels(I, 0, 2);
    hosted.SetChannels(O, 0, 2);
    source.Attach(hosted.unit);
    EXPECT_EQ(AudioUnitInitialize(hosted.unit), noErr);
  }
  Hosted hosted;
  Source source;
};

// A host's transport at a fixed place: playing at sample 4096, beat 8.5 at 96 beats a minute, with
// a time signature of 7.9 over 8 and a cycle that does not start above 0.
struct Transport
{
  static OSStatus Beat(void*, Float64* beat, Float64* tempo)
  {
    *beat = 8.5;
    *tempo = 96.0;
    return noErr;
  }
  static OSStatus State(void*, Boolean* playing, Boolean*, Float64* sample, Boolean* cycling, Float64* cycleStart,
                        Float64* cycleEnd)
  {
    *playing = true;
    *sample = 4096.0;
    *cycling = false;
    *cycleStart = 0.0;  // not above 0: unknown
    *cycleEnd = 16.0;
    return noErr;
  }
  static OSStatus Musical(void*, UInt32*, Float32* numerator, UInt32* denominator, Float64* downBeat)
  {
    *numerator = 7.9f;
    *denominator = 8;
    *downBeat = 8.0;
    return noErr;
  }
};

}  // namespace autest
