/*
 * Implements the layer between the plug-in base and a host adapter. The constructor copies
 * identity, editor size and size limits from the config and leaves the host unidentified. A 20 ms
 * timer calls IdleTimerFired, which empties the value, MIDI and SysEx queues to the editor and
 * then runs IdleTick. Host threads and the audio thread each push values into their own ring, and
 * both rings draw numbers from one shared counter so PopValueForEditor can merge them in the order
 * the values were set. IdentifyHost records the host and then runs its two hooks in a fixed order.
 */
#include "framework/IPlugAPIBase.h"

#include "framework/IPlugHostIdentification.h"

#include <cmath>
#include <cstring>

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const IPluginConfig& config, PluginApi api) : IPluginBase(config.nParams, config.nPresets)
{
  SetIdentity(config.pluginName, config.productName, config.mfrName, config.uniqueID, config.mfrID,
              config.vendorVersion, config.plugDoesChunks, config.plugHasUI, api, config.bundleID);
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
  // The host stays unknown until an adapter calls IdentifyHost.
  SetHost("Unknown", kHostUninit, 0);
}

IPlugAPIBase::~IPlugAPIBase()
{
  // The timer's callback captures this, so the timer is stopped before the object goes away.
  if (mTimer)
    mTimer->Stop();
}

void IPlugAPIBase::StartIdleTimer()
{
  // Assigning to the unique_ptr destroys any earlier timer, which is how a second call restarts
  // it.
  mTimer = Timer::Create([this](Timer&) { IdleTimerFired(); }, kIdleTimerMs);
}

void IPlugAPIBase::IdleTimerFired()
{
  if (HasUI())
  {
    ParamTuple tuple;
    // Each loop runs until its queue is empty: all values first, then MIDI, then SysEx.
    while (PopValueForEditor(tuple))
      DeliverValueToEditor(tuple.idx, tuple.value, false);
    IMidiMsg msg;
    while (mMidiMsgsFromProcessor.Pop(msg))
      DeliverMidiToEditor(msg);
    SysExData sysex;
    while (mSysExDataFromProcessor.Pop(sysex))
      DeliverSysExToEditor(SysExView{sysex.mOffset, sysex.mSize, sysex.mData});
  }
  IdleTick();
}

void IPlugAPIBase::QueueValueForEditor(int paramIdx, double value, bool normalised, ValueFrom from)
{
  const IParam* param = GetParam(paramIdx);
  // The rings hold plain values, because the idle tick passes them on with normalised set to
  // false.
  if (param && normalised)
    value = param->FromNormalised(value);
  const auto push = [&](IPlugQueue<QueuedValue>& ring) {
    // fetch_add gives every value a distinct number across both rings; relaxed order is enough
    // because only that uniqueness and the count are used.
    ring.Push(QueuedValue{ParamTuple{paramIdx, value}, mValuesQueued.fetch_add(1, std::memory_order_relaxed)});
  };
  if (from == ValueFrom::kAudioThread)
    return push(mParamChangeFromProcessor);
  // The host may set parameters on several threads at once (its main thread, an automation
  // thread, its render thread between renders): they take turns at their ring, so that no value
  // overwrites another or is heard twice. The audio thread never waits here.
  WDL_MutexLock turn(mHostValuesMutex);
  push(mParamChangeToUIQueue);
}

bool IPlugAPIBase::PopValueForEditor(ParamTuple& tuple)
{
  QueuedValue host, audio;
  const bool fromHost = mParamChangeToUIQueue.Peek(host);
  const bool fromAudio = mParamChangeFromProcessor.Peek(audio);
  if (!fromHost && !fromAudio)
    return false;
  // With audio numbered 5 and host numbered 7, the audio value goes first. Because the numbers are
  // unique, there is never a tie.
  const bool audioFirst = fromAudio && (!fromHost || audio.order < host.order);
  QueuedValue taken;
  (audioFirst ? mParamChangeFromProcessor : mParamChangeToUIQueue).Pop(taken);
  tuple = taken.tuple;
  return true;
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalised, bool callParameterChanged)
{
  if (IParam* param = GetParam(paramIdx))
    param->SetNormalised(normalised);
  NotifyHostValueChange(paramIdx, normalised);
  if (callParameterChanged)
    ParameterChanged(paramIdx, kEditor, -1);
}

void IPlugAPIBase::SetValueFromEditor(int paramIdx, double normalised, bool callParameterChanged)
{
  SetParameterValue(paramIdx, normalised, callParameterChanged);
  // A second write makes the previous value equal the new one: the editor's change is settled.
  if (IParam* param = GetParam(paramIdx))
    param->SetNormalised(normalised);
  ParameterChangedUI(paramIdx, kEditor);
}

void IPlugAPIBase::NotifyHostOfAllValues()
{
  for (int i = 0; i < NParams(); ++i)
    NotifyHostValueChange(i, GetParam(i)->GetNormalised());
}

bool IPlugAPIBase::ResizeRequestFromEditor(int width, int height, bool needsPlatformResize)
{
  return needsPlatformResize ? RequestEditorResize(width, height) : true;
}

bool IPlugAPIBase::ForwardMessageFromEditor(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  return MessageReceived(msgTag, ctrlTag, dataSize, data);
}

void IPlugAPIBase::QueueMidiMsgFromUI(const IMidiMsg& msg)
{
  mMidiMsgsFromEditor.Push(msg);
}

void IPlugAPIBase::QueueSysexMsgFromUI(const SysExView& msg)
{
  // A negative size, or one larger than a SysExData buffer, is dropped without being queued.
  if (msg.mSize < 0 || msg.mSize > SysExData::kMaxSize)
    return;
  SysExData data;
  data.mOffset = msg.mOffset;
  data.mSize = msg.mSize;
  if (msg.mData)
    std::memcpy(data.mData, msg.mData, static_cast<size_t>(msg.mSize));
  mSysExDataFromEditor.Push(data);
}

bool IPlugAPIBase::StateEquals(const ByteChunk& chunk, int startPos) const
{
  // Byte offsets are computed in 64 bits. For example, startPos 2 with 3 parameters gives begin 16
  // and end 40, so the chunk needs at least 40 bytes. With no parameters the result is true
  // whatever startPos is.
  const int64_t begin = int64_t{startPos} * static_cast<int64_t>(sizeof(double));
  const int64_t end = begin + int64_t{NParams()} * static_cast<int64_t>(sizeof(double));
  if (NParams() == 0)
    return true;
  if (startPos < 0 || end > chunk.Size())
    return false;
  int pos = static_cast<int>(begin);
  for (int i = 0; i < NParams(); ++i)
  {
    double stored = 0.0;
    pos = chunk.Get(&stored, pos);
    // Both values are rounded to float, so differences below single precision are ignored. The
    // negated comparison makes a NaN on either side count as a mismatch.
    const double a = static_cast<float>(GetParam(i)->Value());
    const double b = static_cast<float>(stored);
    if (!(std::abs(a - b) < 1e-5))
      return false;
  }
  return true;
}

igraphics::IGraphics* IPlugAPIBase::ActiveGraphics() const
{
  return GetGraphicsAvailable() ? GetUI() : nullptr;
}

void IPlugAPIBase::IdentifyHost(const char* name, int version)
{
  // The host is set first, so both hooks already see the identified host.
  SetHost(name, LookUpHost(name), version);
  HostIdentified();
  AfterHostIdentified();
}

}  // namespace iplug
