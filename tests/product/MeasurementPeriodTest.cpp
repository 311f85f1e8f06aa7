// The work of every 100 ms of audio: alerts, history points and their stamps, and the flags the
// idle tick reads.

#include "tests/product/ProductFixture.h"

#include "meter-engine/LevelScales.h"
#include "tests/support/TimeZone.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>

namespace {

using namespace product_test;

// The date and time of day of a history point's wall clock, in the fields of a struct tm.
tm WallStamp(const LoudnessHistoryPoint& p)
{
  tm stamp{};
  stamp.tm_year = int(p.wallYear) - 1900;
  stamp.tm_mon = int(p.wallMonth) - 1;
  stamp.tm_mday = int(p.wallDay);
  stamp.tm_hour = int(p.wallHour);
  stamp.tm_min = int(p.wallMinute);
  stamp.tm_sec = int(p.wallSecond);
  return stamp;
}

TEST(Measurement, AlertFiresOnTheEvaluationThatCompletesItsPeriod)
{
  struct Case
  {
    AlertMode mode;
    double period;
    int firesOn;
  };
  for (const Case& c : {Case{AlertMode::On, 2.0, 20}, Case{AlertMode::Auto, 2.0, 20}, Case{AlertMode::On, 1.0, 10},
                        Case{AlertMode::On, 0.0, 1}})
  {
    AlertState alert;
    alert.kind = 1;  // maximum
    alert.mode = c.mode;
    alert.level = -23.0;
    alert.period = c.period;
    for (int i = 1; i < c.firesOn; ++i)
    {
      alert.Update(-20.0, 100.0);
      ASSERT_EQ(alert.active, 0) << "evaluation " << i << " of period " << c.period;
    }
    alert.Update(-20.0, 100.0);
    EXPECT_EQ(alert.active, 1);
    EXPECT_EQ(alert.count, 1u);
    alert.Update(-20.0, 100.0);
    EXPECT_EQ(alert.count, 2u);  // every further violation counts
    alert.Update(-30.0, 100.0);  // back below the level
    EXPECT_EQ(alert.active, c.mode == AlertMode::On ? 1 : 0);
    EXPECT_EQ(alert.seconds, 0.0);
    EXPECT_EQ(alert.count, 2u);
  }
  AlertState minimum;
  minimum.mode = AlertMode::On;
  minimum.level = -70.0;
  minimum.Update(-60.0, 100.0);
  EXPECT_EQ(minimum.active, 0);
  minimum.Update(-80.0, 100.0);
  EXPECT_EQ(minimum.active, 1);
  minimum.mode = AlertMode::Off;
  minimum.Update(-80.0, 100.0);
  EXPECT_EQ(minimum.active, 0);
  AlertState other;  // a kind that is neither minimum nor maximum never fires
  other.kind = 2;
  other.mode = AlertMode::Auto;
  other.active = 1;
  other.seconds = 1.0;
  other.Update(100.0, 100.0);
  EXPECT_EQ(other.active, 0);
  EXPECT_EQ(other.seconds, 0.0);
  EXPECT_EQ(other.count, 0u);
}

TEST(Measurement, IntegratedMaximumAlertRaisesItsHistoryFlagAfterTwoSeconds)
{
  Vantorelix plug;
  AlertState& ilMax = plug.Settings().alerts[kAlertIlMax];
  ilMax.mode = AlertMode::On;
  ilMax.level = -40.0;
  ilMax.period = 2.0;
  plug.Settings().gateMode = 2;  // G10
  Prepare(plug, 48000.0, 480, 2);
  Block block(2, 480);
  FillNoise(block.in[0], 0.5, 5);
  FillNoise(block.in[1], 0.5, 6);
  // The first point is made at once, then one every 100 ms (ten blocks).
  size_t firstActive = 0;
  for (int i = 0; i < 40 * 10 && !firstActive; ++i)
  {
    Process(plug, block);
    const LoudnessHistory& history = plug.History();
    if (history.At(history.Size() - 1).alertActive[1])
      firstActive = history.Size();
  }
  ASSERT_GT(firstActive, 0u);
  // The integrated loudness exists from the first 100 ms block on (point 2), so the twentieth
  // violating evaluation is point 21.
  EXPECT_EQ(firstActive, 21u);
  EXPECT_EQ(plug.History().At(firstActive - 1).alertActive[3], 1);  // IL Max at both places
  EXPECT_EQ(ilMax.count, 1u);
}

TEST(Measurement, FirstHistoryPointComesWithTheFirstActiveBlock)
{
  Vantorelix plug;
  Prepare(plug, 48000.0, 64, 2);
  Block block(2, 64, 0.1);
  Process(plug, block);
  ASSERT_EQ(plug.History().Size(), 1u);
  const LoudnessHistoryPoint& first = plug.History().At(0);
  EXPECT_EQ(first.samplePeakPeriodMax, -20.0);
  EXPECT_EQ(first.wallYear >= 2024, true);
  for (int i = 0; i < 74; ++i)  // 4800 frames since the first point
    Process(plug, block);
  EXPECT_EQ(plug.History().Size(), 1u);
  Process(plug, block);
  EXPECT_EQ(plug.History().Size(), 2u);
  EXPECT_EQ(plug.History().At(1).timerTenths, 1u);  // 0.1 s of elapsed time at the second point
}

// One block of a minute and a second makes a point at every 100 ms boundary inside it, each
// stamped with the elapsed time of its boundary, the seconds carried into minutes.
TEST(Measurement, PeriodWorkRunsAtEachBoundaryInsideABlock)
{
  Vantorelix plug;
  Prepare(plug, 1000.0, 61000, 1);
  Block block(1, 61000, 0.1);
  Process(plug, block);
  const LoudnessHistory& history = plug.History();
  ASSERT_EQ(history.Size(), 610u);  // with the first frame, then every 100 frames
  const auto stamp = [&](size_t i) {
    const LoudnessHistoryPoint& p = history.At(i);
    return std::to_string(p.timerHours) + ":" + std::to_string(p.timerMinutes) + ":" + std::to_string(p.timerSeconds) +
           "." + std::to_string(p.timerTenths);
  };
  EXPECT_EQ(stamp(0), "0:0:0.0");
  EXPECT_EQ(stamp(1), "0:0:0.1");
  EXPECT_EQ(stamp(599), "0:0:59.9");
  EXPECT_EQ(stamp(600), "0:1:0.0");
  EXPECT_EQ(stamp(609), "0:1:0.9");

  // On the host's time line, a point inside the block is stamped with its own place on it.
  plug.Settings().timerMode = 1;
  plug.ResetMeasurement();
  plug.Transport().mTempo = 120.0;
  plug.Transport().mTransportIsRunning = true;
  plug.Transport().mSamplePos = 90.0 * 1000.0;
  Process(plug, block);
  EXPECT_EQ(stamp(0), "0:1:30.0");
  EXPECT_EQ(stamp(1), "0:1:30.1");
  EXPECT_EQ(stamp(609), "0:2:30.9");
}

// Where 100 ms is not a whole number of frames, the points still come one a tenth of a second,
// each stamped with its own tenth: with every period cut to whole frames, they fell behind the
// clock, and the fourth point at 11025 Hz was stamped 0.2 s, as the third was.
TEST(Measurement, PointsKeepToTheTenthsAtRatesWithoutWholeTenths)
{
  for (double rate : {11025.0, 12345.0, 7999.0})
  {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    Vantorelix plug;
    const int frames = static_cast<int>(rate * 30.0);
    Prepare(plug, rate, frames, 1);
    Block block(1, frames, 0.1);
    Process(plug, block);
    const LoudnessHistory& history = plug.History();
    ASSERT_EQ(history.Size(), 300u);
    for (size_t i = 0; i < history.Size(); ++i)
    {
      const LoudnessHistoryPoint& p = history.At(i);
      ASSERT_EQ(((p.timerHours * 60 + p.timerMinutes) * 60 + p.timerSeconds) * 10 + p.timerTenths, i) << "point " << i;
    }
  }
}

// Whatever position the host's time line is at, the time-code reading of a history point is a
// clock time: none, before the start or not finite reads 0, and hours wrap to a day. The
// sanitizer build checks that nothing is converted out of range on the way.
TEST(Measurement, TimeCodeOfAnyPositionIsAClockTime)
{
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
    {0.0, "0:0:0.0"},
    {-1.0, "0:0:0.0"},
    {kInf, "0:0:0.0"},
    {-kInf, "0:0:0.0"},
    {std::numeric_limits<double>::quiet_NaN(), "0:0:0.0"},
    {(25.0 * 3600.0 + 1.5) * 1000.0, "1:0:1.5"},
    {1e18, "1:46:40.0"},
  };
  for (const auto& [position, expected] : cases)
  {
    SCOPED_TRACE(testing::Message() << "position " << position);
    Vantorelix plug;
    plug.Settings().timerMode = 1;
    Prepare(plug, 1000.0, 100, 1);
    plug.Transport().mSamplePos = position;
    Block block(1, 100, 0.1);
    Process(plug, block);
    ASSERT_EQ(plug.History().Size(), 1u);
    const LoudnessHistoryPoint& p = plug.History().At(0);
    EXPECT_EQ(std::to_string(p.timerHours) + ":" + std::to_string(p.timerMinutes) + ":" +
                std::to_string(p.timerSeconds) + "." + std::to_string(p.timerTenths),
              expected);
  }
}

