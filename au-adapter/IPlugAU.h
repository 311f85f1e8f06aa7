#pragma once
// The plug-in as an audio unit: the host reaches it through a factory block or a component entry
// routine, and every call becomes a call on this object. It owns the bus and connection records,
// property listeners, render notifications and the scratch buffers for host buffers it is not
// given.

#include "au-adapter/RenderHandover.h"
#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"
#include "framework/WDLMutex.h"
#include "platform/AudioToolbox/AudioUnit.h"
#include "platform/CoreFoundation/CoreFoundation.h"
#include "platform/CoreMIDI/MIDIServices.h"

#include <atomic>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace iplug {

// What the entry points hand to the plug-in class's constructor.
struct InstanceInfo
{
  std::string mCocoaViewFactoryClassName;
};

class IPlugAU : public IPlugAPIBase, public IPlugProcessor
{
public:
  // The private property through which the view factory fetches this object.
  static constexpr AudioUnitPropertyID kPlugObjectProperty = static_cast<AudioUnitPropertyID>(-101);
  // The largest slice a host may ask for; the scratch buffers are sized for it up front.
  static constexpr UInt32 kMaxFramesPerSlice = 1 << 16;

  struct BusChannels
  {
    bool mConnected = false;
    int mNHostChannels = -1;  // -1: the host has not set it
    int mNPlugChannels = 0;
    int mPlugChannelStartIdx = 0;
    // Output: the sample time of its last render, and the frames the host buffers it bound hold.
    double mBoundTime = 0.0;
    UInt32 mBoundFrames = 0;
  };

  enum ConnectionType : int32_t { kNotConnected = 0, kDirectFastProc, kDirectNoFastProc, kRenderCallback };

  struct InputConnection
  {
    void* mUpstreamObj = nullptr;
    AudioUnit mUpstreamUnit = nullptr;
    UInt32 mUpstreamBusIdx = 0;
    AudioUnitRenderProc mUpstreamRenderProc = nullptr;
    AURenderCallback mCallbackProc = nullptr;
    void* mCallbackRefCon = nullptr;
    ConnectionType mConnectionType = kNotConnected;
  };

  // What Render reads of an input bus. The control thread hands Render a whole new set when a
  // connection or format changes, so that no change meets a render half done.
  struct RenderInput
  {
    InputConnection mConnection;
    bool mConnected = false;
    int mNHostChannels = 0;
    int mNPlugChannels = 0;
    int mPlugChannelStartIdx = 0;
  };

  struct PropertyListener
  {
    AudioUnitPropertyID mPropID;
    AudioUnitPropertyListenerProc mListenerProc;
    void* mProcArgs;
  };

  struct RenderNotifyEntry
  {
    AURenderCallback mProc;
    void* mRefCon;
  };

  // The host's procedures that Render calls, each with the data the host gave with it.
  struct HostProcs
  {
    HostCallbackInfo mCallbacks{};
    AUMIDIOutputCallbackStruct mMidiOutput{};
  };

  IPlugAU(const InstanceInfo& info, const IPluginConfig& config);
  ~IPlugAU() override;

  // The older component road: one routine receives every selector with its arguments.
  static ComponentResult ComponentEntry(ComponentParameters* params, IPlugAU* plug, IPlugAU* (*create)(void* storage));
  static const char* InputConnectionName(ConnectionType type);

  // ---- the host's calls
  OSStatus Initialize();
  OSStatus Uninitialize();
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
  // The two host calls: size and writability only, or the value too. Null out pointers are allowed,
  // but a value is written only into data whose size, given, holds it.
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                           Boolean* writable);
  OSStatus GetPropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                            UInt32* size);
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                       Boolean* writable, void* data);
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                       UInt32 size);
  OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
  OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc);
  OSStatus RemovePropertyListenerWithUserData(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                              void* userData);
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* value);
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, UInt32 offset);
  // Events scheduled on the thread that renders, between its renders or from within them, are set
  // as the audio thread's; from any other thread as SetParameter sets them there.
  OSStatus ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count);
  // Takes the calling thread as the one that renders, as each render does when it begins.
  void TakeRenderThread() { mRenderThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
  OSStatus AddRenderNotify(AURenderCallback proc, void* refCon);
  OSStatus RemoveRenderNotify(AURenderCallback proc, void* refCon);
  OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 outputBus, UInt32 frames,
                  AudioBufferList* buffers);
  OSStatus MidiEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);
  OSStatus SysEx(const UInt8* data, UInt32 length);

  // Whether the host may set a stream format of that many channels on that bus now.
  bool CheckChannelCount(AudioUnitScope scope, AudioUnitElement element, int proposed) const;
  // Without tags: how many layout tags the bus offers; with tags: writes them and returns 1.
  int GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element, AudioChannelLayoutTag* tags) const;

  // ---- the class-info state dictionary
  OSStatus GetState(CFPropertyListRef* dictionary);
  OSStatus SetState(CFPropertyListRef dictionary);

  // ---- plug-in to host
  void NotifyHostGestureBegin(int paramIdx) override;
  void NotifyHostGestureEnd(int paramIdx) override;
  void NotifyHostValueChange(int paramIdx, double normalised) override;
  void NotifyHostParameterInfoChanged() override;
  void NotifyHostPresetChanged() override;
  bool SendMidi(const IMidiMsg& msg) override;
  bool SendMidiList(std::span<const IMidiMsg> msgs) override;
  bool SendSysExData(const SysExView& msg) override;
  void StoreLatency(int samples) override;
  bool OnAudioThreadNow() const override { return OnAudioThread::Here(); }
  // Tells the latency listeners of a latency stored on the audio thread, then the idle work.
  void IdleTimerFired() override;

  void SetComponentInstance(AudioComponentInstance instance) { mCI = instance; }
  AudioComponentInstance GetComponentInstance() const { return mCI; }
  bool IsInitialized() const { return mActive; }
  const BusChannels* GetBus(BusDirection direction, int idx) const;
  int NBuses(BusDirection direction) const { return int(mBusChannels[direction].size()); }

