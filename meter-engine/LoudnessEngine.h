#pragma once
// Turns the weighted samples of up to ten channels into momentary, short-term and integrated
// loudness, loudness range, PLR and PSR, and keeps the peak figures of the same frames.
#include <cstdint>
#include <memory>

#include "meter-engine/DialogueGate.h"
#include "meter-engine/LoudnessHistogram.h"
#include "meter-engine/LoudnessWindows.h"
#include "meter-engine/MeasurementRecords.h"
#include "meter-engine/PeakDetection.h"

enum class MeasurementMode : uint32_t { Sum = 0, AES17 = 1, Avg = 2 };
enum class GateMode : int32_t { Off = 0, G8 = 1, G10 = 2, Dial = 3 };
// "Dial" as the settings and the readings hold a gate mode, a plain integer.
inline constexpr int kDialGate = static_cast<int>(GateMode::Dial);

// What a set-up of the engine came to.
enum class EngineSetup : uint8_t {
  kOk,
  // The rate leaves a window or the 100 ms hop without a whole sample, or with more samples than
  // 32 bits count (a rate that is not a positive number among them).
  kRateOutOfRange,
  kNoMemory,  // the engine or one of its buffers could not be allocated
};

// The measured channels of a configuration in slot order, listed once so that the per-frame
// work walks them instead of testing all ten slots.
struct ChannelList
{
  ChannelList(const ChannelConfig& config);  // implicit: a configuration stands for its list
  int index[kMeterChannels];
  int count = 0;
};

// An attack/release one-pole follower: s = (s - x) * c + x.
struct Smoother
{
  double attack = 0.0;
  double release = 0.0;
  double state = 0.0;

  double Step(double x) { return state = (state - x) * (x > state ? attack : release) + x; }
};

// Plain members throughout: the display feed, the alerts and the history read the result
// fields directly.
class LoudnessEngine
{
public:
  static constexpr int kChannels = kMeterChannels;

  // An engine with no buffers; it must be set up before use.
  LoudnessEngine() = default;

  // (Re)builds every buffer for the settings and clears the measurement. On failure the engine is
  // left exactly as it was, and the result says which failure it was. A gate mode the engine does
  // not know is taken, and measures no loudness.
  EngineSetup Setup(GateMode gateMode, MeasurementMode measurementMode, double sampleRate, double shortTermMs,
                    double momentaryMs);
  // A new engine set up for the settings, its speech detector `detector`; null where Setup
  // would fail, with what Setup would return in *result where given. For a caller that builds the
  // engine aside itself and needs no second one.
  static std::unique_ptr<LoudnessEngine> Create(GateMode gateMode, MeasurementMode measurementMode, double sampleRate,
                                                double shortTermMs, double momentaryMs, EngineSetup* result = nullptr,
                                                const SpeechDetectorCalls& detector = kSpeechDetector);
  // Clears the measurement without reallocating.
  void Reset();
  // False until a set-up has succeeded; until then the per-frame stages do nothing.
  bool IsSetUp() const { return momentary.length > 0; }

  // Peak stage on n frames: sample peaks, true peaks, the windowed peak and the meters, with the
  // results of handing the frames over one at a time. Each channel's interpolator runs through
  // all n frames at once, where the frames' sums overlap instead of waiting on one another.
  void ProcessPeaks(const uint8_t enabled[kChannels], int32_t peakMode, const double (*x)[kChannels], int n);
  // Both stages on n frames: the peak stage on x, as ProcessPeaks, then, while `active` and in a
  // gate mode the engine knows, the loudness stage on the weighted, channel-weighted samples y
  // with the speech detector's sample of each frame. A hop's figures read the peaks of the frames
  // up to its end: hand over at most FramesToHop() frames, or more where no peak figure matters.
  // With the loudness stage, one or two meters follow their inputs in the loop of its windows,
  // where the chains of steps of both overlap.
  void Measure(const ChannelConfig& config, int32_t peakMode, bool active, bool leqM, const double (*x)[kChannels],
               const double (*y)[kChannels], const double* speech, int n);
  // Frames up to and including the end of the current 100 ms hop; 1 in "Dial", where every
  // frame's speech sample goes to the detector on its own and PLR follows every frame.
  int FramesToHop() const;
  // Starts the next 100 ms period of the period maxima.
  void ClearPeriodMaxima();

  // Largest true peak of the ten channels since the last reset (not below 0).
  double TruePeakMax() const;
  // Largest true peak of the ten channels in the current 100 ms period (not below 0).
  double TruePeakPeriodMax() const;

  MeasurementMode measurementMode = MeasurementMode::Sum;
  GateMode gateMode = GateMode::Off;
  double momentaryMs = 0.0;
  double shortTermMs = 0.0;
  double gateAbsolute = levels::kSilenceLevel;
  double gateRelative = levels::kSilenceLevel;
  double rangeAbsoluteGate = -70.0, rangeRelativeGate = -20.0, rangeLowPercentile = 10.0, rangeHighPercentile = 95.0;

  double samplePeak = 0.0;
  double samplePeakMax = 0.0;        // since the last reset, for PLR
  double samplePeakPeriodMax = 0.0;  // of the current 100 ms period
  TruePeakOversampler oversamplers[kChannels];

  SlidingPowerWindow shortTerm;
  SlidingPowerWindow momentary;
  PowerHistory powerHistory;  // the powers of both windows
  HopSampleBuffer hopBuffer;
  IntegratedGate integratedGate;
  DialogueGate dialogueGate;
  LoudnessHistogram mainHistogram;
  LoudnessHistogram speechHistogram;
  int32_t dialoguePresent = 0;
  double plr = levels::kSilenceLevel;
  PeakWindowTracker peakTracker;
  Smoother windowPeakSmoother;
  double psr = 0.0;
  double psrMin = 0.0;
  PeakBallistics ballistics[kChannels];
  Smoother leqMSmoother;

private:
  static constexpr int kPeakRun = 64;  // frames the peak stage takes at a time
  // The meters the peak stage leaves to the loudness stage, with what they read.
  struct MetersToFollow
  {
    int count = 0;  // 0, or one or two meters
    PeakBallistics* meters[2] = {};
    const double* inputs[2] = {};
  };

  // The peak stage on n frames, built once for each instruction set. Only ProcessPeaks and Measure
  // call it: compilers agree on how to call such a function only after its definition, in the same
  // file. With `leaveMeters`, for at most kPeakRun frames, one or two meters are not followed but
  // returned, for the loudness stage to follow; more are followed at once, and none returned.
  MetersToFollow PeakStage(const uint8_t enabled[kChannels], int32_t peakMode, const double (*x)[kChannels], int n,
                           bool leaveMeters);
  // The loudness stage on n frames, following the meters the peak stage left for the same frames;
  // built and called as PeakStage is.
  void LoudnessStage(const ChannelList& channels, bool truePeak, bool leqM, const double (*y)[kChannels],
                     const double* speech, int n, const MetersToFollow& meters);
  EngineSetup Build(GateMode gate, MeasurementMode mode, double sampleRate, double shortTerm, double momentary);
  // The work after the windows have taken a frame that may end a hop.
  void FinishFrame(bool truePeak, bool leqM, double speechSample);
  // PLR against a reference loudness in LUFS.
  void UpdatePlr(double reference, bool truePeak);
  void UpdatePsr();

  // The peak stage's last run: each measured channel's sample magnitudes in sample-peak mode or
  // its true peaks in true-peak mode, what its meter reads.
  double runMagnitudes_[kChannels][kPeakRun];
  double runTruePeaks_[kChannels][kPeakRun];
};
