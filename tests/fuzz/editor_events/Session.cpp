// A session run, and the host's side of it: the instance prepared, reset and rendered, its
// parameters set and the clock moved on as a host would.

#include "tests/fuzz/editor_events/Session.h"

#include "tests/fuzz/editor_events/SharedInstance.h"

#include "platform/AppKit/NSPasteboard.h"
#include "platform/AudioToolbox/AudioUnitProperties.h"
#include "platform/CoreFoundation/CFRunLoop.h"

#include <cmath>

namespace editor_events {
namespace {

// Render callback that feeds the instance's input: every non-null buffer gets the same samples,
// starting from the shared phase and stepping 0.0625 per frame; kind picks silence, a sine, a
// square following the sine's sign, or a ramp from phase times 977 folded into -1..1, each scaled
// by level.
OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data)
{
  auto& signal = *static_cast<Signal*>(refCon);
  for (UInt32 c = 0; c < data->mNumberBuffers; ++c)
  {
    auto* out = static_cast<float*>(data->mBuffers[c].mData);
    if (!out)
      continue;
    double phase = signal.phase;
    for (UInt32 i = 0; i < frames; ++i, phase += 0.0625)
    {
      switch (signal.kind % 4)
      {
        case 0: out[i] = 0.0f; break;
        case 1: out[i] = float(signal.level * std::sin(phase)); break;
        case 2: out[i] = float(std::sin(phase) >= 0.0 ? signal.level : -signal.level); break;
        default: out[i] = float(signal.level * ((int(phase * 977.0) % 2001) / 1000.0 - 1.0)); break;
      }
    }
  }
  // The phase moves on once per call, not per buffer, so all channels carry identical samples and
  // the next call goes on where this one stopped; 512 frames add 32.0.
  signal.phase += 0.0625 * frames;
  return noErr;
}

// Host callback that the instance polls for the transport: play state and sample position come
// from Transport, and a cycle is never reported.
OSStatus TransportState(void* userData, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                        Float64* cycleStart, Float64* cycleEnd)
{
  auto& transport = *static_cast<Transport*>(userData);
  *playing = transport.playing;
  *changed = transport.changed;
  // Cleared once read, so a stop set by Audio is reported as a change on one query only.
  transport.changed = false;
  *sample = transport.sample;
  *cycling = false;
  *cycleStart = *cycleEnd = 0.0;
  return noErr;
}

}  // namespace

Session::Session(Script& script, ScriptedPerson& person, const std::string& folder)
: mScript(script),
  mPerson(person),
  mFolder(folder),
  mUnit(Unit()),
  mHosted(mUnit),
  mEditor(mUnit),
  mOtherEditor(mUnit),
  mParameters(mHosted.Parameters()),
  mPresets(mHosted.FactoryPresets())
{
  // Done before anything renders, so that this run's ticks meet the idle work at the same offset
  // as every other run's.
  AlignClockToIdleWork();
  // The instance counts its refresh periods on from where an earlier run left them while the
  // rate stays the same: a start at another rate first sets them back to the start.
  const uint8_t format = script.Byte();
  // Preparing first at a rate other than the script's (48000 when the script asks for 44100, else
  // 44100) makes the next Prepare always change the rate; only this first one must succeed.
  Require(Prepare(format % 8 == 0 ? 1 : 0));
  // Records whether the script's own format was accepted; when it was not, Audio renders nothing
  // for the whole run until HostReset prepares again.
  mInitialized = Prepare(format);
  // What earlier runs measured goes too: neither the state nor a reset of the audio clears it,
  // and the output parameters show it until a block is rendered.
  if (const std::optional<host::ParameterDescription> reset = mHosted.Find("Reset"))
    mHosted.Set(reset->id, 1.0f);
  // Output parameters go back to the values the instance had when first made, which loading the
  // state below does not restore.
  for (const auto& [id, value] : FirstOutputs())
    mHosted.Set(id, value);
  // Nor is text that an earlier run put on the clipboard there to paste.
  NSPasteboard::generalPasteboard().clearContents();
  // The saved default state must load without a message, then a global reset clears what earlier
  // runs left in the audio path.
  Require(mHosted.LoadStateFile(fuzz::ScratchPath(kDefaultState)).empty());
  Require(AudioUnitReset(mUnit, kAudioUnitScope_Global, 0) == noErr);
  if (const std::optional<host::ParameterDescription> write = mHosted.Find("WriteAutomationData"))
    mHosted.Set(write->id, 1.0f);
  // Looked up once per session; Scale falls back to 1.0 when the instance has no parameter of that
  // name.
  mScaleParameter = mHosted.Find("GUI Scale");
  // The callback reads the script, so what happens while a dialog is up depends on the input; its
  // ticks still count against the pixel budget. Bytes 1 and 2 modulo 4 tick or render, 0 and 3 do
  // nothing.
  mPerson.WhileModal([this] {
    // A dialog's modal loop still fires the run loop's timers, and the audio goes on.
    switch (mScript.Byte() % 4)
    {
      case 1: Tick(mScript.Byte() % 64 / 1000.0); break;
      case 2: Audio(); break;
      default: break;
    }
  });
  OpenEditor();
}

