// Settings that a host sends, as it sends every parameter, as 32-bit floats (-12.2 arrives as
// -12.19999981), against the levels read, which are rounded to 0.1 dB.

#include "ReportsFixture.h"
#include "tests/layout/EditorFixture.h"
#include "tests/product/ProductFixture.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace layout_test;
using namespace reports_test;

namespace {

// Levels whose float lies above them and below them.
constexpr double kLevels[] = {-12.2, -29.9, -23.1, 0.3};

// An editor on a plug-in prepared for blocks of 480 frames at 48 kHz.
class MeasuredEditor : public MeterEditor
{
public:
  MeasuredEditor()
  {
    Settings().updateCheck = 0;
    product_test::Prepare(*this, 48000.0, 480, 2);
    Open();
  }

  void SetAsHost(int param, double value)
  {
    EXPECT_EQ(SetParameter(param, kAudioUnitScope_Global, 0, static_cast<float>(value), 0), noErr);
  }

  // One second of a 997 Hz tone on both channels whose momentary loudness reads level.
  void MeasureToneAt(double level)
  {
    const double amplitude = std::pow(10.0, level / 20.0);
    product_test::Block block(2, 480);
    for (int n = 0; n < 100; ++n)
    {
      for (int i = 0; i < 480; ++i)
      {
        const double x = amplitude * std::sin(2.0 * M_PI * 997.0 * (n * 480 + i) / 48000.0);
        block.in[0][static_cast<size_t>(i)] = block.in[1][static_cast<size_t>(i)] = x;
      }
      product_test::Process(*this, block);
    }
  }
};

// A level equal to the reference offset reads zero, never a negative zero: "+0.0" on screen,
// 0.00 written to the host, 0.0 in the CSV.
TEST(FloatSettings, LevelEqualToTheReferenceOffsetReadsZero)
{
  for (const double level : kLevels)
  {
    SCOPED_TRACE(level);
    MeasuredEditor plug;
    plug.SetAsHost(kRefOffset, level);
    plug.MeasureToneAt(level);

    plug.UpdateReadouts(false);
    EXPECT_STREQ(plug.TextOf(plug.Row(kReadoutML).valueText), "+0.0");
    EXPECT_STREQ(plug.TextOf(plug.Row(kReadoutML).secondCaption), "+0.0 Max");

    plug.WriteOutputParams();
    for (const int out : {kOutML, kOutMLMax})
    {
      char value[16];
      std::snprintf(value, sizeof value, "%.2f", plug.GetParam(out)->Value());
      EXPECT_STREQ(value, "0.00") << plug.GetParam(out)->GetName();
    }

    const std::string path = TempFolder() + "/out.csv";
    plug.Settings().csvExport.fill(0);
    plug.Settings().csvExport[2] = 1;  // "ML" alone
    ASSERT_TRUE(plug.ExportCsv(WDL_String(path.c_str())));
    const std::string csv = ReadFile(path);
    EXPECT_TRUE(csv.ends_with(",0.0,\n")) << csv;
  }
}

// A level equal to an alert's threshold is within it, for a minimum and a maximum alike.
TEST(FloatSettings, LevelEqualToAnAlertThresholdRaisesNoAlert)
{
  const int mlMin = kIL_Min_Mode + 3 * 3, mlMax = kIL_Min_Mode + 3 * 7;  // the momentary alerts' triples
  for (const double level : kLevels)
  {
    SCOPED_TRACE(level);
    MeasuredEditor plug;
    for (const int mode : {mlMin, mlMax})
    {
      plug.SetAsHost(mode, 2.0);  // Auto: the alert follows the level, evaluation by evaluation
      plug.SetAsHost(mode + 1, level);
      plug.SetAsHost(mode + 2, 0.0);  // Instant
    }
    plug.MeasureToneAt(level);
    EXPECT_EQ(plug.Settings().alerts[kAlertMlMin].active, 0);
    EXPECT_EQ(plug.Settings().alerts[kAlertMlMax].active, 0);
  }
}

}  // namespace