private:
  // Marks the calls a host makes on its audio thread (render, and parameters scheduled on the
  // thread that renders), and what they call on that thread in turn (render notifications,
  // upstream units, nested calls), for as long as they run and on that thread alone: another thread
  // running meanwhile is not marked. So a latency stored on an audio thread is never told there,
  // and the plug-in leaves its heavier work to the idle tick.
  class OnAudioThread
  {
  public:
    explicit OnAudioThread(bool mark = true) : mMarked(mark ? 1 : 0) { sDepth += mMarked; }
    ~OnAudioThread() { sDepth -= mMarked; }
    OnAudioThread(const OnAudioThread&) = delete;
    OnAudioThread& operator=(const OnAudioThread&) = delete;

    // Whether the calling thread is inside such a call.
    static bool Here() { return sDepth > 0; }

  private:
    const int mMarked;
    // Set aside for each thread when the library is loaded (the initial-exec model), not at the
    // thread's first use of it: a dynamically loaded library's thread-local data is otherwise
    // allocated then, and a host's fresh audio thread would allocate in its first render.
    static inline thread_local int sDepth [[gnu::tls_model("initial-exec")]] = 0;
  };

  // Whether the calling thread is inside such a call and is the thread that renders this unit:
  // what this unit's render alone writes (the audio thread's ring of values for the editor, the
  // host's procedures taken for the render) is written there. The render of another unit of the
  // plug-in marks its own thread, and a host may call this unit from within it.
  bool RendersHere() const
  {
    return OnAudioThread::Here() && mRenderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  void SendAUEvent(AudioUnitEventType type, int paramIdx);
  // Hands a packet list to the host's MIDI output; true when it took it.
  bool SendPacketList(const MIDIPacketList* list);
  void CallListeners(AudioUnitPropertyID id, AudioUnitScope scope);
  // The entry at that place, read under the lock: one CallListeners began with.
  PropertyListener ListenerAt(size_t place);
  // Calls the latency listeners, from the audio thread on the next idle tick.
  void TellLatency();
  void RemoveListener(std::vector<PropertyListener>::iterator listener) VX_REQUIRES(mListenersMutex);
  // Sum of the set host channel counts of a direction's buses (except one), or -1 when none is set.
  int HostChannelTotal(BusDirection direction, int exceptBus = -1) const;
  // Whether Initialize takes the channel counts the host has set.
  bool HostChannelCountsInitialize() const;
  BusChannels* StreamFormatBus(AudioUnitScope scope, AudioUnitElement element);
  // The families of properties GetProperty and SetProperty ask in turn; each answers for its own
  // properties and gives nothing for any other.
  std::optional<OSStatus> GetFormatProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                            UInt32* size, Boolean* writable, void* data);
  std::optional<OSStatus> GetParameterProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                               UInt32* size, Boolean* writable, void* data);
  std::optional<OSStatus> GetStateProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                           UInt32* size, Boolean* writable, void* data);
  std::optional<OSStatus> GetHostProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          UInt32* size, Boolean* writable, void* data);
  std::optional<OSStatus> SetFormatProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                            const void* data, UInt32 size);
  std::optional<OSStatus> SetStateProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                           const void* data, UInt32 size);
  std::optional<OSStatus> SetHostProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          const void* data, UInt32 size);
  // A rate the host sets, through the sample-rate property or a stream format: an initialised
  // unit's processing is rebuilt for it at once, so that it never reports one rate and filters at
  // another; an uninitialised one builds it when initialised.
  void ChangeSampleRate(Float64 rate);
  void RefreshInputConnections();
  // Puts the input set last handed over to use: the connections Render pulls from, and the input
  // channels marked and cleared. On the audio thread, or while no render can run.
  void TakeInputConnections();
  // Hands the render notifications as they now stand to Render, for its next call.
  void PublishRenderNotify() VX_REQUIRES(mRenderNotifyMutex);
  // Hands the host's procedures as they now stand to Render, for its next call.
  void PublishHostProcs();
  // The MIDI output as the calling thread may read it: Render's own on the audio thread.
  const AUMIDIOutputCallbackStruct& MidiOutput() const;
  // The host's parameter record; the names are new strings the host releases.
  void FillParameterInfo(int paramIdx, AudioUnitParameterInfo& info);
  OSStatus MakeConnection(AudioUnitScope scope, const AudioUnitConnection& connection);
  void ResizeAdapterScratch(int blockSize);
  void FillTimeInfo();
  OSStatus PullInputs(const AudioTimeStamp* timeStamp, UInt32 frames);
  void BindOutputs(UInt32 outputBus, double sampleTime, UInt32 frames, AudioBufferList* buffers);
  // Whether each host buffer that BindOutputs would bind holds the frames (one the host leaves
  // without data is bound to scratch, which does).
  bool OutputsHoldFrames(UInt32 outputBus, UInt32 frames, const AudioBufferList& buffers) const;
  // The bus before the first unconnected output bus; -1 without output buses.
  int LastConnectedOutputBus() const;

  // Whether the unit is initialised. Render reads it only while it holds mRendering, and
  // Uninitialize clears it and then waits for a render that holds mRendering: both sequentially
  // consistent, so that either the render sees the unit uninitialised or Uninitialize sees it
  // rendering.
  std::atomic<bool> mActive{false};
  // The sample time whose input was last pulled, and how many frames were; none after Initialize
  // and Reset, so that the first render after them pulls its input whatever its time, and restarts
  // the audio (nothing of before comes out). Render alone writes them: a host may reset the unit
  // while it renders, so Reset only raises mPullAgain, which the next render takes.
  static constexpr double kNoRenderYet = std::numeric_limits<double>::quiet_NaN();  // equal to no time
  double mLastRenderSampleTime = kNoRenderYet;
  UInt32 mLastPulledFrames = 0;
  std::atomic<bool> mPullAgain{false};
  // Whether a render is running: one entered again meanwhile is refused.
  std::atomic<bool> mRendering{false};
  // The thread of the last render that ran: the one whose scheduled parameters are the audio
  // thread's.
  std::atomic<std::thread::id> mRenderThread{};
  std::string mCocoaViewFactoryClassName;
  AudioComponentInstance mCI = nullptr;
  std::vector<BusChannels> mBusChannels[2];
  std::vector<InputConnection> mInputConnections;
  // The input set as Render reads it, handed over from the control thread.
  RenderHandover<std::vector<RenderInput>> mNextInputs;
  std::vector<RenderInput> mRenderInputs;
  // A host may add and remove listeners on one thread while it sets properties on another.
  WDL_Mutex mListenersMutex;
  std::vector<PropertyListener> mPropertyListeners VX_GUARDED_BY(mListenersMutex);
  // How many calls of CallListeners are under way, the ones listeners set off included.
  int mListenerCallDepth VX_GUARDED_BY(mListenersMutex) = 0;
  // A latency stored on the audio thread, whose listeners the idle timer has still to call.
  std::atomic<bool> mLatencyUntold{false};
  std::vector<float> mInScratch;
  std::vector<float> mOutScratch;
  // The render notifications as the host leaves them, and as Render calls them: a host may add
  // or remove one while it renders, and two of its clients may each add and remove their own at
  // once. Render never takes the mutex: it reads only the list handed over. A notification that
  // adds or removes one from within the render takes it there, as it allocates there.
  WDL_Mutex mRenderNotifyMutex;
  std::vector<RenderNotifyEntry> mRenderNotify VX_GUARDED_BY(mRenderNotifyMutex);
  RenderHandover<std::vector<RenderNotifyEntry>> mNextRenderNotify;
  std::vector<RenderNotifyEntry> mRenderNotifyLive;
  // The host's procedures as it leaves them, and as Render calls them: a host may replace them
  // while it renders, and a procedure must never be called with the data of the one before.
  HostProcs mHostProcs;
  RenderHandover<HostProcs> mNextHostProcs;
  HostProcs mHostProcsLive;
  AudioTimeStamp mLastRenderTimeStamp{};
  // Allocated once, never on the audio thread: the packet list for MIDI output.
  std::vector<uint8_t> mMidiPacketList;
};

}  // namespace iplug