// The wall clock of a history point is local time at the offset from UTC that the main thread
// took last, at preparation or on an idle tick: the audio thread reads no time zone of its own,
// and a new one counts from the next tick.
TEST(Measurement, HistoryWallClockIsLocalTimeAtTheOffsetTheMainThreadTook)
{
  constexpr long kIndia = 5 * 3600 + 1800, kMarquesas = -(9 * 3600 + 1800);
  testing_support::TimeZoneRule zone("<+0530>-5:30");
  Vantorelix plug;
  Prepare(plug, 1000.0, 100, 1);
  Block block(1, 100, 0.1);
  const auto wallSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
  };
  // Makes the next history point; expects its wall clock, read at `offset`, to be the time it was
  // made at.
  const auto expectNextPointAt = [&](long offset) {
    const size_t points = plug.History().Size();
    const time_t before = wallSeconds();
    while (plug.History().Size() == points)
      Process(plug, block);
    const time_t after = wallSeconds();
    tm stamp = WallStamp(plug.History().At(points));
    const time_t made = timegm(&stamp) - offset;
    EXPECT_GE(made, before) << "offset " << offset;
    EXPECT_LE(made, after) << "offset " << offset;
  };
  expectNextPointAt(kIndia);
  zone.Set("<-0930>9:30");
  expectNextPointAt(kIndia);
  plug.IdleTick();
  expectNextPointAt(kMarquesas);
}

