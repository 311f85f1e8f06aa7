// The adapter's cost per sample frame: Render with input pull through the render callback,
// binding, the test gain's block processing and output, for 2 and 10 channels of 512 frames.

#include "tests/test-plugin/TestGain.h"

#include "au-adapter/IPlugAUEntry.h"

#include <benchmark/benchmark.h>

#include <vector>

// Defines the factory and entry functions for the test gain; BenchGain_Factory is the one
// registered with the component below.
IPLUG_AU_ENTRY_POINTS(testgain::TestGain, "TestGain_View", BenchGain_Factory, BenchGain_Entry)

namespace {

// The render callback the unit calls to pull its input: it fills every buffer of the list with
// 0.25 for the requested frames. This assumes each buffer holds at least `frames` floats.
OSStatus Feed(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* data)
{
  for (UInt32 b = 0; b < data->mNumberBuffers; ++b)
    std::fill_n(static_cast<float*>(data->mBuffers[b].mData), frames, 0.25f);
  return noErr;
}

void RenderBlocks(benchmark::State& state)
{
  const auto channels = UInt32(state.range(0));
  constexpr UInt32 kFrames = 512;
  // Static, so that the component is registered once and shared by both channel counts and every
  // run of this function.
  static const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("TGn1"),
                                                     platform::FourCC("ZVRQ"), 0, 0};
  static AudioComponent component = AudioComponentRegister(
    &description, nullptr, 1, reinterpret_cast<AudioComponentFactoryFunction>(BenchGain_Factory));
  AudioUnit unit = nullptr;
  AudioComponentInstanceNew(component, &unit);
  // 48 kHz non-interleaved 32-bit float, with 4 bytes per frame and per packet and 1 frame per
  // packet, so each buffer carries one of the `channels` channels.
  const AudioStreamBasicDescription format{
    48000,
    kAudioFormatLinearPCM,
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
    4,
    1,
    4,
    channels,
    32,
    0};
  // Both scopes get the same format before AudioUnitInitialize.
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof format);
  const AURenderCallbackStruct callback{Feed, nullptr};
  AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                       sizeof callback);
  AudioUnitInitialize(unit);

  // AudioBufferList declares room for a single buffer, so the list lives in bytes sized by
  // AudioBufferListSize to hold `channels` buffers.
  std::vector<uint8_t> storage(AudioBufferListSize(channels));
  std::vector<float> samples(channels * kFrames);
  auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
  list->mNumberBuffers = channels;
  for (UInt32 c = 0; c < channels; ++c)
    list->mBuffers[c] = AudioBuffer{1, kFrames * 4, &samples[c * kFrames]};
  AudioTimeStamp time{};
  time.mFlags = kAudioTimeStampSampleTimeValid;
  for (auto _ : state)
  {
    AudioUnitRenderActionFlags flags = 0;
    benchmark::DoNotOptimize(AudioUnitRender(unit, &flags, &time, 0, kFrames, list));
    // The sample time advances by one block per render, so each call sees the next block in time.
    time.mSampleTime += kFrames;
  }
  // Items are frames rather than channel-samples, so the rates of the 2- and 10-channel runs
  // compare per frame.
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);  // sample frames
  AudioComponentInstanceDispose(unit);
}
BENCHMARK(RenderBlocks)->Arg(2)->Arg(10);

}  // namespace
