#include "au-adapter/IPlugAU.h"

#include <algorithm>
#include <thread>

namespace iplug {

namespace {

// Whether a host buffer has room for that many frames of 32-bit floats.
bool HoldsFrames(const AudioBuffer& buffer, UInt32 frames)
{
  return buffer.mDataByteSize / sizeof(float) >= frames;
}

// Whether a source handed back a buffer of samples, of the frames asked for, for every one of the
// bus's channels. A channel it leaves out would otherwise go on with the block bound before.
bool HandsBackEveryChannel(const AudioBufferList& list, int nChannels, UInt32 frames)
{
  if (list.mNumberBuffers < UInt32(nChannels))
    return false;
  return std::all_of(list.mBuffers, list.mBuffers + nChannels,
                     [frames](const AudioBuffer& buffer) { return buffer.mData && HoldsFrames(buffer, frames); });
}

// How many of the host's output buffers Render writes: at most as many as the bus has channels;
// further buffers are left alone.
int NBoundOutputs(const IPlugAU::BusChannels& bus, const AudioBufferList& buffers)
{
  return std::min(int(buffers.mNumberBuffers), bus.mNPlugChannels);
}

// The host's sample position, or -1 (none, as from a host that tells none) for one at or before
// the start, not finite, or beyond the 2^53 frames a double counts exactly: what the plug-in
// derives from it stays in range.
double HostSamplePosition(Float64 sample)
{
  constexpr Float64 kExactFrames = 9007199254740992.0;  // 2^53
  return sample > 0.0 && sample <= kExactFrames ? sample : -1.0;
}

// Whether the host's time signature is one to take: a numerator of 1 to 64 beats (its fraction
// dropped) over a note value of 1 to 64. Anything else, a NaN among it, leaves the default.
bool SaneTimeSignature(Float32 numerator, UInt32 denominator)
{
  constexpr int kMost = 64;
  return numerator >= 1.0f && numerator < kMost + 1 && denominator >= 1 && denominator <= kMost;
}

// Holds a unit's rendering flag for as long as a render runs, when no other render holds it. It
// is taken sequentially consistent, as Uninitialize clears the unit's state and then reads the
// flag.
class RenderingScope
{
public:
  explicit RenderingScope(std::atomic<bool>& rendering)
  : mRendering(rendering), mHeld(!rendering.exchange(true, std::memory_order_seq_cst))
  {
  }
  ~RenderingScope()
  {
    if (mHeld)
      mRendering.store(false, std::memory_order_release);
  }
  RenderingScope(const RenderingScope&) = delete;
  RenderingScope& operator=(const RenderingScope&) = delete;

