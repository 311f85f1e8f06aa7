// The host's transport and time line, as a render takes them.

#include "tests/au-adapter/RenderFixture.h"

#include <limits>

namespace autest {
namespace {

TEST(AdapterRender, TransportFromTheHostOrUnknown)
{
  StereoChain chain;
  Buffers out(2, 16);
  ASSERT_EQ(Render(chain.hosted.unit, 0, 16, out), noErr);
  const ITransportInfo none = chain.hosted.plug->mLastTransport;
  EXPECT_EQ(none.mTempo, -1.0);  // no transport callbacks: tempo unknown
  EXPECT_EQ(none.mSamplePos, -1.0);
  EXPECT_FALSE(none.mTransportIsRunning);
  EXPECT_EQ(none.mNumerator, 4);

  // The transport state alone gives the default tempo, so that its play flag counts.
  const HostCallbackInfo stateOnly{nullptr, nullptr, nullptr, Transport::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &stateOnly, sizeof stateOnly);
  ASSERT_EQ(Render(chain.hosted.unit, 16, 16, out), noErr);
  EXPECT_EQ(chain.hosted.plug->mLastTransport.mTempo, 120.0);
  EXPECT_TRUE(chain.hosted.plug->mLastTransport.mTransportIsRunning);
  EXPECT_EQ(chain.hosted.plug->mLastTransport.mPPQPos, -1.0);

  const HostCallbackInfo callbacks{nullptr, Transport::Beat, Transport::Musical, Transport::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &callbacks, sizeof callbacks);
  ASSERT_EQ(Render(chain.hosted.unit, 32, 16, out), noErr);
  const ITransportInfo host = chain.hosted.plug->mLastTransport;
  EXPECT_EQ(host.mTempo, 96.0);
  EXPECT_EQ(host.mPPQPos, 8.5);
  EXPECT_EQ(host.mSamplePos, 4096.0);
  EXPECT_EQ(host.mCycleStart, -1.0);
  EXPECT_EQ(host.mCycleEnd, 16.0);
  EXPECT_EQ(host.mLastBar, 8.0);
  EXPECT_EQ(host.mNumerator, 7);
  EXPECT_EQ(host.mDenominator, 8);
  EXPECT_TRUE(host.mTransportIsRunning);
}

// A host whose transport tells what it was given, through its user data.
struct HostTimeline
{
  Float64 sample = 0.0;
  Float32 numerator = 4.0f;
  UInt32 denominator = 4;

  static OSStatus State(void* self, Boolean* playing, Boolean*, Float64* sample, Boolean* cycling, Float64*, Float64*)
  {
    *playing = true;
    *cycling = false;
    *sample = static_cast<HostTimeline*>(self)->sample;
    return noErr;
  }
  static OSStatus Musical(void* self, UInt32*, Float32* numerator, UInt32* denominator, Float64*)
  {
    *numerator = static_cast<HostTimeline*>(self)->numerator;
    *denominator = static_cast<HostTimeline*>(self)->denominator;
    return noErr;
  }
};

// What a host tells of its time line is taken only where it is a position a double counts exactly
// and a time signature of sane whole numbers; anything else is no position, and leaves 4/4. The
// sanitizer build checks that no value is converted out of range on the way.
TEST(AdapterRender, ImpossibleTransportValuesAreNotTaken)
{
  constexpr double kInf = std::numeric_limits<double>::infinity(), kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kExact = 9007199254740992.0;  // 2^53
  struct Position
  {
    Float64 told, taken;
  };
  const Position positions[] = {{0.0, -1.0},  {1e18, -1.0},     {kInf, -1.0},     {-kInf, -1.0},       {kNaN, -1.0},
                                {-1.0, -1.0}, {4096.0, 4096.0}, {kExact, kExact}, {kExact + 2.0, -1.0}};
  struct Signature
  {
    Float32 numerator;
    UInt32 denominator;
    int takenNumerator, takenDenominator;
  };
  const Signature signatures[] = {
    {7.9f, 8, 7, 8},        {1.0f, 1, 1, 1},        {64.5f, 64, 64, 64}, {1e10f, 4, 4, 4},
    {float(kInf), 8, 4, 4}, {float(kNaN), 8, 4, 4}, {0.5f, 8, 4, 4},     {-3.0f, 8, 4, 4},
    {65.0f, 8, 4, 4},       {3.0f, 0, 4, 4},        {3.0f, 65, 4, 4},    {3.0f, 0xFFFFFFFF, 4, 4},
  };
  StereoChain chain;
  HostTimeline timeline;
  const HostCallbackInfo callbacks{&timeline, nullptr, HostTimeline::Musical, HostTimeline::State, nullptr};
  AudioUnitSetProperty(chain.hosted.unit, kAudioUnitProperty_HostCallbacks, G, 0, &callbacks, sizeof callbacks);
  Buffers out(2, 16);
  double sampleTime = 0.0;
  for (const Position& position : positions)
    for (const Signature& signature : signatures)
    {
      SCOPED_TRACE(testing::Message() << "position " << position.told << ", time signature " << signature.numerator
                                      << "/" << signature.denominator);
      timeline = HostTimeline{position.told, signature.numerator, signature.denominator};
      ASSERT_EQ(Render(chain.hosted.unit, sampleTime, 16, out), noErr);
      sampleTime += 16.0;
      const ITransportInfo& taken = chain.hosted.plug->mLastTransport;
      EXPECT_EQ(taken.mSamplePos, position.taken);
      EXPECT_EQ(taken.mNumerator, signature.takenNumerator);
      EXPECT_EQ(taken.mDenominator, signature.takenDenominator);
    }
}

}  // namespace
}  // namespace autest
