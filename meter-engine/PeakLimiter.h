#pragma once
// Linked look-ahead peak limiter: one detector level per frame drives one gain computer whose
// gain is applied to every processed channel after the audio has been delayed, so that the
// reduction is in place when the peak arrives.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "meter-engine/PeakDetection.h"

// Which taps a delay line reads and how much of each, sample by sample: once a period of the
// delay the taps swap, and the one that takes the delay fades in while the other fades out. None
// of it depends on the audio, so lines in the same state follow one plan.
class Crossfade
{
public:
  static constexpr int kRun = 128;
  // A run's reading: sample j takes tap A times gainA[j] plus tap B times gainB[j], at the delays
  // of the last stretch that starts at or before j. A run has at most three stretches: the delays
  // it starts with, and each tap's move to the delay of the line.
  struct Plan
  {
    struct Stretch
    {
      int from, delayA, delayB;
    };
    const double* gainA = nullptr;
    const double* gainB = nullptr;
    Stretch stretches[3];
    int count = 0;
  };
  // Where Advance writes a plan's gains.
  struct Gains
  {
    double a[kRun], b[kRun];
  };

  // A period's gains, summed a step at a time from those it starts at: a period that starts at
  // the same gains with the same steps takes the same ones. The steps of a line's periods are
  // the same while its delay is, and each period ends at the bounds, so a few serve them all.
  struct Ramp
  {
    static constexpr int kSteps = 128;
    double startA = -1.0, startB = -1.0, stepA = 0.0, stepB = 0.0;  // none made while startA < 0
    double gainA[kSteps + 1], gainB[kSteps + 1];
  };
  class Ramps
  {
  public:
    const Ramp& Of(double startA, double startB, double stepA, double stepB);

  private:
    static constexpr int kRamps = 4;
    Ramp ramps_[kRamps];
    int next_ = 0;
  };

  void Prepare(double sampleRate);
  // Both taps at the delay, so that the first period's crossfade is between equal samples.
  void Clear(int delay);
  // The delay takes effect at once.
  void SetDelay(int delay);
  // Plans the next n samples (at most kRun) and moves past them, with the gains of `ramps`
  // written to `gains`.
  void Advance(int n, Plan& plan, Gains& gains, Ramps& ramps);
  int Delay() const { return std::max(requested_, 1); }
  bool operator==(const Crossfade&) const = default;

private:
  friend class CrossfadeCycle;

  // What moves from run to run first, so that states compare unequal at once.
  uint32_t periodCounter_ = 0;
  uint32_t toggle_ = 1;
  double gainA_ = 0.0, gainB_ = 1.0, stepA_ = 0.0, stepB_ = 0.0;
  // The gains the period started at.
  double startA_ = 0.0, startB_ = 1.0;
  int delayA_ = 0, delayB_ = 0, currentTarget_ = 0;
  int requested_ = 0;
  int crossfadeLimit_ = 1;
};

// Once a line's delay has settled, its crossfade repeats every two periods, the taps swapping
// back: each period starts at the bounds its gains ended the one before at. Such a cycle is kept
// whole, its states and gains at every place in it, so that a run that starts on it reads its
// gains from there instead of having them planned.
class CrossfadeCycle
{
public:
  // Two periods of the longest delay the cycle is kept for: the plug-in's look-ahead and more.
  static constexpr int kLongest = 256;

  // Keeps the cycle that `from` goes round, stepping copies of it with the gains of `ramps`; false,
  // keeping none, where its delays have not settled, it is longer than kLongest or it does not
  // come round to the same state.
  bool Make(const Crossfade& from, Crossfade::Ramps& ramps);
  // Where `state` stands on the cycle: the plan of its next n samples (at most Crossfade::kRun),
  // and `state` moved past them. False, changing nothing, where it stands off the cycle.
  bool Follow(Crossfade& state, int n, Crossfade::Plan& plan) const;

private:
  // The place a state would take on the cycle, if it is on it: -1 where it cannot be.
  int PlaceOf(const Crossfade& state) const;

