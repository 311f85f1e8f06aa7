// Every control a person can click shows ink where it lies, in every view and on every setup
// page, at the scales a user picks: its rectangle in the drawn picture holds more than one colour.
// A button whose control draws nothing and whose artwork is missing from the overlay shows here.

#include "tests/layout/EditorFixture.h"

#include "controls/ITextControls.h"

#include <cmath>
#include <set>
#include <string>

using namespace layout_test;

namespace {

// How many colours the pixels of a rectangle (in points) hold, counting up to two.
int Colours(const vtest::HeadlessGraphics& ui, const IRECT& r, float scale)
{
  const IRECT px(r.L * scale, r.T * scale, r.R * scale, r.B * scale);
  std::set<std::array<uint8_t, 4>> seen;
  for (int y = static_cast<int>(px.T); y < static_cast<int>(px.B) && seen.size() < 2; ++y)
    for (int x = static_cast<int>(px.L); x < static_cast<int>(px.R) && seen.size() < 2; ++x)
      seen.insert(ui.Pixel(x, y));
  return static_cast<int>(seen.size());
}

void ExpectClickableControlsInked(MeterEditor& plug, float scale, const std::string& view)
{
  vtest::HeadlessGraphics& ui = *plug.ui;
  ui.DrawFullFrame();
  const std::string picture = "control-ink-" + view + "-" + std::to_string(static_cast<int>(scale)) + "x.png";
  ui.WritePNG(vtest::PicturePath(picture.c_str()));
  for (int i = 0; i < ui.NControls(); ++i)
  {
    const IControl* c = ui.GetControl(i);
    // What lies outside the window (the compact layout's width cuts the top bar) is not seen.
    const IRECT r = c->GetRECT().Intersect(ui.GetBounds());
    if (c->IsHidden() || c->GetIgnoreMouse() || r.Empty())
      continue;
    EXPECT_GT(Colours(ui, r, scale), 1) << view << " at scale " << scale << ": control " << i << " at (" << r.L << ", "
                                        << r.T << ", " << r.R << ", " << r.B << ") shows nothing";
  }
}

}  // namespace

class ClickableControls : public ::testing::TestWithParam<double>
{
};

INSTANTIATE_TEST_SUITE_P(Scales, ClickableControls, ::testing::Values(1.0, 2.0));

TEST_P(ClickableControls, ShowInkInEveryViewAndOnEveryPage)
{
  const float scale = static_cast<float>(GetParam());
  MeterEditor plug;
  plug.Settings().guiScale = GetParam();
  plug.Open();
  ExpectClickableControlsInked(plug, scale, "meters");
  SetFromHost(plug, kDisplayMode, 1);
  ExpectClickableControlsInked(plug, scale, "graph");
  SetFromHost(plug, kSetup, 1);
  for (int page = 0; page < kSetupPageCount; ++page)
  {
    SetFromHost(plug, kSetupPage, page);
    ExpectClickableControlsInked(plug, scale, "page" + std::to_string(page));
  }
}

TEST_P(ClickableControls, ShowInkInTheCompactLayout)
{
  MeterEditor plug;
  plug.Settings().guiScale = GetParam();
  plug.Settings().layout = 0;
  plug.Open();
  ExpectClickableControlsInked(plug, static_cast<float>(GetParam()), "compact");
}

// The titles of the setup pages are whole at the smallest scale, where the glyphs' whole-pixel
// advances draw a text wider than it measures: no title's ink reaches the right edge of its label,
// where it would be cut.
TEST(SetupPageTitles, AreWholeAtHalfScale)
{
  constexpr float kScale = 0.5f;
  const IRECT page(320, 56, 812, 372);  // the setup pages' panel
  MeterEditor plug;
  plug.Settings().guiScale = kScale;
  plug.Open();
  SetFromHost(plug, kSetup, 1);
  vtest::HeadlessGraphics& ui = *plug.ui;
  for (int p = 0; p < kSetupPageCount; ++p)
  {
    SetFromHost(plug, kSetupPage, p);
    ui.DrawFullFrame();
    for (int i = 0; i < ui.NControls(); ++i)
    {
      const auto* label = dynamic_cast<const ITextControl*>(ui.GetControl(i));
      if (!label || label->IsHidden() || label->GetText().mSize < 18.f || !page.Contains(label->GetRECT()))
        continue;
      const IRECT& r = label->GetRECT();
      const float edge = std::floor(r.R * kScale) - 1.f;
      EXPECT_EQ(Colours(ui, IRECT(edge / kScale, r.T, r.R, r.B), kScale), 1)
        << "page " << p << ": \"" << label->GetStr() << "\" is cut at its right edge";
    }
  }
}
