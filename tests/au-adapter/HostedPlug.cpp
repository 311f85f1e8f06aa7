/*
 * Registers a test effect component once and, for each Hosted, opens an instance through the
 * component's factory. It then reaches the TestPlug object behind the unit through a property
 * query. TestPlug::sConfig carries each test's configuration into the plug-in constructor.
 * SetChannels and Buffers build the float formats and buffer lists that renders use.
 */
#include "HostedPlug.h"

namespace autest {

// Read by TestPlug's constructor, so it must hold the wanted configuration before an instance is
// created.
IPluginConfig TestPlug::sConfig;

IPluginConfig GainConfig(const char* channelIO)
{
  IPluginConfig config;
  config.nParams = TestPlug::kNumParams;
  config.nPresets = 2;
  config.channelIOStr = channelIO;
  config.pluginName = "AdapterTest";
  config.productName = "AdapterTest";
  config.mfrName = "Vantorelix Test";
  config.vendorVersion = 0x00030103;
  config.uniqueID = int(platform::FourCC("ATst"));
  config.mfrID = int(platform::FourCC("ZVRQ"));
  config.plugDoesChunks = true;
  config.bundleID = "com.vantorelix.adaptertest";
  return config;
}

namespace {

IPlugAU* Create(void* storage)
{
  return CreatePlugInstance<TestPlug>(storage, "AdapterTest_View");
}

AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
{
  return AUFactoryFor<TestPlug>(Create);
}

AudioComponent Component()
{
  // The static lambda registers the component only on the first call; later instances reuse that
  // registration.
  static const AudioComponent component = [] {
    const AudioComponentDescription description{platform::FourCC("aufx"), platform::FourCC("ATst"),
                                                platform::FourCC("ZVRQ"), 0, 0};
    return AudioComponentRegister(&description, CFSTR("AdapterTest"), 0x00030103, Factory);
  }();
  return component;
}

}  // namespace

Hosted::Hosted(const IPluginConfig& config)
{
  // Must come before AudioComponentInstanceNew, because instantiation runs the constructor that
  // reads sConfig.
  TestPlug::sConfig = config;
  EXPECT_EQ(AudioComponentInstanceNew(Component(), &unit), noErr);
  UInt32 size = sizeof plug;
  IPlugAU* object = nullptr;
  EXPECT_EQ(AudioUnitGetProperty(unit, IPlugAU::kPlugObjectProperty, kAudioUnitScope_Global, 0, &object, &size), noErr);
  plug = static_cast<TestPlug*>(object);
}

Hosted::~Hosted()
{
  if (unit)
    AudioComponentInstanceDispose(unit);
}

OSStatus Hosted::SetChannels(AudioUnitScope scope, UInt32 bus, UInt32 n, double sampleRate)
{
  // Non-interleaved 32-bit floats: each buffer holds one channel, so a packet and a frame are both
  // 4 bytes.
  const AudioStreamBasicDescription format{
    sampleRate,
    kAudioFormatLinearPCM,
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
    4,
    1,
    4,
    n,
    32,
    0};
  return AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, bus, &format, sizeof format);
}

// mBytes is sized for a list of n buffers. Without data each mData stays null; for example, 16
// frames still declare 64 bytes.
Buffers::Buffers(UInt32 n, UInt32 frames, bool withData) : mBytes(AudioBufferListSize(n)), mData(n)
{
  List()->mNumberBuffers = n;
  for (UInt32 c = 0; c < n; ++c)
  {
    if (withData)
      mData[c].assign(frames, 0.0f);
    List()->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), withData ? mData[c].data() : nullptr};
  }
}

}  // namespace autest