  int length_ = 0;  // 0 while none is kept
  Crossfade states_[kLongest];
  // The gains at each place and kRun places on round the cycle, so that a run reads them in one
  // stretch from wherever it starts.
  double gainA_[kLongest + Crossfade::kRun], gainB_[kLongest + Crossfade::kRun];
};

// The crossfades of the lines of one kind: every line on the kind's cycle follows it; a line off
// it (while a new delay settles) has its runs planned.
class SharedCrossfade
{
public:
  // The plan of n samples from `state`, which it moves past them.
  const Crossfade::Plan& Follow(Crossfade& state, int n);

private:
  // Runs planned off the cycle before another try to keep one: a new delay settles within two
  // periods, and a try steps through two.
  static constexpr int kRetryAfter = 16;
  CrossfadeCycle cycle_;
  int retryIn_ = 0;
  Crossfade::Plan plan_;
  Crossfade::Gains gains_;
  Crossfade::Ramps ramps_;
};

// One kind of integer delay line for every channel, each read through two taps that swap once a
// period and crossfade into each other. The ring holds a row of every channel's samples per frame,
// so that channels that stand at the same place and crossfade go through a run side by side.
class DelayLines
{
public:
  static constexpr int kChannels = 10;
  // Where a run of channels reads and writes its line, and the plan it follows.
  struct Run
  {
    double* ring;  // the run's first channel in row 0
    int rows;
    int length;
    int write;  // the row the next frame takes
    const Crossfade::Plan* plan;
  };

  // length: the longest delay; a delay of 0 reads the oldest sample, that many frames back.
  bool Prepare(int length, double sampleRate);
  // The delay of every channel, up to the length; a line takes it at once.
  void SetDelay(int requested);
  // Forgets the audio of every channel: silence comes out until new audio has passed the delay.
  void Clear();
  // The delay a sample takes through the lines once they have settled.
  int Delay() const { return fades_[0].Delay(); }
  // Channel k's line for the next n frames (at most Crossfade::kRun), read from column `column`
  // on: those of channels that stand where k does go with it. Lines of one kind share `plans`.
  Run Start(int k, int column, int n, SharedCrossfade& plans);
  // Channel k stands where the run left it.
  void Finish(int k, const Run& run) { write_[k] = run.write; }
  // Channel `to` takes the place and crossfade of channel `from`.
  void Share(int from, int to)
  {
    write_[to] = write_[from];
    fades_[to] = fades_[from];
  }
  bool SameAs(int k, int other) const { return write_[k] == write_[other] && fades_[k] == fades_[other]; }

private:
  std::unique_ptr<double[]> ring_;
  int length_ = 0;
  // The length and four runs more, so that a run's rows wrap round the ring seldom.
  int rows_ = 0;
  int requested_ = 0;
  int write_[kChannels] = {};
  Crossfade fades_[kChannels];
};

// Whole frames of what travels beside the audio (the detector's sample peaks, what each frame
// took in), delayed by a length up to the capacity.
template <typename T>
class FrameDelay
{
public:
  bool Prepare(int capacity)
  {
    ring_.reset(new (std::nothrow) T[capacity]());
    capacity_ = ring_ ? capacity : 0;
    pos_ = 0;
    return ring_ != nullptr;
  }
  // n frames in order: out[i] is what went in `length` frames before in[i] (at most the capacity).
  void Run(const T* in, T* out, int n, int length)
  {
    // A line shortened since it was last run takes its next frame from where it stands.
    if (n > 0 && pos_ >= length)
    {
      *out++ = ring_[pos_];
      ring_[pos_] = *in++;
      pos_ = 0;
      --n;
    }
    // The line from pos_ round, then the run's own frames.
    const int fromLine = std::min(n, length);
    const int beforeWrap = std::min(fromLine, length - pos_);
    std::copy_n(ring_.get() + pos_, beforeWrap, out);
    std::copy_n(ring_.get(), fromLine - beforeWrap, out + beforeWrap);
    std::copy(in, in + n - fromLine, out + fromLine);
    // The last `length` frames stay, from where the run leaves the line on.
    const int kept = fromLine;
    const int start = (pos_ + n - kept) % length;
    const int toEnd = std::min(kept, length - start);
    std::copy_n(in + n - kept, toEnd, ring_.get() + start);
    std::copy_n(in + n - kept + toEnd, kept - toEnd, ring_.get());
    pos_ = (start + kept) % length;
  }
  void Clear()
  {
    std::fill(ring_.get(), ring_.get() + capacity_, T{});
    pos_ = 0;
  }

private:
  std::unique_ptr<T[]> ring_;
  int capacity_ = 0;
  int pos_ = 0;
};

