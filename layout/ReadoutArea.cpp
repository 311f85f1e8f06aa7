// The read-out area: six boxes with their panels, captions, values, second lines, alert
// counters and lamps. Every part is recorded in the read-out slot table as it is attached.

#include "layout/LayoutParts.h"
#include "meter-plugin/DisplayLabels.h"
#include "meter-plugin/Vantorelix.h"
#include "meter-ui/IBBitmapControlZv.h"
#include "meter-ui/IVButtonControlZv.h"
#include "meter-ui/IVClickControlHiddenZv.h"
#include "meter-ui/IVPanelControlZv.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

using namespace iplug::igraphics;

namespace {

// The one-pixel outline drawn round every panel that Panel builds.
const IColor kFrameColor(191, 20, 20, 20);

// The four colours of one box, from its group of the read-out palette.
struct BoxColours
{
  // The fields come in the order of the palette group's four words: box fill, caption and unit
  // texts, value fill, and value texts. ApplyReadoutColours reads the words in the same order when
  // it recolours an open editor.
  IColor background1, label, background2, value;
};

// The row is not range-checked, so it must be below kReadoutRows.
BoxColours ColoursOf(const ReadoutColorSet& palette, int row)
{
  const auto& g = palette.groups[static_cast<size_t>(row)];
  return {Vantorelix::ColorFromWord(g[0]), Vantorelix::ColorFromWord(g[1]), Vantorelix::ColorFromWord(g[2]),
          Vantorelix::ColorFromWord(g[3])};
}

// The two font names must match those LoadFonts registers for the editor.
IText Style(float size, const IColor& colour, bool bold, EAlign align)
{
  return IText(size, colour, bold ? "Verdana Bold" : "Verdana Normal", align);
}

IControl* Panel(const IRECT& bounds, const IColor& fill, float radius)
{
  return new IVPanelControlZv(bounds, fill, true, kFrameColor, radius, 1.f);
}

// The widest texts a level read-out shows: no value, no level, and the extreme levels of every
// unit and offset, with each word its line may carry.
std::vector<std::string> LevelTexts(std::initializer_list<const char*> words = {nullptr})
{
  // With the default argument the result is "---", "-inf", "-144.0" and "+144.0". With {"LRA",
  // "PSR", "Min"} it adds six texts such as "-144.0 LRA". %+ always prints a sign, so both
  // extremes are as wide as a value can get.
  constexpr double kExtremeLevel = 144.0;
  std::vector<std::string> texts{"---", "-inf"};
  for (const char* word : words)
    for (double level : {-kExtremeLevel, kExtremeLevel})
    {
      char text[32];
      // A null word selects the format without %s, so the extra argument is never read.
      std::snprintf(text, sizeof text, word ? "%+.1f %s" : "%+.1f", level, word);
      texts.emplace_back(text);
    }
  return texts;
}

// Every text the read-outs' values, second lines, counters and range ends may show, so that the
// widest of them fits its box.
LabelTexts ReadoutTexts(const ReadoutArea& area)
{
  const auto& rows = area.rows;
  // The leading space keeps room beside the widest three-digit count.
  const std::vector<std::string> counter{" 999"};
  LabelTexts texts;
  for (int row : {kReadoutIL, kReadoutSL, kReadoutML, kReadoutRange, kReadoutPeak})
    texts[rows[row].valueText] = LevelTexts();
  // In "Dial" the momentary box shows the dialogue share in whole percent.
  texts[rows[kReadoutML].valueText].emplace_back("100 ");
  texts[rows[kReadoutTime].valueText] = {" 00:00:00.0"};
  texts[rows[kReadoutIL].secondCaption] = LevelTexts({"IL"});
  texts[rows[kReadoutSL].secondCaption] = LevelTexts({"Max"});
  texts[rows[kReadoutML].secondCaption] = LevelTexts({"Max"});
  texts[rows[kReadoutRange].secondCaption] = LevelTexts({"LRA", "PSR", "Min"});
  texts[rows[kReadoutIL].sideValues[0]] = counter;
  texts[rows[kReadoutSL].sideValues[0]] = counter;
  texts[rows[kReadoutPeak].sideValues[0]] = counter;
  for (int end : rows[kReadoutRange].sideValues)
    texts[end] = LevelTexts();
  return texts;
}

}  // namespace

