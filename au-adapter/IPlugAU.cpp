#include "au-adapter/IPlugAU.h"

#include "au-adapter/AUStrings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

IPlugAU::IPlugAU(const InstanceInfo& info, const IPluginConfig& config)
: IPlugAPIBase(config, kAPIAU), IPlugProcessor(config), mCocoaViewFactoryClassName(info.mCocoaViewFactoryClassName)
{
  int nInputBuses = LargestBusCount(kInput);
  if (nInputBuses == 1 && BusChannelCount(kInput, 0) == 0)
    nInputBuses = 0;
  const int nBuses[2] = {nInputBuses, LargestBusCount(kOutput)};
  mInputConnections.resize(size_t(nBuses[kInput]));
  mRenderInputs.resize(size_t(nBuses[kInput]));
  for (BusDirection direction : {kInput, kOutput})
  {
    int first = 0;
    for (int bus = 0; bus < nBuses[direction]; ++bus)
    {
      const int nPlugChannels = std::abs(BusChannelCount(direction, bus));
      mBusChannels[direction].push_back(BusChannels{false, -1, nPlugChannels, first});
      first += nPlugChannels;
    }
  }
  RefreshInputConnections();
  ResizeAdapterScratch(512);
  // Room for the largest system-exclusive message in packets of 256 bytes, or a full MIDI queue.
  mMidiPacketList.resize(MIDIPacketListSizeFor(SysExData::kMaxSize / 256 + kMidiQueueCapacity,
                                               SysExData::kMaxSize + 3 * kMidiQueueCapacity));
  StartIdleTimer();
}

IPlugAU::~IPlugAU() = default;

const char* IPlugAU::InputConnectionName(ConnectionType type)
{
  switch (type)
  {
    case kDirectFastProc: return "DirectFastProc";
    case kDirectNoFastProc: return "DirectNoFastProc";
    case kRenderCallback: return "RenderCallback";
    default: return "NotConnected";
  }
}

const IPlugAU::BusChannels* IPlugAU::GetBus(BusDirection direction, int idx) const
{
  return idx >= 0 && idx < NBuses(direction) ? &mBusChannels[direction][size_t(idx)] : nullptr;
}

