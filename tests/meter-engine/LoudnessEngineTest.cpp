#include "meter-engine/LoudnessEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "meter-engine/LevelScales.h"
#include "meter-engine/WeightingFilter.h"
#include "tests/framework/AllocationCounter.h"
#include "tests/meter-engine/TestSignals.h"

namespace {

constexpr double kNoSpeech = 0.0;  // the speech detector's input, read in "Dial" only

// The measurement chain of the EBU preset (K weighting, G10, ML 400 ms, SL 3000 ms, true peak)
// fed with a 1 kHz sine on both channels of a stereo configuration. Readings follow the
// display convention: loudness values are shown 0.691 above the internal LUFS.
class Meter
{
public:
  explicit Meter(double fs, GateMode gate = GateMode::G10, MeasurementMode mode = MeasurementMode::Sum) : fs_(fs)
  {
    EXPECT_EQ(engine.Setup(gate, mode, fs, 3000.0, 400.0), EngineSetup::kOk);
    for (auto& f : filters_)
      f.Design(1, 0, 0, fs, 300.0, 16000.0);
    // One exact period of 1 kHz: fs / gcd(fs, 1000) samples.
    const long rate = static_cast<long>(fs);
    sine_.resize(rate / std::gcd(rate, 1000L));
    for (size_t n = 0; n < sine_.size(); ++n)
      sine_[n] = SineSample(1.0, 1000.0, fs, static_cast<long>(n));
  }

  void Play(double dbfs, double seconds, const ChannelConfig& config = ChannelConfigTable[0])
  {
    const double amplitude = dbfs <= -144.0 ? 0.0 : DbToLinear(dbfs);
    const long frames = std::lround(seconds * fs_);
    for (long i = 0; i < frames; ++i, ++n_)
    {
      double x[10] = {}, y[10] = {};
      x[0] = x[1] = amplitude * sine_[n_ % sine_.size()];
      for (int k = 0; k < 2; ++k)
        y[k] = filters_[k].Process(x[k]);
      engine.Measure(config, peakMode, true, false, &x, &y, &kNoSpeech, 1);
    }
  }

  // A new measurement from a clean chain: the engine reset, the filters still, the sine at 0.
  void Restart()
  {
    engine.Reset();
    for (auto& f : filters_)
      f.ClearState();
    n_ = 0;
  }

  double M() const { return levels::PowerLevel(engine.momentary.mean); }
  double S() const { return levels::PowerLevel(engine.shortTerm.mean); }
  double I() const { return engine.integratedGate.integrated + levels::kLoudnessOffset; }
  double Lra() const { return engine.mainHistogram.range; }

  LoudnessEngine engine;
  int32_t peakMode = 1;  // true peak, as in the preset; sample peaks where only loudness matters

private:
  double fs_;
  WeightingFilter filters_[2];
  std::vector<double> sine_;
  long n_ = 0;
};

struct Segment
{
  double dbfs, seconds;
};

void PlayAll(Meter& m, std::initializer_list<Segment> segments)
{
  m.peakMode = 0;
  for (Segment s : segments)
    m.Play(s.dbfs, s.seconds);
}

TEST(LoudnessEngineStandards, SteadySinesReadTheirLevel)
{
  for (double level : {-23.0, -33.0})
  {
    Meter m(48000.0);
    m.Play(level, 20.0);
    EXPECT_NEAR(m.M(), level, 0.1);
    EXPECT_NEAR(m.S(), level, 0.1);
    EXPECT_NEAR(m.I(), level, 0.1);
    // A sine's peak equals its loudness: PLR and PSR read 0 as shown (the true peak of a low
    // frequency reads about 0.1 dB high through the interpolator's normalisation).
    EXPECT_NEAR(m.engine.plr - levels::kLoudnessOffset, 0.1, 0.1);
    EXPECT_NEAR(m.engine.psr, 0.0, 0.1);
  }
}

// The windowed peak behind PSR is smoothed once per hop, whatever the rate: five seconds of a
// steady tone read a PSR of about 0 at every rate and in both peak modes (it read -0.8 at 96 kHz
// and -3.1 at 192 kHz when the smoothing followed the rate). What is left between the rates is
// the windowed peak's 0.1 dB bins and the interpolator's 0.1 dB at factor 4.
TEST(LoudnessEngineStandards, PsrOfASteadyToneIsTheSameAtEveryRate)
{
  for (int32_t peakMode : {0, 1})
  {
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
      Meter m(fs);
      m.peakMode = peakMode;
      m.Play(-20.0, 5.0);
      EXPECT_NEAR(m.engine.psr, -0.1, 0.11) << fs << " Hz, peak mode " << peakMode;
    }
  }
}

