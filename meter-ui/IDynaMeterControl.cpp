#include "meter-ui/IDynaMeterControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/IGraphics.h"
#include "graphics/IGraphicsConstants.h"
#include "meter-ui/MeterStyle.h"

using namespace iplug::igraphics;

namespace {

// A marker's label: half the reference window to a tenth, with no sign on a half that rounds to
// nothing.
std::string MarkerText(double half)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.1lf", half);
  return std::strcmp(text, "-0.0") == 0 ? "0.0" : text;
}

// Where the labels of a span of the bar from y top to y bottom go, each s high: inside it, under its
// top and over its bottom, where there is room for both; outside it, over its top and under its
// bottom, where inside they would be drawn over one another.
struct SpanLabels
{
  IRECT top, bottom;
  bool inside;
};
SpanLabels LabelsOfSpan(const IRECT& bar, float top, float bottom, float s, bool mayMeet = true)
{
  if (!mayMeet || bottom - top >= 2.f * s)
    return {IRECT(bar.L, top, bar.R, top + s), IRECT(bar.L, bottom - s, bar.R, bottom), true};
  return {IRECT(bar.L, top - s, bar.R, top), IRECT(bar.L, bottom, bar.R, bottom + s), false};
}

}  // namespace

IDynaMeterControl::IDynaMeterControl(const IRECT& bounds) : MeterBarBase(bounds)
{
  SetLook(kColorBlack, 11, WDL_String("xxx"), 9, WDL_String("---"));
  mMax = std::floor(mMax + 0.5);
  mMin = std::floor(mMin + 0.5);
  mRange = mMax - mMin;
  SetDirty(true, -1);
}

double IDynaMeterControl::Fraction(double level) const
{
  return std::clamp((level - mMin - mOffset) / mRange, 0.0, 1.0);
}

bool IDynaMeterControl::OnScale(double level) const
{
  const double f = (level - mMin - mOffset) / mRange;
  return f >= 0.0 && f <= 1.0;
}

float IDynaMeterControl::LineY(double level) const
{
  return static_cast<float>(mBarRect.B - Fraction(level) * mBarRect.H());
}

IColor IDynaMeterControl::RatioColor(double ratio) const
{
  return RatioColour(mRatioHighColor, mRatioLowColor, ratio, mReference);
}

void IDynaMeterControl::DrawLRA(IGraphics& g, std::string& readout)
{
  const double d = mHigh - mLow;
  if (d > 0.0 && RangeUsable(mRange))
  {
    const IRECT band(mBarRect.L, BarY(Fraction(mHigh)), mBarRect.R, BarY(Fraction(mLow)));
    g.FillRect(mBandColor, band, &mBlend);
    // Outside a narrow band, a label that would leave the bar goes without.
    const SpanLabels labels = LabelsOfSpan(mBarRect, band.T, band.B, static_cast<float>(mValueSize));
    if (labels.inside || labels.top.T >= mBarRect.T)
      g.DrawText(mHoldText, LevelText(mHigh - mOffset).c_str(), labels.top);
    if (labels.inside || labels.bottom.B <= mBarRect.B)
      g.DrawText(mHoldText, LevelText(mLow - mOffset).c_str(), labels.bottom);
  }
  readout = LevelText(std::max(d, 0.0));
}

void IDynaMeterControl::DrawRatio(IGraphics& g, std::string& readout)
{
  const double ratio = mLow;
  const double c = mReference;
  readout = LevelText(ratio);
  if (!RangeUsable(mRange))
    return;

  const float s = static_cast<float>(mValueSize);
  g.FillRect(
    RatioColor(ratio),
    IRECT(mBarRect.L, BarY(Fraction(mCentre + ratio / 2.0)), mBarRect.R, BarY(Fraction(mCentre - ratio / 2.0))),
    &mBlend);
  const double top = mCentre + c / 2.0, bottom = mCentre - c / 2.0;
  const float y1 = LineY(top);
  const float y3 = LineY(bottom);
  for (float y : {y1, LineY(mCentre), y3})
    g.FillRect(mMarkerColor, IRECT(mBarRect.L, y, mBarRect.R, y + 1.f), &mBlend);

  // Each label sits inside the window, under the top marker and over the bottom one, or outside a
  // window too narrow for both, over the top marker and under the bottom one. A marker off the
  // scale is held at its edge, where its label would stand in the wrong order or on the value row:
  // it goes without one, as a label that would leave the bar does. A window of less than a tenth
  // (no reference at all, say) has both markers on one line and both labels reading "0.0": one of
  // them says it, the top one where it finds room.
  const std::string topText = MarkerText(c * 0.5), bottomText = MarkerText(c * -0.5);
  const bool topOnScale = OnScale(top), bottomOnScale = OnScale(bottom);
  const SpanLabels labels = LabelsOfSpan(mBarRect, y1, y3 + 1.f, s,
                                         topOnScale && bottomOnScale && topText != bottomText && y1 <= y3);
  const bool topDrawn = topOnScale && labels.top.T >= mBarRect.T && labels.top.B <= mBarRect.B;
  if (topDrawn)
    g.DrawText(mHoldText, topText.c_str(), labels.top);
  if (bottomOnScale && labels.bottom.T >= mBarRect.T && labels.bottom.B <= mBarRect.B + 1.f &&
      !(topDrawn && bottomText == topText))
    g.DrawText(mHoldText, bottomText.c_str(), labels.bottom);
}

void IDynaMeterControl::Draw(IGraphics& g)
{
  g.DrawText(mCaptionText, mCaption.Get(), mCaptionRect);
  g.FillRect(mBackColor, mBarRect, &mBlend);
  if (!mDynaValid)
    return;

  // Without a range no level has a place on the bar: the read-out alone is drawn.

  std::string readout;
  if (mDynaMode == kLRA)
    DrawLRA(g, readout);
  else if (mDynaMode == kPLR || mDynaMode == kPSR)
    DrawRatio(g, readout);
  g.DrawText(mValueText, readout.c_str(), mValueRect);
}
