// Measurement resets, from the transport or asked for: what is cleared, what is kept, and when
// the take is exported.

#include "tests/product/ProductFixture.h"

namespace {

using namespace product_test;

// A transport start with "Sync" on clears the measurement on the audio thread, but the host and
// the editor hear of "Graph Scroll" only from the idle hook. The take is exported when the
// transport stops, not when it starts.
TEST(Measurement, TransportStartResetsAndLeavesTheParameterToTheIdleHook)
{
  Vantorelix plug;
  plug.Settings().sync = 1;
  plug.Settings().autoExportLogCSV = 1;
  Prepare(plug, 48000.0, 480, 2);
  plug.GetParam(kGraphScroll)->Set(0.0);
  iplug::ITransportInfo& transport = plug.Transport();
  transport.mTempo = 120.0;
  Block block(2, 480, 0.2);
  Process(plug, block);  // stopped: nothing accumulates
  EXPECT_EQ(plug.History().Size(), 0u);
  EXPECT_DOUBLE_EQ(block.out[0][0], 0.2);

  plug.Requests().graphReset = 0;
  transport.mTransportIsRunning = true;
  Process(plug, block);
  EXPECT_EQ(plug.History().Size(), 1u);
  EXPECT_EQ(plug.Requests().graphReset, 1);
  EXPECT_EQ(plug.Requests().autoExport, 0);
  EXPECT_EQ(plug.GetParam(kGraphScroll)->Value(), 0.0);
  plug.IdleTick();
  EXPECT_EQ(plug.GetParam(kGraphScroll)->Value(), 1.0);
  EXPECT_EQ(plug.Requests().graphScrollRestore, 0);

  for (int i = 0; i < 20; ++i)
    Process(plug, block);
  EXPECT_EQ(plug.Requests().autoExport, 0);
  transport.mTransportIsRunning = false;
  Process(plug, block);
  EXPECT_EQ(plug.Requests().autoExport, 1);
  EXPECT_EQ(plug.History().Size(), 3u);  // the take's points stay for the export
}

// A take that filled the history is held for its export while the next one starts, its clear
// pending: the new take can have no point yet, and its alerts are still evaluated every 100 ms
// from its first frame on, not with every frame, nor once more when room is made.
TEST(Measurement, NextTakeBesideAFullHeldHistoryKeepsThePeriodsPace)
{
  Vantorelix plug;
  plug.Settings().sync = 1;
  plug.Settings().autoExportLogCSV = 1;
  AlertState& slMax = plug.Settings().alerts[kAlertSlMax];
  slMax.mode = AlertMode::On;
  slMax.level = -100.0;  // every evaluation counts
  Prepare(plug, 1000.0, 2000, 1);
  plug.History().capacity = 20;
  iplug::ITransportInfo& transport = plug.Transport();
  transport.mTempo = 120.0;
  transport.mTransportIsRunning = true;
  Block second(1, 1000, 0.3), longer(1, 1050, 0.3), shorter(1, 950, 0.3);
  for (int i = 0; i < 3; ++i)
    Process(plug, second);
  ASSERT_EQ(plug.History().Size(), 20u);
  transport.mTransportIsRunning = false;
  Process(plug, longer);  // off the old take's 100 ms pace
  ASSERT_EQ(plug.Requests().autoExport, 1);

  transport.mTransportIsRunning = true;
  Process(plug, longer);
  EXPECT_EQ(plug.History().Size(), 20u);
  EXPECT_EQ(slMax.count, 11u);  // at its frames 1, 101, ... 1001

  // The export done, the old take's points go; the new take's come at its frames 1101 to 1901.
  plug.History().Release();
  Process(plug, shorter);
  EXPECT_EQ(plug.History().Size(), 9u);
  EXPECT_EQ(slMax.count, 20u);
}

TEST(Measurement, ResetKeepsAlertSettingsAndTheMemoryList)
{
  Vantorelix plug;
  AlertState& slMax = plug.Settings().alerts[kAlertSlMax];
  slMax.mode = AlertMode::On;
  slMax.level = -50.0;
  Prepare(plug, 48000.0, 480, 2);
  Block block(2, 480);
  FillNoise(block.in[0], 0.5, 8);
  for (int i = 0; i < 50; ++i)
    Process(plug, block);
  ASSERT_EQ(slMax.active, 1);
  plug.Memory().AppendCopy(plug.History().At(0));
  plug.ResetMeasurement();
  EXPECT_EQ(slMax.active, 0);
  EXPECT_EQ(slMax.count, 0u);
  EXPECT_EQ(slMax.level, -50.0);
  EXPECT_EQ(slMax.mode, AlertMode::On);
  EXPECT_EQ(plug.History().Size(), 0u);
  EXPECT_EQ(plug.Memory().Size(), 1u);
  EXPECT_EQ(plug.Engine()->integratedGate.integrated, -144.0);
}

}  // namespace
