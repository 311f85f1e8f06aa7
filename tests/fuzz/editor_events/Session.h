#pragma once

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/editor_events/PathDigest.h"
#include "tests/fuzz/editor_events/Script.h"
#include "tests/fuzz/editor_events/ScriptedPerson.h"

#include "host/EditorHost.h"
#include "host/HostedUnit.h"
#include "platform/AppKit/NSEvent.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace editor_events {

constexpr UInt32 kMaxBlock = 4096;
constexpr double kIdlePeriod = 0.02;  // how often the instance's idle work runs, editor or not
// With VANTORELIX_FUZZ_LIGHT set (the short runs of the test command, under the sanitizers) a run
// does a tenth of the work, so that the few minutes given explore more inputs.
inline const bool kLight = std::getenv("VANTORELIX_FUZZ_LIGHT") != nullptr;
inline const uint64_t kMaxFramesPerRun = kLight ? 48000 * 2 : 48000 * 20;  // the audio one run renders at most
// What the frames of one run may draw at most, and the drawables its resizes may allocate: a frame
// of a large editor on a dense screen costs a hundred small ones.
inline const double kMaxPixelsPerRun = 832.0 * 446 * (kLight ? 12 : 120);
inline const double kMaxPixelsResizedPerRun = kLight ? 6e6 : 24e6;
inline const int kMaxOpensPerRun = kLight ? 1 : 4;  // each opening reads the fonts and builds the editor again

// The signal the next blocks carry, chosen by the script.
struct Signal
{
  uint8_t kind = 0;
  double level = 0.1;
  double phase = 0.0;
};

struct Transport
{
  bool playing = true;
  bool changed = false;
  double sample = 0.0;
};

// One run: the instance at a rate and a channel count of the script's, back in its first state,
// its editor open, and the script played against it.
class Session
{
public:
  Session(Script& script, ScriptedPerson& person, const std::string& folder);

  ~Session();

  // Plays the script to its end, or until the editor took sizes whose drawables add up to more
  // than the run may allocate.
  void Play(PathDigest* path);

private:
  static void Require(bool condition) { fuzz::Require(condition); }

  // The instance's idle work runs every period from the clock's start, when the instance was made,
  // and earlier runs leave the clock anywhere between two of its ticks: each run starts just after
  // one, so that the same ticks of the script serve the same requests of the audio.
  static void AlignClockToIdleWork();

  // After an action: how far the script was read (what the editor asked the person takes bytes
  // too), the view's size and its drawable's.
  void AddStep(PathDigest& path, double drawablePixels) const;

  // Whatever the person did, every parameter the host sees holds a number within its range, and
  // the state the host saves is taken back.
  void RequireSoundState();

  // Sets the stream format (a rate and a channel count chosen by the byte), the block size, the
  // transport and the input, and initialises the instance; false when it refuses any of them,
  // and then the editor is used with an instance that does not render.
  bool Prepare(uint8_t format);

  // The host resets the instance, or stops it and starts it again at another format, while the
  // editor is open.
  void HostReset();

  // Opens the editor and lets it show its first frame, before a person can reach it.
  void OpenEditor();

  bool Set(AudioUnitPropertyID id, AudioUnitScope scope, const void* data, UInt32 size);

  void Do(Action action);

  // The editor's layout scale: view points per layout point.
  double Scale() const { return mScaleParameter ? std::max(0.1, double(mHosted.Value(mScaleParameter->id))) : 1.0; }

  // A point in the view: mostly near a control, else anywhere in or around the editor.
  NSPoint Point();

  // Mostly none; else shift, control, option and command by the low bits.
  NSEventModifierFlags Modifiers();

  // A point of the view in the window's coordinates.
  NSPoint InWindow(NSPoint inView) const { return mEditor.View()->convertPointToView(inView, nullptr); }

  void Mouse(NSEventType type, NSPoint inView, NSEventModifierFlags flags, NSInteger clickCount = 1);

  void Key();

  // Another application puts text on the clipboard: bytes of any kind, or a long run of digits.
  void Clipboard();

  // A drag of the corner resizer to a point, with the control key (rescaling) or without.
  void CornerResize();

  double DrawablePixels() const;

  // Moves the clock on and runs what came due, frames included, within the run's budget.
  void Tick(double seconds);

  void Audio();

  // The host sets a parameter as automation would: anywhere in its range, at its ends, or
  // beyond them.
  void HostParameter();

  Script& mScript;
  ScriptedPerson& mPerson;
  const std::string& mFolder;
  AudioUnit mUnit;
  host::HostedUnit mHosted;
  host::EditorHost mEditor;
  host::EditorHost mOtherEditor;
  std::vector<host::ParameterDescription> mParameters;
  std::vector<std::string> mPresets;
  std::optional<host::ParameterDescription> mScaleParameter;
  Signal mSignal;
  Transport mTransport;
  double mSampleRate = 48000;
  UInt32 mChannels = 2;
  bool mInitialized = false;  // rendering is refused otherwise
  std::vector<float> mBuffers;
  std::vector<uint8_t> mList;
  uint64_t mFramesRendered = 0;
  int mOpens = 0;
  bool mPen = false;
  double mPixelsDrawn = 0.0;
  double mPixelsResized = 0.0;
  double mLastDrawablePixels = 0.0;
};

}  // namespace editor_events