// The gain computer: one detector level per frame in, the gain for the frame out.
class GainComputer
{
public:
  bool Prepare(int bufferLength, double sampleRate);
  void Setup(int windowLength, double inputGainDb, double thresholdDb, double ceilingDb, double releaseMs);
  // The gains to apply for n detector levels.
  void ComputeGains(const double* level, int n, double* gain);
  double ReleaseCoefficient() const { return release_; }
  void Clear();

  int BufferLength() const { return bufferLength_; }
  int WindowLength() const { return windowLength_; }
  double GainReduction() const { return gainReduction_; }

private:
  // The held maximum and the frames it stays.
  struct Held
  {
    double level;
    int countdown;
  };
  // For a frame of level a whose held maximum has left the window: the new one.
  Held Rescan(double a, int windowPos) const;

  // The last levels, and the envelope's last values (2 * (w / 2) of them) for its moving sum.
  std::unique_ptr<double[]> window_, envelopes_;
  int bufferLength_ = 0;
  double reciprocalWindow_ = 1.0;
  int countdown_ = 0;
  double envelope_ = 0.0;
  double windowMax_ = 0.0;
  int windowPos_ = 0, smoothPos_ = 0;
  double smoothSum_ = 0.0;
  double sampleRate_ = 0.0;
  double ceilingGain_ = 1.0, inputGain_ = 1.0, release_ = 1.0, threshold_ = 1.0;
  // ceiling gain * input gain / threshold, 0 when the threshold is 0 (the output is then silent)
  double gainScale_ = 1.0;
  int windowLength_ = 1;
  uint32_t smoothingMode_ = 0;
  double gainReduction_ = 1.0;
};

class PeakLimiter
{
public:
  static constexpr int kChannels = DelayLines::kChannels;
  // The extra delay of the peak modes, which the latency counts beside the look-ahead: at least
  // the true-peak detector's lag, so that a peak meets the audio it rose from at the gain; that
  // lag is 5 at rates up to 48 kHz and 11 up to 96 kHz. It is the rate's in both modes, so that a
  // change of mode never changes the latency.
  static constexpr int kExtraDelay = 5;
  static constexpr int kLongestExtraDelay = std::max(kExtraDelay, FloatTruePeakOversampler::kLongestLag);
  static constexpr int kExtraDelayCapacity = kLongestExtraDelay + 1;

  // Allocates every line for the rate. Returns false for a rate that is not positive or
  // buffers that cannot be had; the limiter then passes its input through unchanged.
  bool Prepare(uint32_t bufferLength, int32_t unitA, uint32_t unitB, double sampleRate);
  // Every caller passes (0, 1, 4, 61, peak mode, 1, 0.0, ceiling, ceiling, 0.0, 0.0, 0.0). A new
  // ceiling or mode takes effect for the audio that enters after it; what is in the lines leaves
  // under the ceiling it entered with.
  void Setup(uint32_t releaseMode, uint32_t smoothing, uint32_t blockMode, uint32_t halfLength, uint32_t detectionMode,
             uint32_t unit, double inputGainDb, double thresholdDb, double ceilingDb, double reserved, double releaseMs,
             double reserved2);
  // n frames, x[i][k] channel k of frame i, the results in out[i][k]. The enabled channels drive
  // the detector and are delayed; the others below `delayedChannels` are delayed as much, so that
  // the channels of a stream keep time, and those from there on pass unchanged. A sample that
  // entered on an enabled channel takes the gain if `limit` was set then or is set when it
  // reaches the gain: one that entered limited leaves limited, and one the detector did not see
  // leaves unchanged. Those that pass unchanged are not written to out. out may be x.
  void Process(const uint8_t enabled[kChannels], const double (*x)[kChannels], double (*out)[kChannels], int n,
               int delayedChannels, bool limit);
  // Clears the gain computer and the detector; the lines keep their audio.
  void Reset();
  // Reset, and every delay line emptied: after a time without processing, what the lines held
  // then must not come out.
  void Restart();