  bool Held() const { return mHeld; }

private:
  std::atomic<bool>& mRendering;
  const bool mHeld;
};

}  // namespace

OSStatus IPlugAU::AddRenderNotify(AURenderCallback proc, void* refCon)
{
  // Every render calls each procedure of the list: there must be one to call.
  if (!proc)
    return kAudio_ParamError;
  WDL_MutexLock lock(mRenderNotifyMutex);
  mRenderNotify.push_back(RenderNotifyEntry{proc, refCon});
  PublishRenderNotify();
  return noErr;
}

OSStatus IPlugAU::RemoveRenderNotify(AURenderCallback proc, void* refCon)
{
  // A host may register one procedure for several clients, told apart by their refCon: only the
  // pair asked for leaves.
  WDL_MutexLock lock(mRenderNotifyMutex);
  auto found = std::find_if(mRenderNotify.begin(), mRenderNotify.end(), [proc, refCon](const RenderNotifyEntry& entry) {
    return entry.mProc == proc && entry.mRefCon == refCon;
  });
  if (found != mRenderNotify.end())
    mRenderNotify.erase(found);
  PublishRenderNotify();
  return noErr;
}

void IPlugAU::PublishRenderNotify()
{
  // The lambda runs within Publish, under the mutex held here, which the analysis cannot follow.
  mNextRenderNotify.Publish([this](std::vector<RenderNotifyEntry>& next)
                              VX_NO_THREAD_SAFETY_ANALYSIS { next = mRenderNotify; });
}

void IPlugAU::PublishHostProcs()
{
  mNextHostProcs.Publish([this](HostProcs& next) { next = mHostProcs; });
}

void IPlugAU::RefreshInputConnections()
{
  for (size_t i = 0; i < mInputConnections.size(); ++i)
  {
    InputConnection& connection = mInputConnections[i];
    BusChannels& bus = mBusChannels[kInput][i];
    if (connection.mUpstreamRenderProc && connection.mUpstreamObj)
      connection.mConnectionType = kDirectFastProc;
    else if (connection.mUpstreamUnit)
      connection.mConnectionType = kDirectNoFastProc;
    else if (connection.mCallbackProc)
      connection.mConnectionType = kRenderCallback;
    else
      connection.mConnectionType = kNotConnected;
    bus.mConnected = connection.mConnectionType != kNotConnected;
    if (bus.mConnected && bus.mNHostChannels < 0)
      bus.mNHostChannels = bus.mNPlugChannels;
  }

  // Hand the new set to Render, waiting only while a render is taking the previous one.
  mNextInputs.Publish([this](std::vector<RenderInput>& next) {
    next.resize(mInputConnections.size());
    for (size_t i = 0; i < mInputConnections.size(); ++i)
    {
      const BusChannels& bus = mBusChannels[kInput][i];
      next[i] = RenderInput{mInputConnections[i], bus.mConnected, bus.mNHostChannels, bus.mNPlugChannels,
                            bus.mPlugChannelStartIdx};
    }
  });
  // Before initialisation no render runs: the set is put to use at once.
  if (!mActive)
    TakeInputConnections();
}

void IPlugAU::TakeInputConnections()
{
  if (!mNextInputs.Take(mRenderInputs))
    return;

  MarkChannelsConnected(kInput, 0, NChannels(kInput), false);
  // An input that is no longer fed must read silence, not the last audio it was given.
  ZeroScratchBuffers();
  for (const RenderInput& input : mRenderInputs)
  {
    if (!input.mConnected)
      continue;
    MarkChannelsConnected(kInput, input.mPlugChannelStartIdx, input.mNHostChannels, true);
    MarkChannelsConnected(kInput, input.mPlugChannelStartIdx + input.mNHostChannels,
                          std::max(input.mNPlugChannels - input.mNHostChannels, 0), false);
  }
}

void IPlugAU::FillTimeInfo()
{
  ITransportInfo& transport = Transport();
  transport = ITransportInfo{};
  const HostCallbackInfo& host = mHostProcsLive.mCallbacks;
  // A host that gives no transport procedure at all leaves the tempo unknown (-1), so that the
  // plug-in can tell "no transport"; one that gives any keeps 120 unless it tells its tempo.
  if (!host.beatAndTempoProc && !host.musicalTimeLocationProc && !host.transportStateProc)
    transport.mTempo = -1.0;
  if (host.beatAndTempoProc)
  {
    Float64 beat = 0.0, tempo = 0.0;
    host.beatAndTempoProc(host.hostUserData, &beat, &tempo);
    transport.mTempo = tempo > 0.0 ? tempo : 120.0;
    transport.mPPQPos = beat;
  }
  if (host.transportStateProc)
  {
    Boolean playing = false, changed = false, cycling = false;
    Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    host.transportStateProc(host.hostUserData, &playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd);
    transport.mSamplePos = HostSamplePosition(sample);
    transport.mCycleStart = cycleStart > 0.0 ? cycleStart : -1.0;
    transport.mCycleEnd = cycleEnd > 0.0 ? cycleEnd : -1.0;
    transport.mTransportIsRunning = playing;
    transport.mTransportLoopEnabled = cycling;
  }
  if (host.musicalTimeLocationProc)
  {
    UInt32 toNextBeat = 0, denominator = 0;
    Float32 numerator = 0.0f;
    Float64 downBeat = 0.0;
    host.musicalTimeLocationProc(host.hostUserData, &toNextBeat, &numerator, &denominator, &downBeat);
    transport.mLastBar = downBeat > 0.0 ? downBeat : -1.0;
    if (SaneTimeSignature(numerator, denominator))
    {
      transport.mNumerator = int(numerator);
      transport.mDenominator = int(denominator);
    }
  }
}

OSStatus IPlugAU::PullInputs(const AudioTimeStamp* timeStamp, UInt32 frames)
{
  for (size_t i = 0; i < mRenderInputs.size(); ++i)
  {
    const RenderInput& bus = mRenderInputs[i];
    const InputConnection& connection = bus.mConnection;
    if (!bus.mConnected)
      continue;
    // One mono buffer per host channel, on the stack: the audio thread allocates nothing.
    constexpr int kMaxChannels = 64;
    const int nChannels = std::min(bus.mNHostChannels, kMaxChannels);
    alignas(AudioBufferList) uint8_t storage[AudioBufferListSize(kMaxChannels)];
    auto* list = reinterpret_cast<AudioBufferList*>(storage);
    list->mNumberBuffers = UInt32(nChannels);
    for (int c = 0; c < nChannels; ++c)
      list->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), nullptr};
    AudioUnitRenderActionFlags flags = 0;
    OSStatus status = noErr;
    switch (connection.mConnectionType)
    {
      case kDirectFastProc:
        status = connection.mUpstreamRenderProc(connection.mUpstreamObj, &flags, timeStamp, connection.mUpstreamBusIdx,
                                                frames, list);
        break;
      case kDirectNoFastProc:
        status = AudioUnitRender(connection.mUpstreamUnit, &flags, timeStamp, connection.mUpstreamBusIdx, frames, list);
        break;
      case kRenderCallback:
        for (int c = 0; c < nChannels; ++c)
        {
          const size_t at = size_t(bus.mPlugChannelStartIdx + c) * frames;
          list->mBuffers[c].mData = at + frames <= mInScratch.size() ? &mInScratch[at] : nullptr;
        }
        status = connection.mCallbackProc(connection.mCallbackRefCon, &flags, timeStamp, UInt32(i), frames, list);
        break;
      default: break;
    }
    if (status != noErr)
      return status;
    // A source that hands back fewer buffers, no samples or fewer frames than asked for is refused
    // before any of its channels is bound: it is not read past, and no channel measures an old block.
    if (!HandsBackEveryChannel(*list, nChannels, frames))
      return kAudio_ParamError;
    for (int c = 0; c < nChannels; ++c)
    {
      auto* data = static_cast<float*>(list->mBuffers[c].mData);
      BindHostBuffers(kInput, bus.mPlugChannelStartIdx + c, 1, &data, int(frames));
    }
  }
  mLastRenderSampleTime = timeStamp->mSampleTime;
  mLastPulledFrames = frames;
  return noErr;
}

