#include "meter-engine/MeasurementRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

TEST(ChannelWeights, LabelRules)
{
  struct Case
  {
    const char* label;
    double weight;
  };
  const Case cases[] = {
    {"LFE", 0.25}, {" ", 1.0},  {"L", 1.0},  {"R", 1.0},  {"C", 1.0},  {"L1", 1.0}, {"L5", 1.0},
    {"R3", 1.0},   {"Lt", 1.0}, {"Rt", 1.0}, {"1", 1.0},  {"10", 1.0}, {"Ls", 2.0}, {"Rs", 2.0},
    {"S", 2.0},    {"Cs", 2.0}, {"Sl", 2.0}, {"Sr", 2.0}, {"Lc", 2.0}, {"Rc", 2.0}, {"Lr", 2.0},
    {"Rr", 2.0},   {"Lb", 2.0}, {"Rb", 2.0}, {"Lh", 2.0}, {"Rh", 2.0}, {"Ch", 2.0}, {"L6", 2.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChannelWeightForLabel(c.label, 0.25, 2.0), c.weight) << c.label;
}

TEST(ChannelWeights, BroadcastTableFor51Itu)
{
  ChannelWeightTable broadcast;
  FillChannelWeightTable(broadcast, 0.0, 1.189207);
  ASSERT_STREQ(ChannelLayoutTable[15].name, "5.1 ITU");
  const double expected[10] = {1.0, 1.0, 1.0, 0.0, 1.189207, 1.189207, 1.0, 1.0, 1.0, 1.0};
  for (int ch = 0; ch < 10; ++ch)
    EXPECT_EQ(broadcast[15][ch], expected[ch]) << ch;
  for (const auto& layout : ChannelLayoutTable)
    for (const char* label : layout.labels)
      ASSERT_NE(label, nullptr) << layout.name;
}

TEST(ChannelConfig, CountsMatchTheEnabledChannels)
{
  for (const auto& row : ChannelConfigTable)
  {
    uint32_t enabled = 0;
    for (uint8_t e : row.enabled)
      enabled += e;
    EXPECT_EQ(enabled, row.count) << row.name;
  }
  EXPECT_EQ(ChannelConfigTable[2].enabled[0], 0);
  EXPECT_EQ(ChannelConfigTable[2].enabled[1], 1);
}

TEST(FrameCounter, PeriodsAndWrap)
{
  FrameCounter meter, history;
  meter.Prepare(50, 48000.0);
  history.Prepare(100, 44100.0);
  EXPECT_EQ(meter.period, 2400);
  EXPECT_EQ(history.period, 4410);
  EXPECT_FALSE(meter.Advance(2000));
  EXPECT_TRUE(meter.Advance(2000));
  EXPECT_EQ(meter.count, 1600);

  // 100 ms at 11025 Hz is 1102.5 frames: the periods alternate, also across a block of several.
  FrameCounter odd;
  odd.Prepare(100, 11025.0);
  EXPECT_EQ(odd.period, 1102);
  EXPECT_TRUE(odd.Advance(1102));
  EXPECT_EQ(odd.period, 1103);
  EXPECT_TRUE(odd.Advance(5000));
  EXPECT_EQ(odd.count, 590);
  EXPECT_EQ(odd.period, 1103);
}

TEST(LoudnessHistory, AppendCopiesAndClearWaitsWhileInUse)
{
  LoudnessHistory history;
  LoudnessHistoryPoint point;
  std::memset(&point, 0xA5, sizeof point);
  point.ilShown = -23.0;
  ASSERT_TRUE(history.AppendCopy(point));
  ASSERT_TRUE(history.AppendCopy(point));
  EXPECT_EQ(std::memcmp(&history.At(1), &point, sizeof point), 0);

  history.inUse = 1;
  history.Clear();
  EXPECT_EQ(history.Size(), 2u);
  EXPECT_EQ(history.clearPending, 1);
  history.inUse = 0;
  history.Clear();
  EXPECT_EQ(history.Size(), 0u);
  EXPECT_EQ(history.clearPending, 0);
  EXPECT_EQ(history.capacity, 864000u);
}

// Uses on several threads overlap in any order (a state saved on a host's thread while the editor
// reads): the list stays in use until the last ends, and a clear asked for meanwhile waits for it.
TEST(LoudnessHistory, OverlappingUsesKeepTheListInUseUntilTheLastEnds)
{
  LoudnessHistory history;
  const LoudnessHistoryPoint point{};
  history.AppendCopy(point);
  history.MarkInUse();                 // A begins
  ASSERT_EQ(history.BeginRead(), 1u);  // B begins
  history.EndUse();                    // A ends first
  history.Clear();
  EXPECT_EQ(history.Size(), 1u);  // B still reads it
  history.EndRead();              // B ends
  history.FinishPendingClear();
  EXPECT_EQ(history.Size(), 0u);
  EXPECT_EQ(history.inUse, 0u);
  history.AppendCopy(point);
  history.Clear();
  EXPECT_EQ(history.Size(), 0u);
}

// A held list keeps its points through a clear, takes new ones behind them and drops only the
// held ones on release; a list whose clear is still pending is not held, and nothing moves then.
TEST(LoudnessHistory, HoldKeepsATakeThroughAClear)
{
  LoudnessHistory history;
  LoudnessHistoryPoint point{};
  for (double loudness : {-20.0, -21.0})
  {
    point.ilShown = loudness;
    history.AppendCopy(point);
  }
  history.Hold();
  ASSERT_TRUE(history.Held());
  history.Clear();
  EXPECT_EQ(history.LiveSize(), 0u);
  point.ilShown = -30.0;
  history.AppendCopy(point);
  EXPECT_EQ(history.HeldSize(), 2u);
  EXPECT_EQ(history.LiveSize(), 1u);
  history.Release();
  ASSERT_EQ(history.Size(), 1u);
  EXPECT_EQ(history.At(0).ilShown, -30.0);

  history.inUse = 1;
  history.Clear();
  history.Hold();
  EXPECT_FALSE(history.Held());
  EXPECT_EQ(history.Size(), 1u);
  history.inUse = 0;
  history.Release();
  EXPECT_EQ(history.Size(), 0u);
}

// A replacement is a clear followed by the other list's points: carried out at once, by exchanging
// the storage, when nothing reads or holds the list; otherwise the points a reader or a hold has
// stay in front of the new ones until the clear can be carried out, as after any clear.
TEST(LoudnessHistory, ReplaceIsAClearAndTheOtherListsPoints)
{
  enum class Use { None, Read, Hold, SmallerStorage };
  const auto fill = [](LoudnessHistory& list, std::initializer_list<double> levels) {
    LoudnessHistoryPoint point{};
    for (double level : levels)
    {
      point.ilShown = level;
      list.AppendCopy(point);
    }
  };
  for (Use use : {Use::None, Use::Read, Use::Hold, Use::SmallerStorage})
  {
    SCOPED_TRACE(static_cast<int>(use));
    LoudnessHistory history, other;
    fill(history, {-20.0, -21.0});
    fill(other, {-30.0, -31.0, -32.0});
    history.inUse = use == Use::Read;
    if (use == Use::Hold)
      history.Hold();
    if (use == Use::SmallerStorage)
      history.capacity = 10;
    const LoudnessHistoryPoint* otherStorage = other.Data();
    const uint32_t revision = history.Revision();

    history.Replace(other);
    EXPECT_EQ(history.Data() == otherStorage, use == Use::None);
    if (use == Use::Read || use == Use::Hold)
    {
      ASSERT_EQ(history.Size(), 5u);
      EXPECT_EQ(history.At(1).ilShown, -21.0);
      EXPECT_EQ(history.At(2).ilShown, -30.0);
      EXPECT_EQ(history.LiveSize(), 3u);
      history.inUse = 0;
      history.Release();
    }
    ASSERT_EQ(history.Size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(history.At(i).ilShown, -30.0 - double(i)) << i;
    EXPECT_EQ(history.clearPending, 0);
    EXPECT_NE(history.Revision(), revision);
  }
}

}  // namespace
