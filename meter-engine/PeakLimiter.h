#pragma once
// Linked look-ahead peak limiter: one detector level per frame drives one gain computer whose
// gain is applied to every processed channel after the audio has been delayed, so that the
// reduction is in place when the peak arrives.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "meter-engine/PeakDetection.h"

// Integer delay line whose delay can change without clicks: two taps crossfade into each other.
class CrossfadeDelay
{
public:
  bool Prepare(int capacity, double sampleRate);
  // A line that has not yet run takes its delay at once: the audio is delayed by the latency
  // the host is told from the first sample on, rather than gliding there while passing peaks
  // the gain is not yet in place for. Once running, a changed delay glides.
  void SetDelay(int requested);
  // One sample through the line.
  double Step(double in);
  // Forgets the audio it holds: silence comes out until new audio has passed the delay.
  void Clear();
  // The delay a sample takes through the line once it has settled.
  int Delay() const { return std::max(requested_, 1); }

private:
  double Read(int d);

  std::unique_ptr<double[]> ring_;
  int length_ = 0;
  int writePos_ = 0;
  double lastTap_ = 0.0;
  int crossfadeLimit_ = 1;
  uint32_t toggle_ = 1;
  uint32_t periodCounter_ = 0;
  double gainA_ = 0.0, gainB_ = 1.0, stepA_ = 0.0, stepB_ = 0.0;
  int delayA_ = 0, delayB_ = 0, currentTarget_ = 0;
  int requested_ = 0;
  double smoothing_ = 0.0, oneMinusSmoothing_ = 1.0;
  double smoothedDelay_ = 0.0;
  bool running_ = false;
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
  // Returns what went in `length` frames ago and keeps `in` in its place.
  T Step(T in, int length)
  {
    const T out = ring_[pos_];
    ring_[pos_] = in;
    if (++pos_ >= length)
      pos_ = 0;
    return out;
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

// One channel's gain computer (only channel 0's drives the gain) and its look-ahead lines.
class LimiterChannel
{
public:
  bool Prepare(int bufferLength, double sampleRate);
  void Setup(int windowLength, double inputGainDb, double thresholdDb, double ceilingDb, double releaseMs);
  // Returns the gain to apply for the detector level v.
  double ComputeGain(double v);
  double ReleaseCoefficient() const { return release_; }
  void Clear();

  int BufferLength() const { return bufferLength_; }
  int WindowLength() const { return windowLength_; }
  double GainReduction() const { return gainReduction_; }

  CrossfadeDelay delayA, delayC;

private:
  std::unique_ptr<double[]> window_, firstHalf_, secondHalf_;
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
  double gain_ = 1.0, gainReduction_ = 1.0;
};

class PeakLimiter
{
public:
  static constexpr int kChannels = 10;
  static constexpr int kExtraDelayCapacity = 6;
  // The extra delay of the peak modes, which the latency counts beside the look-ahead.
  static constexpr int kExtraDelay = 5;

  // Allocates every line for the rate. Returns false for a rate that is not positive or
  // buffers that cannot be had; the limiter then passes its input through unchanged.
  bool Prepare(uint32_t bufferLength, int32_t unitA, uint32_t unitB, double sampleRate);
  // Every caller passes (0, 1, 4, 61, peak mode, 1, 0.0, ceiling, ceiling, 0.0, 0.0, 0.0). A new
  // ceiling or mode takes effect for the audio that enters after it; what is in the lines leaves
  // under the ceiling it entered with.
  void Setup(uint32_t releaseMode, uint32_t smoothing, uint32_t blockMode, uint32_t halfLength, uint32_t detectionMode,
             uint32_t unit, double inputGainDb, double thresholdDb, double ceilingDb, double reserved, double releaseMs,
             double reserved2);
  // One frame. The enabled channels drive the detector and are delayed; the others below
  // `delayedChannels` are delayed as much, so that the channels of a stream keep time, and those
  // from there on pass unchanged. A sample that entered on an enabled channel takes the gain if
  // `limit` was set then or is set when it reaches the gain: one that entered limited leaves
  // limited, and one the detector did not see leaves unchanged. Results are in output[].
  void Process(const uint8_t enabled[kChannels], const double x[kChannels], int delayedChannels = kChannels,
               bool limit = true);
  // Clears the gain computer and the detector; the lines keep their audio.
  void Reset();
  // Reset, and every delay line emptied: after a time without processing, what the lines held
  // then must not come out.
  void Restart();

  // The look-ahead; with ExtraDelay() added it is the latency the plug-in reports with the
  // limiter on.
  uint32_t LookAheadLength() const { return static_cast<uint32_t>(channels_[0].BufferLength()); }
  uint32_t ExtraDelay() const { return static_cast<uint32_t>(extraDelay_); }
  // Whether the last Prepare succeeded: otherwise the limiter delays and limits nothing.
  bool Ready() const { return ready_; }

  uint32_t latency = 0;  // last value the plug-in computed
  double output[kChannels] = {};
  double gain[kChannels] = {};
  double gainReduction[kChannels] = {};

private:
  void UpdateDelays();
  void ClearOversamplers();
  // One sample of channel k through its lines, with the gain g applied where the look-ahead has
  // brought the reduction.
  double Delay(int k, double x, double g)
  {
    LimiterChannel& c = channels_[k];
    return c.delayC.Step(delayB_[k].Step(c.delayA.Step(x)) * g);
  }
  // Largest sample magnitude of the frame, delayed to meet the audio at the gain stage.
  double DelayedSamplePeak(double framePeak);

  TruePeakOversampler oversamplers_[kChannels];
  int extraDelay_ = kExtraDelayCapacity;
  CrossfadeDelay delayB_[kChannels];
  uint32_t detectionMode_ = 0;
  bool ready_ = false;
  FrameDelay<double> peakDelay_;
  // What each frame took in, delayed to the gain stage: bit k for a channel the detector saw, and
  // kGainOn where the gain applied then.
  static constexpr uint16_t kGainOn = 1u << kChannels;
  FrameDelay<uint16_t> entries_;
  // Frames from the entry of the lines to the gain stage.
  int gainStageDelay_ = 2;
  // The channels whose sample past the gain stage went in at 1 though the detector saw it, and the
  // gain the last frame computed.
  uint16_t ungained_ = 0;
  double lastGain_ = 1.0;
  LimiterChannel channels_[kChannels];
};