void IPlugAU::BindOutputs(UInt32 outputBus, double sampleTime, UInt32 frames, AudioBufferList* buffers)
{
  // The host's list decides on every render which channels are written: after a format change a
  // channel beyond it must not keep the freed buffer of the old one, and one within it must not
  // stay unwritten.
  BusChannels& bus = mBusChannels[kOutput][outputBus];
  const int nBound = NBoundOutputs(bus, *buffers);
  MarkChannelsConnected(kOutput, bus.mPlugChannelStartIdx, nBound, true);
  MarkChannelsConnected(kOutput, bus.mPlugChannelStartIdx + nBound, bus.mNPlugChannels - nBound, false);
  bus.mConnected = true;
  bus.mBoundTime = sampleTime;
  bus.mBoundFrames = frames;
  for (int b = 0; b < nBound; ++b)
  {
    AudioBuffer& buffer = buffers->mBuffers[b];
    if (!buffer.mData)
    {
      // A channel's place is a whole block's, whatever this render's size: buses rendered at
      // other sizes would otherwise overlap.
      const size_t at = size_t(bus.mPlugChannelStartIdx + b) * size_t(GetBlockSize());
      buffer.mData = at + frames <= mOutScratch.size() ? &mOutScratch[at] : nullptr;
    }
    auto* data = static_cast<float*>(buffer.mData);
    BindHostBuffers(kOutput, bus.mPlugChannelStartIdx + b, 1, &data, int(frames));
  }
}

bool IPlugAU::OutputsHoldFrames(UInt32 outputBus, UInt32 frames, const AudioBufferList& buffers) const
{
  const BusChannels& bus = mBusChannels[kOutput][outputBus];
  for (int b = 0; b < NBoundOutputs(bus, buffers); ++b)
    if (buffers.mBuffers[b].mData && !HoldsFrames(buffers.mBuffers[b], frames))
      return false;
  return true;
}

int IPlugAU::LastConnectedOutputBus() const
{
  for (int i = 0; i < NBuses(kOutput); ++i)
    if (!mBusChannels[kOutput][size_t(i)].mConnected)
      return i - 1;
  return NBuses(kOutput) - 1;
}