void IPlugAU::ResizeAdapterScratch(int blockSize)
{
  ResizeScratchBuffers(blockSize);
  mInScratch.assign(size_t(blockSize) * size_t(NChannels(kInput)), 0.0f);
  mOutScratch.assign(size_t(blockSize) * size_t(NChannels(kOutput)), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Initialize, Uninitialize, Reset and channel checks

namespace {

// "major.minor.bugfix": decimal numbers separated by single characters; missing parts count 0.
int ParseBundleVersion(const char* text)
{
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 3 && text && *text; ++i)
  {
    char* end = nullptr;
    parts[i] = int(std::strtol(text, &end, 10));
    if (end == text)
      break;
    text = *end ? end + 1 : end;
  }
  return (parts[0] << 16) | ((parts[1] << 8) & 0xFFFF) | (parts[2] & 0xFF);
}

}  // namespace

OSStatus IPlugAU::Initialize()
{
  if (GetHost() == kHostUninit)
  {
    CFBundleRef main = CFBundleGetMainBundle();
    const std::string identifier = Utf8(CFBundleGetIdentifier(main));
    CFTypeRef version = CFBundleGetValueForInfoDictionaryKey(main, kCFBundleVersionKey);
    const bool isText = version && CFGetTypeID(version) == CFStringGetTypeID();
    IdentifyHost(identifier.c_str(), isText ? ParseBundleVersion(Utf8(version).c_str()) : 0);
  }
  if (!HostChannelCountsInitialize())
    return badComponentSelector;
  mActive = true;
  mPullAgain.store(true, std::memory_order_release);
  ParametersReset(kReset);
  SetActive(true);
  // The processing starts from the rate, block size and channels as they now stand, even when the
  // host never calls Reset; the plug-in rebuilds only what changed.
  ResetProcessing();
  return noErr;
}

OSStatus IPlugAU::Uninitialize()
{
  // A host may uninitialise the unit while it renders, against the rules. The format and
  // connection changes an uninitialised unit takes rework the input set, channels and buffers
  // that a render reads without a lock: a render still running is waited for, and one after it
  // refuses. A render of this unit on this thread, whose notification or source uninitialises
  // it, cannot be waited for: it goes on with what it began with.
  mActive = false;
  const bool renderingHere = RendersHere();
  while (!renderingHere && mRendering.load(std::memory_order_seq_cst))
    std::this_thread::yield();
  SetActive(false);
  return noErr;
}

OSStatus IPlugAU::Reset(AudioUnitScope, AudioUnitElement)
{
  mPullAgain.store(true, std::memory_order_release);
  ResetProcessing();
  return noErr;
}

int IPlugAU::HostChannelTotal(BusDirection direction, int exceptBus) const
{
  int total = -1;
  for (int bus = 0; bus < NBuses(direction); ++bus)
  {
    const int n = mBusChannels[direction][size_t(bus)].mNHostChannels;
    if (bus != exceptBus && n >= 0)
      total = std::max(total, 0) + n;
  }
  return total;
}

bool IPlugAU::HostChannelCountsInitialize() const
{
  const int nIn = HostChannelTotal(kInput);
  const int nOut = HostChannelTotal(kOutput);
  return (nIn == 0 && nOut == 0) || AcceptsChannelCounts(nIn, nOut);
}

bool IPlugAU::CheckChannelCount(AudioUnitScope scope, AudioUnitElement element, int proposed) const
{
  const BusDirection direction = scope == kAudioUnitScope_Input ? kInput : kOutput;
  const BusDirection other = direction == kInput ? kOutput : kInput;
  const int own = std::max(HostChannelTotal(direction, int(element)), 0) + proposed;
  const int theirs = !mActive || NBuses(other) == 0 ? -1 : HostChannelTotal(other);
  return direction == kInput ? AcceptsChannelCounts(own, theirs) : AcceptsChannelCounts(theirs, own);
}

// ---------------------------------------------------------------------------------------------
// Listeners and notifications

OSStatus IPlugAU::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
  WDL_MutexLock lock(mListenersMutex);
  const bool known = std::any_of(mPropertyListeners.begin(), mPropertyListeners.end(),
                                 [&](const PropertyListener& l) { return l.mPropID == id && l.mListenerProc == proc; });
  if (!known)
    mPropertyListeners.push_back(PropertyListener{id, proc, userData});
  return noErr;
}

OSStatus IPlugAU::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
  WDL_MutexLock lock(mListenersMutex);
  auto found = std::find_if(mPropertyListeners.begin(), mPropertyListeners.end(),
                            [&](const PropertyListener& l) { return l.mPropID == id && l.mListenerProc == proc; });
  if (found != mPropertyListeners.end())
    RemoveListener(found);
  return noErr;
}

OSStatus IPlugAU::RemovePropertyListenerWithUserData(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                                     void* userData)
{
  WDL_MutexLock lock(mListenersMutex);
  auto found = std::find_if(mPropertyListeners.begin(), mPropertyListeners.end(), [&](const PropertyListener& l) {
    return l.mPropID == id && l.mListenerProc == proc && l.mProcArgs == userData;
  });
  if (found != mPropertyListeners.end())
    RemoveListener(found);
  return noErr;
}

void IPlugAU::RemoveListener(std::vector<PropertyListener>::iterator listener)
{
  // While listeners are being called the list keeps its places: the entry is only emptied, so that
  // the calls under way skip it, and the outermost of them sweeps it away.
  if (mListenerCallDepth > 0)
    listener->mListenerProc = nullptr;
  else
    mPropertyListeners.erase(listener);
}

IPlugAU::PropertyListener IPlugAU::ListenerAt(size_t place)
{
  WDL_MutexLock lock(mListenersMutex);
  return mPropertyListeners[place];
}