TEST(LoudnessEngineStandards, GatingIgnoresQuietPassages)
{
  Meter a(48000.0);
  PlayAll(a, {{-36, 10}, {-23, 60}, {-36, 10}});
  EXPECT_NEAR(a.I(), -23.0, 0.1);
  Meter b(48000.0);
  PlayAll(b, {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}});
  EXPECT_NEAR(b.I(), -23.0, 0.1);
  Meter c(48000.0);
  PlayAll(c, {{-26, 20}, {-20, 20.1}, {-26, 20}});
  EXPECT_NEAR(c.I(), -23.0, 0.1);
}

TEST(LoudnessEngineStandards, LoudnessRange)
{
  struct Case
  {
    std::initializer_list<Segment> segments;
    double range;
  };
  const Case cases[] = {
    {{{-20, 20}, {-30, 20}}, 10.0},
    {{{-20, 20}, {-15, 20}}, 5.0},
    {{{-40, 20}, {-20, 20}}, 20.0},
    {{{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}, 15.0},
  };
  for (const Case& c : cases)
  {
    Meter m(48000.0);
    PlayAll(m, c.segments);
    EXPECT_NEAR(m.Lra(), c.range, 1.0);
  }
}

TEST(LoudnessEngineStandards, OtherRatesAgreeWith48k)
{
  Meter reference(48000.0);
  reference.Play(-23.0, 10.0);
  for (double fs : {44100.0, 96000.0, 32000.0})
  {
    Meter m(fs);
    m.Play(-23.0, 10.0);
    EXPECT_NEAR(m.I(), reference.I(), 0.1) << fs;
    EXPECT_NEAR(m.M(), reference.M(), 0.1) << fs;
    EXPECT_NEAR(m.S(), reference.S(), 0.1) << fs;
  }
}

TEST(LoudnessEngine, NoEnabledChannelReadsSilenceInEveryMode)
{
  const ChannelConfig none{"none", 0, {}};
  for (MeasurementMode mode : {MeasurementMode::Sum, MeasurementMode::AES17, MeasurementMode::Avg})
  {
    for (GateMode gate : {GateMode::Off, GateMode::G10})
    {
      Meter m(48000.0, gate, mode);
      m.Play(-10.0, 4.0, none);
      EXPECT_EQ(m.M(), -144.0);
      EXPECT_EQ(m.S(), -144.0);
      EXPECT_EQ(m.engine.integratedGate.integrated, -144.0);
      EXPECT_EQ(m.engine.mainHistogram.range, -144.0);
      EXPECT_EQ(m.engine.samplePeakMax, 0.0);
    }
  }
}

// The engine runs the interpolators, the windowed peak and the meters in loops of its own (built
// for wider vectors where the processor has them, the meters side by side in vector lanes once
// there are more than two, or in the loudness windows' loop when both stages run) over runs of
// frames; after every run it must hold exactly what the blocks hold when they are fed frame by
// frame, with idle channels keeping their last true peak in the frame maximum. Runs of 1 to 150
// frames cross the engine's passes and hops, by turns through the peak stage alone and through
// both stages, with the loudness stage measuring or not; each case switches from one channel set
// to another while a channel that then goes idle is loud, then falls silent for 15 s, in both peak
// modes. At 1 kHz the meters' holds run out and decay to nothing within that.
TEST(LoudnessEngine, PeakStageMatchesItsBlocksExactly)
{
  struct Case
  {
    int first, then;
    double fs;
    int32_t peakMode;
  };
  const Case cases[] = {{6, 2, 48000.0, 1},  {6, 2, 96000.0, 1}, {11, 0, 48000.0, 1}, {4, 9, 44100.0, 1},
                        {11, 2, 48000.0, 0}, {0, 5, 48000.0, 0}, {0, 11, 1000.0, 1},  {1, 5, 1000.0, 0}};
  for (const Case& c : cases)
  {
    LoudnessEngine e;
    ASSERT_EQ(e.Setup(GateMode::G10, MeasurementMode::Sum, c.fs, 100.0, 400.0), EngineSetup::kOk);
    TruePeakOversampler tp[10];
    PeakBallistics meters[10];
    PeakWindowTracker window;
    ASSERT_TRUE(window.Init(100.0, c.fs));
    for (int k = 0; k < 10; ++k)
    {
      tp[k].Prepare(c.fs);
      meters[k].Setup(c.fs);
    }
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::uniform_int_distribution<int> runLength(1, 150);
    std::vector<double> frames;
    const std::vector<double> speech(150, 0.0);
    for (int n = 0; n < 30000;)
    {
      const ChannelConfig& config = ChannelConfigTable[n < 13000 ? c.first : c.then];
      const int run = runLength(rng);
      frames.resize(run * 10);
      for (int i = 0; i < run; ++i, ++n)
      {
        double* x = &frames[i * 10];
        const double level = n >= 14000 && n < 29000 ? 0.0 : n % 4000 < 2000 ? 1.0 : 1e-4;
        for (int k = 0; k < 10; ++k)
          x[k] = noise(rng) * (k == 3 ? 2.0 : 0.1 * (k + 1)) * level;
        double framePeak = 0.0;
        for (int k = 0; k < 10; ++k)
        {
          if (c.peakMode == 0)
          {
            if (config.enabled[k])
            {
              meters[k].Process(std::abs(x[k]));
              framePeak = std::max(framePeak, std::abs(x[k]));
            }
          }
          else
          {
            if (config.enabled[k])
              meters[k].Process(tp[k].Process(x[k]));
            framePeak = std::max(framePeak, tp[k].truePeak);
          }
        }
        window.Update(framePeak);
      }
      const auto* x = reinterpret_cast<const double(*)[10]>(frames.data());
      if (run % 3 == 0)
        e.ProcessPeaks(config.enabled, c.peakMode, x, run);
      else
        e.Measure(config, c.peakMode, run % 3 == 1, false, x, x, speech.data(), run);
      const std::string where = "case " + std::to_string(&c - cases) + " frame " + std::to_string(n);
      for (int k = 0; k < 10; ++k)
      {
        ASSERT_EQ(e.oversamplers[k].truePeak, tp[k].truePeak) << where << " channel " << k;
        ASSERT_EQ(e.oversamplers[k].truePeakMax, tp[k].truePeakMax) << where << " channel " << k;
        const PeakBallistics& got = e.ballistics[k];
        const PeakBallistics& want = meters[k];
        ASSERT_EQ(got.smoothed, want.smoothed) << where << " channel " << k;
        ASSERT_EQ(got.holdLevel, want.holdLevel) << where << " channel " << k;
        ASSERT_EQ(got.holdCounter, want.holdCounter) << where << " channel " << k;
        ASSERT_EQ(got.holdState, want.holdState) << where << " channel " << k;
        ASSERT_EQ(got.inputMax, want.inputMax) << where << " channel " << k;
        ASSERT_EQ(got.holdMax, want.holdMax) << where << " channel " << k;
        ASSERT_EQ(got.rawMax, want.rawMax) << where << " channel " << k;
      }
      ASSERT_EQ(e.peakTracker.Maximum(), window.Maximum()) << where;
    }
  }
}

// A sample that is not a number leaves every maximum where single frames leave it, also when it
// opens a run: with one or two channels measured, a run's largest magnitude was then lost.
TEST(LoudnessEngine, NotANumberOpeningARunKeepsTheRunsMaxima)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int config : {1, 0, 4})  // one, two and three channels
  {
    for (int32_t peakMode : {0, 1})
    {
      const uint8_t* enabled = ChannelConfigTable[config].enabled;
      LoudnessEngine run, single;
      ASSERT_EQ(run.Setup(GateMode::G10, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
      ASSERT_EQ(single.Setup(GateMode::G10, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
      double frames[3][10] = {};
      for (int k = 0; k < 10; ++k)
      {
        frames[0][k] = nan;
        frames[1][k] = 0.9;
        frames[2][k] = -0.5;
      }
      run.ProcessPeaks(enabled, peakMode, frames, 3);
      for (int i = 0; i < 3; ++i)
        single.ProcessPeaks(enabled, peakMode, frames + i, 1);
      const std::string where = "config " + std::to_string(config) + " peak mode " + std::to_string(peakMode);
      EXPECT_EQ(run.samplePeakMax, single.samplePeakMax) << where;
      for (int k = 0; k < 10; ++k)
      {
        EXPECT_EQ(run.ballistics[k].rawMax, single.ballistics[k].rawMax) << where << " channel " << k;
        EXPECT_EQ(run.ballistics[k].inputMax, single.ballistics[k].inputMax) << where << " channel " << k;
        EXPECT_EQ(run.ballistics[k].holdMax, single.ballistics[k].holdMax) << where << " channel " << k;
      }
      EXPECT_GE(run.ballistics[0].inputMax, 0.9) << where;
    }
  }
}

// AES17 counts a sine twice as loud as Avg; Sum adds the channels.
TEST(LoudnessEngine, MeasurementModesScaleThePower)
{
  auto momentary = [](MeasurementMode mode) {
    LoudnessEngine e;
    EXPECT_EQ(e.Setup(GateMode::G10, mode, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
    for (long i = 0; i < 48000; ++i)
    {
      const double y[10] = {SineSample(0.5, 1000.0, 48000.0, i), 0.0};
      e.Measure(ChannelConfigTable[0], 0, true, false, &y, &y, &kNoSpeech, 1);
    }
    return levels::PowerLevel(e.momentary.mean);
  };
  const double sum = momentary(MeasurementMode::Sum), aes17 = momentary(MeasurementMode::AES17),
               avg = momentary(MeasurementMode::Avg);
  EXPECT_NEAR(sum - avg, 10 * std::log10(2.0), 1e-9);
  EXPECT_NEAR(aes17 - avg, 10 * std::log10(2.0), 1e-9);
}

// Gate Off takes every block, silence included: the integrated loudness is the loudness of
// the mean power. G10 keeps the silent blocks out.
TEST(LoudnessEngine, GateOffAcceptsSilence)
{
  Meter off(48000.0, GateMode::Off), g10(48000.0, GateMode::G10);
  for (Meter* m : {&off, &g10})
  {
    m->Play(-144.0, 1.0);
    m->Play(-20.0, 10.0);
    m->Play(-144.0, 10.0);
  }
  EXPECT_NEAR(off.I(), -20.0 + 10.0 * std::log10(100.0 / 210.0), 0.1);  // 100 of 210 blocks loud
  EXPECT_NEAR(g10.I(), -20.0, 0.2);  // the partial blocks at the edges stay inside the gate
  EXPECT_EQ(off.engine.integratedGate.writeIndex, 210u);
}

// Hops tick every 4800 samples from the first one, whether or not a window is full; the 3 s
// window feeds the range first on the tick of the sample that fills it.
TEST(LoudnessEngine, HopTicksAndFirstRangeEntry)
{
  LoudnessEngine e;
  ASSERT_EQ(e.Setup(GateMode::G10, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
  const double y[10] = {0.1, 0.1};
  for (long i = 1; i <= 144000; ++i)
  {
    e.Measure(ChannelConfigTable[0], 0, true, false, &y, &y, &kNoSpeech, 1);
    ASSERT_EQ(e.momentary.hopTick, i % 4800 == 0) << i;
    ASSERT_EQ(e.mainHistogram.HasEntries(), i == 144000) << i;
  }
}

// Frames handed over in runs up to each hop's end give every figure bit for bit as frames handed
// over one at a time: the window means and maxima, the gate, the range, PLR, PSR and the peaks.
TEST(LoudnessEngine, RunsOfFramesMatchSingleFrames)
{
  for (GateMode gate : {GateMode::Off, GateMode::G10, GateMode::Dial})
  {
    LoudnessEngine single, runs;
    ASSERT_EQ(single.Setup(gate, MeasurementMode::AES17, 44100.0, 700.0, 130.0), EngineSetup::kOk);
    ASSERT_EQ(runs.Setup(gate, MeasurementMode::AES17, 44100.0, 700.0, 130.0), EngineSetup::kOk);
    std::vector<double> speech(44100 * 3);
    std::vector<std::array<double, kMeterChannels>> x(speech.size()), y(speech.size());
    for (size_t i = 0; i < speech.size(); ++i)
    {
      const double level = (i / 9000) % 3 == 1 ? 0.0 : 0.4 / double(1 + (i / 9000) % 4);
      x[i] = {SineSample(level, 440.0, 44100.0, long(i)), SineSample(level * 0.5, 3000.0, 44100.0, long(i))};
      y[i] = {x[i][0] * 0.9, x[i][1] * 1.1};
      speech[i] = x[i][0];
    }
    auto frames = [](const std::vector<std::array<double, kMeterChannels>>& v, size_t i) {
      return reinterpret_cast<const double(*)[kMeterChannels]>(v[i].data());
    };
    for (size_t i = 0; i < speech.size(); ++i)
    {
      single.Measure(ChannelConfigTable[0], 1, true, false, frames(x, i), frames(y, i), &speech[i], 1);
    }
    // Both stages take the frames up to each hop's end together, as the measurement loop does.
    for (size_t i = 0; i < speech.size();)
    {
      const size_t run = std::min(speech.size() - i, size_t(runs.FramesToHop()));
      runs.Measure(ChannelConfigTable[0], 1, true, false, frames(x, i), frames(y, i), &speech[i], int(run));
      i += run;
    }
    for (SlidingPowerWindow LoudnessEngine::*w : {&LoudnessEngine::momentary, &LoudnessEngine::shortTerm})
    {
      EXPECT_EQ((runs.*w).mean, (single.*w).mean) << int(gate);
      EXPECT_EQ((runs.*w).maximum, (single.*w).maximum) << int(gate);
      EXPECT_EQ((runs.*w).sum, (single.*w).sum) << int(gate);
    }
    EXPECT_EQ(runs.integratedGate.integrated, single.integratedGate.integrated) << int(gate);
    EXPECT_EQ(runs.mainHistogram.range, single.mainHistogram.range) << int(gate);
    EXPECT_EQ(runs.plr, single.plr) << int(gate);
    EXPECT_EQ(runs.psr, single.psr) << int(gate);
    EXPECT_EQ(runs.psrMin, single.psrMin) << int(gate);
    EXPECT_EQ(runs.TruePeakMax(), single.TruePeakMax()) << int(gate);
    EXPECT_GT(single.momentary.maximum, single.momentary.mean) << int(gate);
  }
}

// Leq(M) smooths only the blocks of the integrated loudness: the momentary reading is the same,
// and after a drop the slower decay keeps the integrated loudness higher.
TEST(LoudnessEngine, LeqMSmoothsOnlyTheIntegratedBlocks)
{
  LoudnessEngine plain, smoothed;
  ASSERT_EQ(plain.Setup(GateMode::Off, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
  ASSERT_EQ(smoothed.Setup(GateMode::Off, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
  for (long i = 0; i < 96000; ++i)
  {
    const double y[10] = {i < 48000 ? 0.5 : 0.005};
    plain.Measure(ChannelConfigTable[1], 0, true, false, &y, &y, &kNoSpeech, 1);
    smoothed.Measure(ChannelConfigTable[1], 0, true, true, &y, &y, &kNoSpeech, 1);
    ASSERT_EQ(plain.momentary.mean, smoothed.momentary.mean);
  }
  EXPECT_GT(smoothed.integratedGate.integrated, plain.integratedGate.integrated + 0.1);
}

// The Leq(M) smoother steps once per hop, so one programme (a second loud, a second quiet, five
// times) integrates alike at every rate; its decay followed the rate, 1.1 dB apart at 48 and
// 192 kHz.
TEST(LoudnessEngine, LeqMIntegratesAlikeAtEveryRate)
{
  auto integrated = [](double fs) {
    LoudnessEngine e;
    EXPECT_EQ(e.Setup(GateMode::Off, MeasurementMode::Sum, fs, 3000.0, 400.0), EngineSetup::kOk);
    const long second = static_cast<long>(fs);
    for (long i = 0; i < 10 * second; ++i)
    {
      const double y[10] = {(i / second) % 2 == 0 ? 0.5 : 0.005};
      e.Measure(ChannelConfigTable[1], 0, true, true, &y, &y, &kNoSpeech, 1);
    }
    return e.integratedGate.integrated;
  };
  const double at48k = integrated(48000.0);
  for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
    EXPECT_NEAR(integrated(fs), at48k, 0.05) << fs << " Hz";
}

// PLR is shown 0.691 below what the engine holds, as the loudness it is measured against is shown
// so much higher; it shows no lower than 0, neither without loudness (below -141 LUFS, whatever
// the peak) nor where the loudness lies above the peak (six channels of full scale: +7.1 LUFS
// over a peak of 0 dB). Both showed -0.7.
TEST(LoudnessEngine, PlrShowsNoLowerThanZero)
{
  struct Case
  {
    const char* name;
    int config;
    double level;  // of every measured channel's weighted signal, held
  };
  for (const Case& c : {Case{"no loudness", 1, 0.0}, Case{"loudness above the peak", 7, 1.0}})
  {
    LoudnessEngine e;
    ASSERT_EQ(e.Setup(GateMode::Off, MeasurementMode::Sum, 48000.0, 3000.0, 400.0), EngineSetup::kOk);
    for (long i = 0; i < 48000; ++i)
    {
      const double x[10] = {i == 100 ? 1.0 : 0.0};  // the peak, of a single sample
      double y[10] = {};
      std::fill(y, y + 6, c.level);
      e.Measure(ChannelConfigTable[c.config], 0, true, false, &x, &y, &kNoSpeech, 1);
    }
    EXPECT_EQ(e.samplePeakMax, 1.0) << c.name;
    EXPECT_EQ(levels::RoundToTenth(e.plr - levels::kLoudnessOffset), 0.0) << c.name;
  }
}

TEST(LoudnessEngine, SetupKeepsTheRunningEngineWhenItFails)
{
  // An engine whose first set-up failed ignores frames instead of touching missing buffers.
  LoudnessEngine never;
  EXPECT_EQ(never.Setup(GateMode::G10, MeasurementMode::Sum, 5.0, 3000.0, 400.0), EngineSetup::kRateOutOfRange);
  const double x[10] = {0.5, 0.5};
  never.ProcessPeaks(ChannelConfigTable[0].enabled, 1, &x, 1);
  never.Measure(ChannelConfigTable[0], 1, true, false, &x, &x, &kNoSpeech, 1);
  EXPECT_FALSE(never.IsSetUp());
  EXPECT_EQ(never.samplePeakMax, 0.0);

  // Each failure says which it was. Memory is refused to the first buffer the engine takes from
  // the heap that is larger than the engine (the hop's samples at 192 kHz), or to the speech
  // detector's state, without which "Dial" would find no speech and say nothing of it.
  struct Case
  {
    const char* what;
    double rate;
    GateMode gate;
    size_t failingBytes;  // 0: every allocation succeeds
    EngineSetup result;
  };
  const size_t detectorBytes = kSpeechDetector.getSize(48000, 4800);
  const Case cases[] = {
    {"a rate too low for a 100 ms hop", 5.0, GateMode::G10, 0, EngineSetup::kRateOutOfRange},
    {"no rate", 0.0, GateMode::G10, 0, EngineSetup::kRateOutOfRange},
    {"a negative rate", -48000.0, GateMode::G10, 0, EngineSetup::kRateOutOfRange},
    {"a rate that is not a number", std::nan(""), GateMode::G10, 0, EngineSetup::kRateOutOfRange},
    {"a rate at which a 60 s window passes 32 bits", 1e12, GateMode::G10, 0, EngineSetup::kRateOutOfRange},
    {"no memory for a buffer", 192000.0, GateMode::G10, sizeof(float) * 19200, EngineSetup::kNoMemory},
    {"no memory for the speech detector", 48000.0, GateMode::Dial, detectorBytes, EngineSetup::kNoMemory},
  };
  static_assert(sizeof(float) * 19200 > sizeof(LoudnessEngine));
  Meter m(48000.0);
  m.Play(-23.0, 5.0);
  const double before = m.I();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (c.failingBytes > 0 && !testing_support::kAllocationsCanFail)
      continue;
    if (c.failingBytes > 0)
      testing_support::FailAllocation(c.failingBytes);
    EXPECT_EQ(m.engine.Setup(c.gate, MeasurementMode::Sum, c.rate, 60000.0, 60000.0), c.result);
    EXPECT_EQ(testing_support::AllocationFailed(), c.failingBytes > 0);
    testing_support::FailNoAllocation();
    EXPECT_EQ(m.I(), before);
    EXPECT_EQ(m.engine.momentary.length, 19200);
  }
  m.Play(-23.0, 1.0);
  EXPECT_NEAR(m.I(), -23.0, 0.1);

  // Windows below 10 ms are clamped.
  ASSERT_EQ(m.engine.Setup(GateMode::G10, MeasurementMode::Sum, 44100.0, 5.0, 5.0), EngineSetup::kOk);
  EXPECT_EQ(m.engine.momentary.length, 441);
  EXPECT_EQ(m.engine.momentary.hopLength, 4410);
  EXPECT_EQ(m.engine.hopBuffer.count, 4410);
  EXPECT_EQ(m.engine.integratedGate.integrated, -144.0);
}

TEST(LoudnessEngine, ResetClearsTheMeasurement)
{
  Meter m(48000.0);
  m.Play(-20.0, 5.0);
  ASSERT_GT(m.engine.samplePeakMax, 0.0);
  m.engine.Reset();
  EXPECT_EQ(m.M(), -144.0);
  EXPECT_EQ(m.engine.integratedGate.integrated, -144.0);
  EXPECT_EQ(m.engine.mainHistogram.range, -144.0);
  EXPECT_EQ(m.engine.plr, -144.0);
  EXPECT_EQ(m.engine.psr, 0.0);
  EXPECT_EQ(m.engine.TruePeakMax(), 0.0);
  EXPECT_EQ(m.engine.samplePeakMax, 0.0);
  EXPECT_EQ(m.engine.momentary.maximum, 0.0);
}

// A reset empties only what the measurement used of the gate's bins, the range histogram and the
// peak tracker. A measurement after one must read exactly as on an engine that never measured.
TEST(LoudnessEngine, AfterAResetEveryFigureIsAsOnAFreshEngine)
{
  const auto play = [](Meter& m, std::initializer_list<Segment> segments) {
    for (Segment s : segments)
      m.Play(s.dbfs, s.seconds);
  };
  Meter used(48000.0), fresh(48000.0);
  play(used, {{-6.0, 4.0}, {-45.0, 4.0}, {-25.0, 4.0}, {-60.0, 2.0}});
  used.Restart();
  for (Meter* m : {&used, &fresh})
    play(*m, {{-30.0, 4.0}, {-18.0, 3.5}});
  EXPECT_EQ(used.M(), fresh.M());
  EXPECT_EQ(used.S(), fresh.S());
  EXPECT_EQ(used.I(), fresh.I());
  EXPECT_EQ(used.Lra(), fresh.Lra());
  EXPECT_EQ(used.engine.mainHistogram.low, fresh.engine.mainHistogram.low);
  EXPECT_EQ(used.engine.mainHistogram.high, fresh.engine.mainHistogram.high);
  EXPECT_EQ(used.engine.plr, fresh.engine.plr);
  EXPECT_EQ(used.engine.psr, fresh.engine.psr);
  EXPECT_EQ(used.engine.peakTracker.Maximum(), fresh.engine.peakTracker.Maximum());
  EXPECT_EQ(used.engine.TruePeakMax(), fresh.engine.TruePeakMax());
}

}  // namespace