// Records each control's index in the plug-in's read-out slot table. ApplyReadoutTexts and
// ApplyReadoutColours later find the controls through that table. Everything from the area frame
// to the last control added here is treated as this area, so no other part may add controls in
// between.
void BuildReadoutArea(Vantorelix& plug, const MeterSettings& s, LayoutBuilder& b)
{
  ReadoutArea& area = plug.ControlPositions().readout;
  auto& rows = area.rows;
  BoxColours colours[kReadoutRows];
  for (int row = 0; row < kReadoutRows; ++row)
    colours[row] = ColoursOf(s.readoutColors, row);

  // The frame is added first: its index starts the range of controls that is fitted at the end.
  area.areaFrame = b.Add(Panel(IRECT(6, 54, 298, 370), Vantorelix::ColorFromWord(s.readoutColors.base), 8.f));

  // Rows 0 to 2 form the left column and rows 3 to 5 the right one. This matches the caption order
  // IL, SL, ML, Time, range, peak. Each box is 134 by 92 with 10 px between boxes.
  const IRECT boxes[kReadoutRows] = {IRECT(16, 64, 150, 156),  IRECT(16, 166, 150, 258),  IRECT(16, 268, 150, 360),
                                     IRECT(154, 64, 288, 156), IRECT(154, 166, 288, 258), IRECT(154, 268, 288, 360)};
  for (int row = 0; row < kReadoutRows; ++row)
    rows[row].boxPanel = b.Add(Panel(boxes[row], colours[row].background1, 6.f));

  const IRECT valuePanels[kReadoutRows] = {IRECT(24, 88, 144, 130),   IRECT(24, 190, 144, 232),
                                           IRECT(24, 292, 144, 334),  IRECT(162, 88, 282, 130),
                                           IRECT(162, 190, 282, 232), IRECT(162, 292, 282, 334)};
  // Controls added later draw on top. The IL value panel is therefore added before its lamp, so
  // the lamp's outline stays visible over it.
  rows[kReadoutIL].valuePanel = b.Add(Panel(valuePanels[kReadoutIL], colours[kReadoutIL].background2, 4.f));
  // The dialogue-presence lamp: an outline over the IL value, lit while dialogue is present.
  area.ilSwitchPanel = b.Add(new IVPanelControlSwitchZv(valuePanels[kReadoutIL], kColorTransparent, kColorTransparent,
                                                        true, kColorTransparent, IColor(192, 255, 128, 255), 4.f));
  for (int row = kReadoutSL; row < kReadoutRows; ++row)
    rows[row].valuePanel = b.Add(Panel(valuePanels[row], colours[row].background2, 4.f));

  const IRECT captions[kReadoutRows] = {IRECT(24, 64, 144, 84),  IRECT(24, 166, 144, 186),  IRECT(24, 268, 144, 288),
                                        IRECT(162, 64, 282, 84), IRECT(162, 166, 282, 186), IRECT(162, 268, 282, 288)};
  // A stored range mode outside 0 to 2 is clamped, and any peak mode other than 1 takes the first
  // caption. For example, range mode 7 shows kRangeCaptions[2]. ApplyReadoutTexts replaces these
  // captions later only for modes it accepts.
  const char* captionTexts[kReadoutRows] = {"Integrated IL",
                                            "Short Term SL",
                                            "Momentary ML",
                                            "Time",
                                            kRangeCaptions[static_cast<size_t>(std::clamp(s.rangeMode, 0, 2))],
                                            kPeakCaptions[s.peakMode == 1 ? 1 : 0]};
  for (int row = 0; row < kReadoutRows; ++row)
    rows[row].caption = b.Add(
      Label(captions[row], captionTexts[row], Style(16, colours[row].label, true, EAlign::Near)));

  struct Value
  {
    IRECT bounds;
    const char* text;
    // The Time row (-1) gets no click area.
    int clickAction;  // -1: no click area
    const char* tooltip;
  };
  const Value values[kReadoutRows] = {
    {IRECT(32, 96, 128, 120), "---", kActionResetIlAlerts,
     "Integrated (Program) Loudness (in Dialog mode: IL Dialog),click to reset alerts"},
    {IRECT(32, 198, 128, 222), "---", kActionResetSlAlerts, "Short Term Loudness, click to reset alerts"},
    {IRECT(32, 300, 128, 324), "---", kActionResetMlAlerts,
     "Momentary Loudness, (in Dialog mode: dialog percentage),click to reset alerts"},
    {IRECT(168, 97, 272, 121), "00:00:00.0", -1, "Time format: elapsed/time code/system time"},
    {IRECT(168, 198, 264, 222), "---", kActionResetRangeAlerts,
     "LRA/PLR/PSR, (in Dialog mode: LRA Dialog),click to reset alerts"},
    {IRECT(168, 300, 264, 324), "---", kActionResetPeakAlerts, "Max. True Peak, click to reset alerts"},
  };
  for (int row = 0; row < kReadoutRows; ++row)
  {
    const Value& v = values[row];
    // The time value uses the smaller 20-point text, because " 00:00:00.0" is the longest text its
    // box must hold.
    IControl* text = Label(v.bounds, v.text,
                           Style(row == kReadoutTime ? 20 : 26, colours[row].value, true, EAlign::Far));
    // The click area has the text's bounds and is added after it, so it lies on top and takes the
    // mouse.
    IControl* click = v.clickAction >= 0 ? new IVClickControlHiddenZv(v.bounds, v.clickAction) : nullptr;
    // The tooltip goes to the topmost control, the one the pointer finds.
    (click ? click : text)->SetTooltip(v.tooltip);
    // The slot records the text, not the click area, because colours, texts and fitting all act on
    // the label.
    rows[row].valueText = b.Add(text);
    if (click)
      b.Add(click);
  }

  struct Line
  {
    int row;
    IRECT bounds;
    const char* tooltip;
  };
  // Time and Peak get no second line; their secondCaption slots keep the value they had before
  // this function ran.
  const Line secondCaptions[] = {{kReadoutIL, IRECT(24, 137, 96, 151), "Integrated Loudness"},
                                 {kReadoutSL, IRECT(24, 239, 96, 253), "Max. Short Term Loudness"},
                                 {kReadoutML, IRECT(24, 341, 96, 355), "Max. Momentary Loudness"},
                                 {kReadoutRange, IRECT(160, 239, 232, 253), "PSR/PLR, (in Dialog mode: LRA)"}};
  for (const Line& line : secondCaptions)
  {
    IControl* text = Label(line.bounds, "---", Style(16, colours[line.row].label, false, EAlign::Far));
    text->SetTooltip(line.tooltip);
    rows[line.row].secondCaption = b.Add(text);
  }

  // The alert counters of IL, SL and Peak; the low and high ends of the range.
  const struct
  {
    int row;
    // Slot 0 is a counter or the range's low end; slot 1 is the range's high end.
    size_t slot;
    IRECT bounds;
  } sideValues[] = {{kReadoutIL, 0, IRECT(14, 117, 46, 127)},
                    {kReadoutSL, 0, IRECT(14, 219, 46, 229)},
                    {kReadoutRange, 0, IRECT(160, 220, 192, 230)},
                    {kReadoutRange, 1, IRECT(245, 220, 277, 230)},
                    {kReadoutPeak, 0, IRECT(150, 321, 182, 331)}};
  // ApplyReadoutTexts hides both range ends outside range mode 0.
  for (const auto& u : sideValues)
    rows[u.row].sideValues[u.slot] = b.Add(Label(u.bounds, "---", Style(10, colours[u.row].value, false, EAlign::Far)));

  WDL_String unitText;
  // The same unit texts are written again by ApplyReadoutTexts whenever the settings change.
  LoudnessUnitText(s.unitMode, s.refOffset, unitText);
  const WDL_String peakUnit = PeakUnitText(s.peakMode);
  const struct
  {
    int row;
    IRECT bounds;
    const char* text;
  } unitTexts[] = {{kReadoutIL, IRECT(98, 136, 144, 152), unitText.Get()},
                   {kReadoutSL, IRECT(98, 238, 144, 254), unitText.Get()},
                   {kReadoutML, IRECT(98, 340, 144, 356), unitText.Get()},
                   {kReadoutTime, IRECT(191, 136, 281, 152), "hh:mm:ss.s"},
                   {kReadoutRange, IRECT(234, 238, 280, 254), UnitLabel(s.unitMode)},
                   {kReadoutPeak, IRECT(234, 340, 280, 356), peakUnit.Get()}};
  for (const auto& v : unitTexts)
    rows[v.row].unitText = b.Add(Label(v.bounds, v.text, Style(16, colours[v.row].label, true, EAlign::Far)));

  // The lamp bitmap is loaded with four frames; all five lamps share it.
  const IBitmap led = b.UI().LoadBitmap("readoutLED.png", 4);
  const struct
  {
    int row;
    float x, y;
  } leds[] = {{kReadoutIL, 30, 92},
              {kReadoutSL, 30, 194},
              {kReadoutML, 30, 296},
              {kReadoutRange, 168, 194},
              {kReadoutPeak, 168, 296}};
  // Time has no lamp, so its led slot is not set here.
  for (const auto& l : leds)
    rows[l.row].led = b.Add(new IBBitmapControlZv(l.x, l.y, led));

  // The count is the number of controls added since the frame. For example, a frame at index 40
  // with 100 controls gives indices 40 to 99. The list includes panels, click areas and lamps
  // besides the text labels.
  std::vector<int> everything(static_cast<size_t>(b.UI().NControls() - area.areaFrame));
  std::iota(everything.begin(), everything.end(), area.areaFrame);
  // Without a frame argument, the labels are bounded only by the controls beside them.
  FitLabels(b.UI(), everything, ReadoutTexts(area));
}