void IPlugAU::CallListeners(AudioUnitPropertyID id, AudioUnitScope scope)
{
  // A listener, or another of the host's threads, may add or remove listeners while they are
  // called. Those registered when the call began are called, by their place: one added meanwhile
  // lies past them and waits for the next call, and one removed meanwhile is not called after its
  // removal, since the host may free its data as soon as the removal returns. Each entry is read
  // afresh under the lock, as the list may grow under it; no listener is called with it held.
  size_t count = 0;
  {
    WDL_MutexLock lock(mListenersMutex);
    count = mPropertyListeners.size();
    ++mListenerCallDepth;
  }
  for (size_t i = 0; i < count; ++i)
  {
    const PropertyListener listener = ListenerAt(i);
    if (listener.mPropID == id && listener.mListenerProc)
      listener.mListenerProc(listener.mProcArgs, mCI, id, scope, 0);
  }
  WDL_MutexLock lock(mListenersMutex);
  if (--mListenerCallDepth == 0)
    std::erase_if(mPropertyListeners, [](const PropertyListener& listener) { return !listener.mListenerProc; });
}

void IPlugAU::SendAUEvent(AudioUnitEventType type, int paramIdx)
{
  AudioUnitEvent event{};
  event.mEventType = type;
  event.mArgument.mParameter = {mCI, AudioUnitParameterID(paramIdx), kAudioUnitScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}

void IPlugAU::NotifyHostGestureBegin(int paramIdx)
{
  SendAUEvent(kAudioUnitEvent_BeginParameterChangeGesture, paramIdx);
}
void IPlugAU::NotifyHostGestureEnd(int paramIdx)
{
  SendAUEvent(kAudioUnitEvent_EndParameterChangeGesture, paramIdx);
}
void IPlugAU::NotifyHostValueChange(int paramIdx, double)
{
  SendAUEvent(kAudioUnitEvent_ParameterValueChange, paramIdx);
}

void IPlugAU::NotifyHostParameterInfoChanged()
{
  CallListeners(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global);
  CallListeners(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global);
}

void IPlugAU::NotifyHostPresetChanged()
{
  CallListeners(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global);
}

void IPlugAU::StoreLatency(int samples)
{
  IPlugProcessor::StoreLatency(samples);
  TellLatency();
}

void IPlugAU::TellLatency()
{
  // Listeners are host code that may allocate or lock, and their list is read under a mutex: from
  // the audio thread the latency is told on the next idle tick.
  if (OnAudioThread::Here())
    mLatencyUntold.store(true, std::memory_order_release);
  else
    CallListeners(kAudioUnitProperty_Latency, kAudioUnitScope_Global);
}

void IPlugAU::IdleTimerFired()
{
  if (mLatencyUntold.exchange(false, std::memory_order_acq_rel))
    CallListeners(kAudioUnitProperty_Latency, kAudioUnitScope_Global);
  IPlugAPIBase::IdleTimerFired();
}

// ---------------------------------------------------------------------------------------------
// Parameters

OSStatus IPlugAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                               AudioUnitParameterValue* value)
{
  if (!value)
    return kAudio_ParamError;
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidProperty;
  const IParam* param = GetParam(int(id));
  if (!param)
    return kAudioUnitErr_InvalidParameter;
  *value = AudioUnitParameterValue(param->Value());
  return noErr;
}

OSStatus IPlugAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                               AudioUnitParameterValue value, UInt32 offset)
{
  if (scope != kAudioUnitScope_Global)
    return kAudioUnitErr_InvalidProperty;
  IParam* param = GetParam(int(id));
  if (!param)
    return kAudioUnitErr_InvalidParameter;
  // Set keeps the previous value, rounds a stepped parameter to its step and clamps to the range.
  param->Set(double(value));
  QueueValueForEditor(int(id), double(value), false, RendersHere() ? ValueFrom::kAudioThread : ValueFrom::kHostThread);
  ParameterChanged(int(id), kHost, int(offset));
  return noErr;
}

OSStatus IPlugAU::ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
{
  // Events are the audio thread's only on the thread that renders: a host schedules a block's there,
  // before its render or from within it. Its other threads (automation, its main thread) may
  // schedule at the same time, as control threads: their values take turns at the host's ring, as
  // SetParameter's do, since the audio thread's has room for one producer. A host renders a unit on
  // one thread at a time; a schedule before the first render is a control thread's.
  const OnAudioThread audioThread(std::this_thread::get_id() == mRenderThread.load(std::memory_order_relaxed));
  if (!events && count > 0)
    return kAudio_ParamError;
  for (UInt32 i = 0; i < count; ++i)
  {
    const AudioUnitParameterEvent& event = events[i];
    if (event.eventType != kParameterEvent_Immediate)
      continue;
    if (event.scope != kAudioUnitScope_Global)
      return kAudioUnitErr_InvalidProperty;
    const OSStatus status = SetParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value,
                                         event.eventValues.immediate.bufferOffset);
    if (status != noErr)
      return status;
  }
  return noErr;
}