  // The look-ahead; with ExtraDelay() added it is the latency the plug-in reports with the
  // limiter on.
  uint32_t LookAheadLength() const { return static_cast<uint32_t>(gainComputer_.BufferLength()); }
  uint32_t ExtraDelay() const { return static_cast<uint32_t>(extraDelay_); }
  // Whether the last Prepare succeeded: otherwise the limiter delays and limits nothing.
  bool Ready() const { return ready_; }

  uint32_t latency = 0;  // last value the plug-in computed
  double gain[kChannels] = {};
  double gainReduction[kChannels] = {};

private:
  static constexpr int kRun = Crossfade::kRun;

  void UpdateDelays();
  void ClearOversamplers();
  // A run of at most kRun frames.
  void ProcessRun(const uint8_t enabled[kChannels], const double (*x)[kChannels], double (*out)[kChannels], int n,
                  int delayedChannels, bool limit);
  // Each frame's largest sample magnitude over the enabled channels and, in true-peak mode only,
  // their largest true peak.
  void DetectPeaks(const uint8_t enabled[kChannels], const double (*x)[kChannels], int n, double* samplePeak,
                   double* truePeak);
  // Largest sample magnitudes of the frames, delayed to meet the audio at the gain stage.
  void DelaySamplePeaks(const double* framePeak, double* delayed, int n);
  // The channels of `through` through the look-ahead, the extra delay, the gain and the last
  // line: the channels whose gain bits gained[i] hold the whole run take g[i] or 1 at every
  // frame; out[i][k] is written for those channels only.
  void RunLines(uint16_t through, const uint16_t* gained, const double* g, const double (*x)[kChannels],
                double (*out)[kChannels], int n);
  // `lanes` channels from `column` on, side by side, at channel k's place in the lines; channel
  // column + l takes gain[i] at frame i where bit l of `takes` is set, else 1.
  void RunLanes(int k, int column, int lanes, uint16_t takes, const double* gain, const double (*x)[kChannels],
                double (*out)[kChannels], int n);

  FloatTruePeakOversampler oversamplers_[kChannels];
  int extraDelay_ = kExtraDelayCapacity;
  // The look-ahead, the extra delay of the peak modes, and the line after the gain.
  DelayLines lookAhead_, extra_, last_;
  // The channels whose lines stand where channel 0's do, in every kind: their own places and
  // crossfades are out of date while they do.
  uint16_t inStep_ = 0;
  uint32_t detectionMode_ = 0;
  bool ready_ = false;
  FrameDelay<double> peakDelay_;
  // The crossfades of each kind of line, shared by the lines in the same state.
  SharedCrossfade lookAheadFades_, extraFades_, lastFades_;
  // What each frame took in, delayed to the gain stage: bit k for a channel the detector saw, and
  // kGainOn where the gain applied then.
  static constexpr uint16_t kGainOn = 1u << kChannels;
  static constexpr uint16_t kAllChannels = kGainOn - 1;
  FrameDelay<uint16_t> entries_;
  // Frames from the entry of the lines to the gain stage.
  int gainStageDelay_ = 2;
  // The channels whose sample past the gain stage went in at 1 though the detector saw it, and the
  // gain the last frame computed.
  uint16_t ungained_ = 0;
  double lastGain_ = 1.0;
  GainComputer gainComputer_;
};