Session::~Session()
{
  // Cleared before the editors close, since the callback captures this session.
  mPerson.WhileModal(nullptr);
  mOtherEditor.Close();
  mEditor.Close();
  // The instance's idle work serves what the run's last blocks and settings asked for, rather
  // than the next run's first tick.
  platform::AdvanceClock(kIdlePeriod);
  platform::RunMainLoop();
}

void Session::Play(PathDigest* path)
{
  // One action per pass, chosen by a byte modulo kActionCount; resized pixels are added only when
  // the drawable's size differs from the previous action's, so a resize to 800 by 400 adds 320000
  // once, however many actions follow at that size.
  while (!mScript.Done() && mPixelsResized <= kMaxPixelsResizedPerRun)
  {
    Do(Action(mScript.Byte() % kActionCount));
    const double pixels = DrawablePixels();
    if (path)
      AddStep(*path, pixels);
    if (pixels != mLastDrawablePixels)
      mPixelsResized += pixels;
    mLastDrawablePixels = pixels;
  }
  // Checked once, after the last action, not after each step.
  RequireSoundState();
  if (path)
    for (const host::ParameterDescription& parameter : mParameters)
      path->Add(mHosted.Value(parameter.id));
}

void Session::AlignClockToIdleWork()
{
  const auto nanoseconds = [](double seconds) { return std::llround(seconds * 1e9); };
  const long long period = nanoseconds(kIdlePeriod);
  // With a 20 ms period and the clock at 1.013 s, late is 13 ms and the clock moves 7 ms onto a
  // tick; when already on one, late is 0 and the outer modulo makes the step zero rather than a
  // whole period.
  const long long late = nanoseconds(CFAbsoluteTimeGetCurrent()) % period;
  platform::AdvanceClock(double((period - late) % period) / 1e9);
  platform::RunMainLoop();
}

void Session::AddStep(PathDigest& path, double drawablePixels) const
{
  const NSView* view = mEditor.View();
  path.Add(mScript.Position());
  // A closed editor is recorded as -1 by -1, so that it differs from a view of zero size.
  path.Add(view ? view->frame().size : NSMakeSize(-1, -1));
  path.Add(drawablePixels);
}

void Session::RequireSoundState()
{
  for (const host::ParameterDescription& parameter : mParameters)
  {
    const double value = mHosted.Value(parameter.id);
    // Fails on NaN, infinities or any value outside the declared range, including values
    // HostParameter tried to set far beyond it.
    Require(std::isfinite(value) && value >= parameter.min && value <= parameter.max);
  }
  const std::string path = mFolder + "/final-state";
  // A round trip through a file in the run's folder: the save must succeed and the same file must
  // load back without a message.
  Require(SaveState(mHosted, path).empty() && mHosted.LoadStateFile(path).empty());
}

bool Session::Prepare(uint8_t format)
{
  constexpr double kRates[] = {44100, 48000, 96000, 192000, 8000, 22050, 88200, 384000};
  mSampleRate = kRates[format % 8];
  // Bits 0 to 2 pick the rate and bit 3 picks mono; format 13 gives 13 % 8 = 5, 22050 Hz, and 13 &
  // 8 set, one channel.
  mChannels = (format & 8) ? 1 : 2;
  const HostCallbackInfo callbacks{&mTransport, nullptr, nullptr, TransportState, nullptr};
  const AURenderCallbackStruct callback{SupplyInput, &mSignal};
  const UInt32 block = kMaxBlock;
  // Stream format and slice size are changed only while the unit is uninitialized, so it is
  // uninitialized first even when it already was.
  Require(AudioUnitUninitialize(mUnit) == noErr);
  // The chain stops at the first refusal, leaving the later properties unset and the unit
  // uninitialized.
  const bool ready = mHosted.SetStreamFormats(mSampleRate, mChannels).empty() &&
                     Set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, &block, sizeof block) &&
                     Set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, &callbacks, sizeof callbacks) &&
                     Set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, &callback, sizeof callback) &&
                     AudioUnitInitialize(mUnit) == noErr;
  // Sized whatever the result, one kMaxBlock slice per channel, and room for the list header plus
  // one AudioBuffer per channel.
  mBuffers.resize(size_t(kMaxBlock) * mChannels);
  mList.resize(sizeof(AudioBufferList) + sizeof(AudioBuffer) * mChannels);
  return ready;
}