OSStatus IPlugAU::Render(AudioUnitRenderActionFlags* /*flags*/, const AudioTimeStamp* timeStamp, UInt32 outputBus,
                         UInt32 frames, AudioBufferList* buffers)
{
  const OnAudioThread audioThread;
  // A render entered again while it runs, through units connected in a loop or from a render
  // notification, would pull and render itself again without end.
  const RenderingScope rendering(mRendering);
  if (!rendering.Held())
    return kAudioUnitErr_CannotDoInCurrentContext;
  // Read only once the render holds the flag: a unit uninitialised from here on waits for this
  // render to end, whole, with the input set it began with.
  if (!mActive)
    return kAudioUnitErr_Uninitialized;
  if (!timeStamp || !buffers)
    return kAudio_ParamError;
  TakeRenderThread();
  mLastRenderTimeStamp = *timeStamp;
  if (!(timeStamp->mFlags & kAudioTimeStampSampleTimeValid) || int64_t(frames) > GetBlockSize())
    return kAudioUnitErr_InvalidPropertyValue;
  // A MIDI effect takes no audio: it pulls and binds nothing and processes on every call.
  const bool midiEffect = GetPlugType() == 2;
  if (!midiEffect && outputBus >= UInt32(NBuses(kOutput)))
    return kAudioUnitErr_InvalidElement;
  if (!midiEffect && !OutputsHoldFrames(outputBus, frames, *buffers))
    return kAudio_ParamError;

  TakeInputConnections();
  if (mPullAgain.exchange(false, std::memory_order_acquire))
  {
    mLastRenderSampleTime = kNoRenderYet;
    RestartAudio();
  }
  // The list and the host's procedures stay as taken here through this render, whatever its
  // notifications change.
  mNextRenderNotify.Take(mRenderNotifyLive);
  mNextHostProcs.Take(mHostProcsLive);
  auto notify = [&](AudioUnitRenderActionFlags phase) {
    for (const RenderNotifyEntry& entry : mRenderNotifyLive)
    {
      AudioUnitRenderActionFlags actionFlags = phase;
      entry.mProc(entry.mRefCon, &actionFlags, timeStamp, outputBus, frames, buffers);
    }
  };
  notify(kAudioUnitRenderAction_PreRender);

  int lastConnected = -1;
  if (!midiEffect)
  {
    // Each output bus renders at the same time stamp, from the input pulled once for all; a
    // render of more frames than were pulled at it needs them pulled again.
    if (timeStamp->mSampleTime != mLastRenderSampleTime || frames > mLastPulledFrames)
    {
      const OSStatus status = PullInputs(timeStamp, frames);
      if (status != noErr)
        return status;
    }
    BindOutputs(outputBus, timeStamp->mSampleTime, frames, buffers);
    lastConnected = LastConnectedOutputBus();
  }
  if (midiEffect || int(outputBus) == lastConnected)
  {
    // This render writes every bus before it too, into the buffers their own renders bound at this
    // time stamp. One that was not rendered at it, or for fewer frames, has no buffers for this
    // block: it is left unwritten, not written into what its host handed over for another.
    for (int b = 0; !midiEffect && b < int(outputBus); ++b)
    {
      const BusChannels& earlier = mBusChannels[kOutput][size_t(b)];
      if (earlier.mBoundTime != timeStamp->mSampleTime || earlier.mBoundFrames < frames)
        MarkChannelsConnected(kOutput, earlier.mPlugChannelStartIdx, earlier.mNPlugChannels, false);
    }
    const int following = NBuses(kOutput) - int(outputBus) - 1;
    if (following > 0)
      MarkChannelsConnected(kOutput, 2 * (int(outputBus) + 1), 2 * following, false);
    if (GetBypassed() && !GetProcessWhileBypassed())
    {
      BypassBuffers(int(frames));
    }
    else
    {
      IMidiMsg msg;
      while (mMidiMsgsFromEditor.Pop(msg))
        HandleMidi(msg);
      FillTimeInfo();
      RunBlockProcessing(int(frames));
    }
  }

  notify(kAudioUnitRenderAction_PostRender);

  while (mSysExDataFromEditor.Pop(mSysexBuf))
    SendSysExData(SysExView{mSysexBuf.mOffset, mSysexBuf.mSize, mSysexBuf.mData});
  return noErr;
}

}  // namespace iplug