TEST(Measurement, FrameCountersRaiseTheIdleFlags)
{
  Vantorelix plug;
  Prepare(plug, 48000.0, 480, 1);
  Block block(1, 480);
  for (int i = 0; i < 4; ++i)
    Process(plug, block);
  EXPECT_EQ(plug.Requests().readoutRefresh, 0);
  Process(plug, block);  // 2400 frames: 50 ms
  EXPECT_EQ(plug.Requests().readoutRefresh, 1);
  EXPECT_EQ(plug.Requests().meterRefresh, 1);
  EXPECT_EQ(plug.Requests().outputParamWrite, 0);  // only while "WriteAutomationData" is on
  plug.Settings().writeAutomationData = 1;
  for (int i = 0; i < 5; ++i)
    Process(plug, block);
  EXPECT_EQ(plug.Requests().outputParamWrite, 1);
}

// Every field of the last history point after 0.9 s of a 1 kHz sine of amplitude 0.1 on both
// channels (unweighted: power level -20.0), for each gating mode and timer mode. The IL and LRA
// alerts are on for the whole programme and off for the dialogue, so the "Dial" swaps show.
TEST(Measurement, HistoryPointContents)
{
  using levels::RoundToTenth;
  constexpr double kSilenceShown = -143.3;  // power level of no power, rounded
  for (int32_t gate = 0; gate <= 3; ++gate)
    for (int32_t timer = 0; timer <= 2; ++timer)
    {
      SCOPED_TRACE("gating mode " + std::to_string(gate) + ", timer mode " + std::to_string(timer));
      const bool dial = gate == 3;
      const int32_t peakMode = timer == 1 ? 1 : 0;
      Vantorelix plug;
      MeterSettings& s = plug.Settings();
      s.gateMode = gate;
      s.timerMode = timer;
      s.peakMode = peakMode;
      s.weightingMode = 0;
      s.slWindowMs = 500.0;  // full at 0.5 s, so the main histogram takes levels
      s.mlWindowMs = 600.0;
      for (AlertState& alert : s.alerts)
        alert.mode = AlertMode::Off;
      for (AlertIndex on : {kAlertIlMax, kAlertLraMin, kAlertPeakMax})
        s.alerts[on].mode = AlertMode::On;
      s.alerts[kAlertIlMax].level = -40.0;
      s.alerts[kAlertLraMin].level = 5.0;
      s.alerts[kAlertPeakMax].level = -30.0;
      Prepare(plug, 48000.0, 512, 2);
      // The host's time line at 1 h 2 min 3.25 s.
      plug.Transport().mSamplePos = 3723.25 * 48000.0;

      Block block(2, 512);
      // The plug-in reads the precise clock; time() reads a coarser one that can still show the
      // last second when the precise clock has passed it.
      const auto wallSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
      };
      const time_t before = wallSeconds();
      // Points come with the first block and each time 4800 frames have passed since; the last of
      // 86 blocks makes the tenth, 43520 frames (0.91 s) after the first.
      for (int b = 0; b < 86; ++b)
      {
        for (int i = 0; i < 512; ++i)
          block.in[0][size_t(i)] = block.in[1][size_t(i)] = 0.1 *
                                                            std::sin(2.0 * M_PI * 1000.0 * (b * 512 + i) / 48000.0);
        Process(plug, block);
      }
      const time_t after = wallSeconds();
      ASSERT_EQ(plug.History().Size(), 10u);
      const LoudnessHistoryPoint& p = plug.History().At(9);
      const LoudnessEngine& e = *plug.Engine();

      EXPECT_EQ(p.gateMode, uint32_t(gate));
      EXPECT_EQ(p.peakMode, uint32_t(peakMode));
      // Blocks of the filling 600 ms window gate through in every mode: -21.4 over the whole run.
      EXPECT_NEAR(p.integratedLoudness, -21.4, 1e-9);
      EXPECT_EQ(p.ilShown, dial ? kSilenceShown : p.integratedLoudness);  // no speech yet in "Dial"
      for (double level : {p.slLevel, p.slMax, p.mlLevel, p.mlMax})
        EXPECT_NEAR(level, -20.0, 1e-9);
      const LoudnessHistogram& shown = dial ? e.speechHistogram : e.mainHistogram;
      EXPECT_EQ(p.rangeShown, dial ? -144.0 : 0.0);
      EXPECT_EQ(p.mainRange, dial ? 0.0 : RoundToTenth(e.mainHistogram.low));
      EXPECT_EQ(p.rangeLow, RoundToTenth(shown.low));
      EXPECT_EQ(p.rangeHigh, RoundToTenth(shown.high));
      EXPECT_EQ(p.rangeLow, dial ? -144.0 : p.rangeHigh);
      EXPECT_NEAR(p.rangeHigh, dial ? -144.0 : -20.0, 0.11);
      EXPECT_EQ(p.plr, RoundToTenth(e.plr - levels::kLoudnessOffset));
      EXPECT_NEAR(p.plr, dial ? -144.7 : 1.4, 0.11);  // peak -20.0 over IL -22.1 LUFS, shown 0.691 lower
      EXPECT_EQ(p.psr, RoundToTenth(e.psr));
      EXPECT_EQ(p.psrMin, RoundToTenth(e.psrMin));
      EXPECT_NEAR(p.samplePeakMax, -20.0, 1e-9);
      EXPECT_NEAR(p.samplePeakPeriodMax, -20.0, 1e-9);
      if (peakMode)
      {
        EXPECT_EQ(p.truePeakMax, RoundToTenth(levels::AmplitudeLevel(e.TruePeakMax())));
        EXPECT_NEAR(p.truePeakMax, -20.0, 0.15);
        EXPECT_NEAR(p.truePeakPeriodMax, -20.0, 0.15);
      }
      else  // the interpolators run only for true peaks
      {
        EXPECT_EQ(p.truePeakMax, -144.0);
        EXPECT_EQ(p.truePeakPeriodMax, -144.0);
      }

      const uint32_t clock[4] = {p.timerHours, p.timerMinutes, p.timerSeconds, p.timerTenths};
      const uint32_t wall[4] = {p.wallHour, p.wallMinute, p.wallSecond, p.wallTenths};
      const uint32_t elapsed[4] = {0, 0, 0, 9}, timeline[4] = {1, 2, 3, 2};
      EXPECT_TRUE(std::equal(clock, clock + 4, timer == 0 ? elapsed : timer == 1 ? timeline : wall));
      tm stamp = WallStamp(p);
      stamp.tm_isdst = -1;
      const time_t made = std::mktime(&stamp);
      EXPECT_GE(made, before);
      EXPECT_LE(made, after);
      EXPECT_LT(p.wallTenths, 10u);

      EXPECT_EQ(p.marked, 0);
      EXPECT_EQ(p.dialoguePercentage, 0.0);
      EXPECT_EQ(p.dialoguePresent, 0u);
      // IL Min, IL Max (the dialogue ones in "Dial"), IL Min, IL Max, SL Min, SL Max, ML Min,
      // ML Max, TP Max, Peak Max, LRA Min (LRADial Min in "Dial"), LRA Min, PLR Min, PSR Min,
      // Dialog Min, range available (of the range shown).
      const uint8_t flags[16] = {0, uint8_t(dial ? 0 : 1), 0, 1, 0, 0, 0, 0, 0, 1, uint8_t(dial ? 0 : 1), 1, 0, 0,
                                 0, uint8_t(dial ? 0 : 1)};
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(p.alertActive[k], flags[k]) << "flag " << k;
    }
}

}  // namespace