void Session::HostReset()
{
  // Case 1 passes how / 3 as the new format byte: 25 gives 25 % 3 = 1 and Prepare(8), 44100 Hz
  // mono.
  const uint8_t how = mScript.Byte();
  switch (how % 3)
  {
    case 0: Require(AudioUnitReset(mUnit, kAudioUnitScope_Global, 0) == noErr); break;
    case 1: mInitialized = Prepare(how / 3); break;
    default:
      // Stays uninitialized until a later reset prepares it again; Audio skips rendering
      // meanwhile.
      Require(AudioUnitUninitialize(mUnit) == noErr);
      mInitialized = false;
      break;
  }
}

void Session::OpenEditor()
{
  // Counted before the open, against kMaxOpensPerRun, which kReopen and kSecondView check.
  ++mOpens;
  Require(mEditor.Open().empty());
  // One 60 Hz frame of clock time and then the run loop, so the first frame is drawn before any
  // event arrives.
  platform::AdvanceClock(1.0 / 60.0);
  platform::RunMainLoop();
}

bool Session::Set(AudioUnitPropertyID id, AudioUnitScope scope, const void* data, UInt32 size)
{
  return AudioUnitSetProperty(mUnit, id, scope, 0, data, size) == noErr;
}

double Session::DrawablePixels() const
{
  // A closed editor counts as zero pixels, so ticks cost nothing then.
  const MTLSize drawable = mEditor.View() ? mEditor.View()->layer()->drawableSize() : MTLSize{0, 0, 1};
  return double(drawable.width) * double(drawable.height);
}

void Session::Tick(double seconds)
{
  // The cost is the drawable's pixels times the frames the interval can show at 60 Hz plus one: 20
  // ms at 832 by 446 is (ceil(1.2) + 1) = 3 frames, 1113216 pixels; a tick that would pass the
  // budget is skipped whole and the clock stays.
  const double pixels = DrawablePixels() * (std::ceil(seconds * 60.0) + 1.0);
  if (mPixelsDrawn + pixels > kMaxPixelsPerRun)
    return;
  mPixelsDrawn += pixels;
  platform::AdvanceClock(seconds);
  platform::RunMainLoop();
}

void Session::Audio()
{
  if (!mInitialized)
    return;
  mSignal.kind = mScript.Byte();
  // The level falls by a decade every 40 of the byte, from 1 at 0 to about 4e-7 at 255; one time
  // in sixteen it is multiplied by 4, above full scale.
  mSignal.level = std::pow(10.0, -mScript.Byte() / 40.0) * (mScript.Byte() % 16 == 0 ? 4.0 : 1.0);
  const uint8_t blocks = 1 + mScript.Byte() % 16;
  // From 1 to kMaxBlock frames, so a block always fits its channel's slice of mBuffers.
  const UInt32 frames = 1 + mScript.Word() % kMaxBlock;
  // One call in eight stops the transport and marks the change, which the callback clears after
  // its first query.
  mTransport.playing = mScript.Byte() % 8 != 0;
  mTransport.changed = !mTransport.playing;
  // Blocks stop early once the next would push the run past its frame budget.
  for (uint8_t b = 0; b < blocks && mFramesRendered + frames <= kMaxFramesPerRun; ++b)
  {
    auto* list = reinterpret_cast<AudioBufferList*>(mList.data());
    list->mNumberBuffers = mChannels;
    for (UInt32 c = 0; c < mChannels; ++c)
      list->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), &mBuffers[size_t(c) * kMaxBlock]};
    AudioTimeStamp time{};
    time.mSampleTime = mTransport.sample;
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    Require(AudioUnitRender(mUnit, &flags, &time, 0, frames, list) == noErr);
    mFramesRendered += frames;
    // Sample time moves only while playing, so a stopped transport renders its blocks at one
    // position.
    if (mTransport.playing)
      mTransport.sample += frames;
  }
}

void Session::HostParameter()
{
  if (mParameters.empty())
    return;
  const host::ParameterDescription& parameter = mParameters[mScript.Word() % mParameters.size()];
  const uint8_t where = mScript.Byte();
  const double span = double(parameter.max) - double(parameter.min);
  // Bytes 0 to 239 spread evenly over the range, 0 at min and 239 at max; 240 to 255 land a
  // million spans below the minimum when even, or above it when odd.
  const double value = where < 240 ? parameter.min + span * (where / 239.0)
                                   : parameter.min + span * ((where - 240) % 2 ? 1e6 : -1e6);
  // Set on the unit directly, not through the hosted wrapper, and its status is not checked.
  AudioUnitSetParameter(mUnit, parameter.id, kAudioUnitScope_Global, 0, AudioUnitParameterValue(value), 0);
}

}  // namespace editor_events