// ---------------------------------------------------------------------------------------------
// MIDI

OSStatus IPlugAU::MidiEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
  if (!DoesMidiIn())
    return badComponentSelector;
  const IMidiMsg msg{int(offset), uint8_t(status), uint8_t(data1), uint8_t(data2)};
  HandleMidi(msg);
  mMidiMsgsFromProcessor.Push(msg);
  return noErr;
}

OSStatus IPlugAU::SysEx(const UInt8* data, UInt32 length)
{
  if (!DoesMidiIn())
    return badComponentSelector;
  // A message that does not fit, or whose bytes are missing, would reach the plug-in corrupted.
  if (length > UInt32(SysExData::kMaxSize) || (!data && length > 0))
    return kAudio_ParamError;
  SysExData message;
  message.mSize = int(length);
  if (length > 0)
    std::memcpy(message.mData, data, length);
  ProcessSysEx(message);
  return noErr;
}

bool IPlugAU::SendMidi(const IMidiMsg& msg)
{
  return SendMidiList(std::span<const IMidiMsg>(&msg, 1));
}

// Room in the list for a message of three bytes, the most it can take: a packet of its own, with
// one alignment step more for when its first bytes still fill the packet in use.
static bool HasRoomForMessage(const MIDIPacketList* list, size_t listSize, const MIDIPacket* current)
{
  const MIDIPacket* next = list->numPackets == 0 ? current : MIDIPacketNext(current);
  const auto used = size_t(reinterpret_cast<const Byte*>(next) - reinterpret_cast<const Byte*>(list));
  return used + offsetof(MIDIPacket, data) + 3 + 4 <= listSize;
}

// As many lists as the messages need, each sent when the next message would not fit whole.
bool IPlugAU::SendMidiList(std::span<const IMidiMsg> msgs)
{
  if (!MidiOutput().midiOutputCallback)
    return false;
  auto* list = reinterpret_cast<MIDIPacketList*>(mMidiPacketList.data());
  const size_t listSize = mMidiPacketList.size();
  bool sent = true;
  MIDIPacket* packet = MIDIPacketListInit(list);
  for (const IMidiMsg& msg : msgs)
  {
    if (!HasRoomForMessage(list, listSize, packet))
    {
      sent = SendPacketList(list) && sent;
      packet = MIDIPacketListInit(list);
    }
    for (const uint8_t byte : {msg.mStatus, msg.mData1, msg.mData2})
      if (!(packet = MIDIPacketListAdd(list, listSize, packet, MIDITimeStamp(msg.mOffset), 1, &byte)))
        return false;  // not reached: the room was checked
  }
  return SendPacketList(list) && sent;
}

bool IPlugAU::SendPacketList(const MIDIPacketList* list)
{
  const AUMIDIOutputCallbackStruct& output = MidiOutput();
  return output.midiOutputCallback(output.userData, &mLastRenderTimeStamp, 0, list) == noErr;
}

const AUMIDIOutputCallbackStruct& IPlugAU::MidiOutput() const
{
  // Render takes the host's procedures when it begins; a send on another thread (a message the
  // plug-in sends from the host's call) reads them as the host left them.
  return RendersHere() ? mHostProcsLive.mMidiOutput : mHostProcs.mMidiOutput;
}

bool IPlugAU::SendSysExData(const SysExView& msg)
{
  if (!MidiOutput().midiOutputCallback || msg.mSize < 0 || msg.mSize > SysExData::kMaxSize)
    return false;
  auto* list = reinterpret_cast<MIDIPacketList*>(mMidiPacketList.data());
  MIDIPacket* packet = MIDIPacketListInit(list);
  for (int done = 0; packet && done < msg.mSize; done += 256)
  {
    const int size = std::min(256, msg.mSize - done);
    packet = MIDIPacketListAdd(list, mMidiPacketList.size(), packet, MIDITimeStamp(msg.mOffset), ByteCount(size),
                               msg.mData + done);
  }
  return packet && SendPacketList(list);
}

}  // namespace iplug
