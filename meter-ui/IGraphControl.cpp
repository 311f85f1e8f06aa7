/*
 * Draws a loudness history graph: level curves over time, a level scale, coloured zone bands, a
 * time grid, an optional level distribution strip, an overview strip and a read-out box at the
 * pointer. Each Draw takes a read count from the live and memory histories through ReadScope and
 * refreshes their point summaries. It also updates the list of runs, the stretches whose times
 * follow on, then fixes a Window of entries and hands it to the drawing methods. Mouse gestures
 * are reported as commands through Report, which sets mCommand only while the editor action runs;
 * scrolling a stopped view and tracking the pointer are the only things handled here. New settings
 * take effect through SetRange and SetLook, which recompute positions, texts and layout.
 */
#include "meter-ui/IGraphControl.h"

#include "graphics/IGraphics.h"
#include "meter-engine/LevelScales.h"
#include "meter-engine/LoudnessEngine.h"
#include "meter-ui/EditorAction.h"
#include "meter-ui/GraphDrawing.h"
#include "meter-ui/MeterStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using namespace iplug::igraphics;
using namespace graphdrawing;

namespace {

// The range a graph shows until the editor gives it the settings' own: the peak meter's default
// scale of +6 to -60 dB unshifted, the default loudness target, and PLR and PSR bands 12 dB wide.
struct DefaultRange
{
  static constexpr int kScaleKind = 0;
  static constexpr double kMax = 6.0, kMin = -60.0, kOffset = 0.0, kTarget = -18.0;
  static constexpr double kPLRReference = 12.0, kPSRReference = 12.0;
};
// These fixed colours are for the live ML curve, the SL fill and stroke, the distribution and the
// read-out box; all other colours come from mColors.
const IColor kLiveMLColor(255, 127, 127, 127);
const IColor kSLFillColor(64, 81, 140, 193);
const IColor kSLStrokeColor(255, 81, 140, 193);
const IColor kDistributionFill(64, 127, 127, 127);
const IColor kDistributionStroke(255, 127, 127, 127);
const IColor kReadoutBackground(192, 0, 0, 0);

// The colour table until the meter scale set-up writes it.
constexpr std::array<IColor, IGraphControl::kColorCount> kDefaultColors = {
  {{255, 255, 0, 0},     {128, 255, 0, 0},     {255, 255, 255, 0},   {128, 255, 255, 0},   {255, 0, 255, 0},
   {128, 0, 255, 0},     {255, 0, 0, 255},     {128, 0, 0, 255},     {255, 0, 0, 128},     {128, 0, 0, 128},
   {255, 0, 255, 0},     {255, 127, 127, 127}, {255, 127, 127, 127}, {255, 127, 127, 127}, {255, 255, 255, 255},
   {255, 255, 255, 255}, {255, 255, 255, 0},   {255, 255, 0, 0},     {255, 255, 0, 0},     {255, 0, 255, 0},
   {255, 255, 255, 0},   {255, 255, 0, 0},     {255, 0, 255, 0},     {255, 0, 0, 255},     {255, 255, 0, 0}}};

}  // namespace

// A list marked in use for one drawing: a clear asked for meanwhile waits, and is carried out
// when the drawing is done, under the owner's lock because the audio thread may be appending.
struct IGraphControl::ReadScope
{
  // The count is read once, at BeginRead, and it is the length every drawing method sees during
  // this Draw; a null list reads as empty.
  ReadScope(LoudnessHistory* list, WDL_Mutex* lock) : list(list), lock(lock), count(list ? list->BeginRead() : 0) {}
  // The read is ended first so that a clear waiting on it can run now; the lock is taken only when
  // a clear is pending, and with no lock the clear keeps waiting.
  ~ReadScope()
  {
    if (!list)
      return;
    list->EndRead();
    if (list->clearPending && lock)
    {
      WDL_MutexLock hold(*lock);
      list->FinishPendingClear();
    }
  }
  // A copy would end the same read twice.
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

  LoudnessHistory* const list;
  WDL_Mutex* const lock;
  const size_t count;
};

// SetLook builds the texts and layout, and SetRange sets the span that Norm needs, so the zone
// positions are normalised only after both have run.
IGraphControl::IGraphControl(const IRECT& bounds, int actionId) : IControl(bounds, -1, nullptr), mActionId(actionId)
{
  mCaption.Set("dBFS");
  SetLook(IColor(255, 0, 0, 0), 10, IColor(255, 0, 0, 0), IColor(255, 127, 127, 127), IColor(255, 127, 127, 127),
          WDL_String("dBFS"));
  SetRange(DefaultRange::kScaleKind, DefaultRange::kMax, DefaultRange::kMin, DefaultRange::kOffset,
           DefaultRange::kTarget, DefaultRange::kPLRReference, DefaultRange::kPSRReference);
  mColors = kDefaultColors;
  for (int i = 0; i < 4; ++i)
    mZonePositions[i] = Norm(mZoneLevels[i]);
  SetDirty(true, -1);
}

void IGraphControl::SetLook(const IColor& textColor, int size, const IColor& accent, const IColor& frame,
                            const IColor& minorLine, const WDL_String& caption)
{
  mLabelSize = size;
  mCaption.Set(caption.Get());
  mTextColor = textColor;
  mFrameColor = frame;
  mMinorLineColor = minorLine;
  mAccentColor = accent;
  OnResize();
  SetDirty(true, -1);
}

// Read-out text is three points larger than the labels: labels of 10 give a read-out of 13.
void IGraphControl::OnResize()
{
  mTimeLabelSize = mLabelSize;
  mReadoutSize = mLabelSize + 3;
  mScaleText = IText(static_cast<float>(mLabelSize), mTextColor, "Roboto-Regular", EAlign::Far, EVAlign::Middle);
  mReadoutText = IText(static_cast<float>(mReadoutSize), mTextColor, "Roboto-Regular", EAlign::Near, EVAlign::Middle);
  UpdateLayout();
}

void IGraphControl::UpdateLayout()
{
  const float l = mRECT.L, t = mRECT.T, r = mRECT.R, b = mRECT.B;
  // The layout uses fixed pixels: a 26 px scale strip at the left with the distribution strip
  // beside it. The plot starts after the distribution strip when the distribution is on, or at 30
  // px when it is off. There is a 10 px margin above, and an 18 px overview sits in the 20 px
  // below the plot.
  mScaleStrip = IRECT(l, t + 10, l + 26, b - 20);
  mDistribution = IRECT(l + 28, t + 10, l + 74, b - 20);
  mDistributionArea = IRECT(l + 32, t + 10, l + 72, b - 20);
  mPlot = IRECT(mDistributionMode != 0 ? l + 78 : l + 30, t + 10, r - 6, b - 20);
  mOverview = IRECT(mPlot.L, b - 18, r - 6, b);
}

void IGraphControl::SetRange(int scaleKind, double max, double min, double offset, double target, double plrReference,
                             double psrReference)
{
  // Levels are shifted by the offset and rounded to whole dB: a max of 6, min of -60 and offset of
  // 0 give a top of 6, bottom of -60, span of 66 and middle of -27.
  mOffset = offset;
  mTop = std::floor(max - offset + 0.5);
  mBottom = std::floor(min - offset + 0.5);
  mSpan = mTop - mBottom;
  mMiddle = (mTop + mBottom) / 2;
  const ScaleSteps steps = ScaleStepsFor(mSpan);
  mLabelStep = steps.label;
  mMinorStep = steps.minor;
  mTargetLevel = target - offset;
  mPLRReference = plrReference;
  mPSRReference = psrReference;
  mTargetPosition = Norm(mTargetLevel);
  // Each reference window is centred on the middle of the range: a PLR reference of 12 spans -33
  // to -21 in the example above.
  mPLRPositions[0] = Norm(mMiddle - plrReference / 2);
  mPLRPositions[1] = Norm(mMiddle + plrReference / 2);
  mPSRPositions[0] = Norm(mMiddle - psrReference / 2);
  mPSRPositions[1] = Norm(mMiddle + psrReference / 2);
  mScaleKind = scaleKind;
  // There is one distribution bin per whole dB of the unrounded range, capped at a million: 66 in
  // the example. A range under 1 dB gives no bins, while mBins still keeps one element.
  const double bins = std::trunc(max - min);
  mBinCount = bins >= 1.0 ? static_cast<int>(std::min(bins, 1e6)) : 0;
  mBins.assign(static_cast<size_t>(std::max(mBinCount, 1)), 0);
  SetDirty(true, -1);
}

// The lock is the one ReadScope takes to finish a pending clear.
void IGraphControl::SetHistories(LoudnessHistory* live, LoudnessHistory* memory, WDL_Mutex* lock)
{
  mLive = live;
  mMemory = memory;
  mLock = lock;
}

// ---- geometry ------------------------------------------------------------------------------

double IGraphControl::Norm(double displayLevel) const
{
  // Returns the unclamped fraction of the span above the bottom: -27 is 0.5 of the example span,
  // and with no span every level maps to 0.
  return mSpan > 0.0 ? (displayLevel - mBottom) / mSpan : 0.0;
}

float IGraphControl::LevelY(double level) const
{
  // Takes a raw level and removes the offset here. A NaN fraction fails n == n and is drawn at the
  // plot's bottom.
  const double n = Norm(level - mOffset);
  return static_cast<float>(mPlot.B - mPlot.H() * (n == n ? std::clamp(n, 0.0, 1.0) : 0.0));
}

int IGraphControl::DecimationStep() const
{
  // Gives the entries per drawn point: the time scale factor truncated, at least 1 and capped; 0.5
  // gives 1 and 3.7 gives 3.
  return std::max(static_cast<int>(std::min(mTimeScaleFactor, 1e6)), 1);
}

// ---- mouse ---------------------------------------------------------------------------------

void IGraphControl::Report(int command)
{
  // mCommand holds the command only while the action runs, so the handler reads it there and finds
  // kNone at any other time.
  mCommand = command;
  FireEditorAction(*this, mActionId);
  mCommand = kNone;
}

void IGraphControl::ScrollStoppedView(int entries)
{
  // Each entry of movement shifts the view end by twice the truncated factor, and by at least one.
  // The lowest end equals 2 * DecimationStep(), the shortest view DrawGraph will draw. With a
  // factor of 3, five entries move the end back 30, and it stops at 6.
  const int64_t perEntry = std::max(static_cast<int64_t>(std::trunc(std::min(2 * mTimeScaleFactor, 1e6))), int64_t{1});
  const int64_t lowest = std::trunc(mTimeScaleFactor) < 1
                           ? 2
                           : 2 * static_cast<int64_t>(std::trunc(std::min(mTimeScaleFactor, 1e6)));
  const int64_t moved = static_cast<int64_t>(mViewEnd) - perEntry * entries;
  // A frozen count below the lowest end (a short history) leaves the lowest end.
  mViewEnd = static_cast<int32_t>(std::max(std::min(moved, static_cast<int64_t>(mFrozenCount)), lowest));
  SetDirty(true, -1);
}

void IGraphControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mPointerX = x;
  mPointerY = y;
  mPointerActive = mHorizontalDrag = mVerticalDrag = false;
  // The press is handled as a drag of zero length, so no command fires and nothing scrolls. The
  // drag direction starts unset, and the read-out is hidden until release.
  OnMouseDrag(x, y, 0.f, 0.f, mod);
}

void IGraphControl::OnMouseUp(float x, float y, const IMouseMod&)
{
  mPointerX = x;
  mPointerY = y;
  // Releasing shows the read-out again at the release point; DrawGraph draws it only inside the
  // plot.
  mPointerActive = true;
  mHorizontalDrag = mVerticalDrag = false;
}

void IGraphControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod&)
{
  mPointerX = x;
  mPointerY = y;
  const bool inPlot = InPlot(x, y);
  // The distribution strip lies under the plot's left part while the distribution is off.
  const bool inDistribution = mDistributionMode != 0 && mDistribution.Contains(x, y);
  if (inPlot)
  {
    // A stopped view takes both directions at once. A running view locks to the larger component
    // of the first move where they differ; a move with equal components leaves the choice to the
    // next move.
    if (!mRunning)
      mHorizontalDrag = mVerticalDrag = true;
    else if (!mHorizontalDrag && !mVerticalDrag)
    {
      mHorizontalDrag = std::fabs(dX) > std::fabs(dY);
      mVerticalDrag = std::fabs(dX) < std::fabs(dY);
    }
    if (mVerticalDrag && dY != 0.f)
      Report(dY > 0.f ? kRangeUp : kRangeDown);
    if (mRunning && mHorizontalDrag)
    {
      Report(kViewMoved);
      SetDirty(true, -1);
    }
  }
  if (inDistribution && mRunning)
  {
    Report(kViewMoved);
    SetDirty(true, -1);
  }
  if (!mRunning)
  {
    // Distances are truncated to whole entries, so moves under a pixel scroll nothing; the
    // distribution strip scrolls the opposite way to the plot.
    if (inPlot && dX != 0.f)
      ScrollStoppedView(static_cast<int>(std::trunc(dX)));
    else if (inDistribution && dX != 0.f)
      ScrollStoppedView(static_cast<int>(std::trunc(-dX)));
  }
}

void IGraphControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  mPointerX = x;
  mPointerY = y;
  // Shift changes the range width; Control moves the view, or scrolls it 8 entries per wheel unit
  // when stopped; a plain wheel changes the time scale.
  if (mod.S)
  {
    if (d != 0.f)
      Report(d > 0.f ? kRangeWider : kRangeNarrower);
  }
  else if (mod.C)
  {
    if (mRunning)
    {
      Report(kViewMoved);
      SetDirty(true, -1);
    }
    else if (InPlot(x, y) && d != 0.f)
      ScrollStoppedView(8 * static_cast<int>(std::trunc(d)));
  }
  else if (d != 0.f)
    Report(d > 0.f ? kLongerTimescale : kShorterTimescale);
}

void IGraphControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  mPointerX = x;
  mPointerY = y;
  // The pointer counts as over the graph only inside the plot, where the read-out is drawn.
  mPointerActive = InPlot(x, y);
  if (mPointerActive)
    Report(kPointerOver);
  SetDirty(true, -1);
}

void IGraphControl::OnMouseOut()
{
  // -1 marks that there is no pointer position.
  mPointerX = mPointerY = -1.f;
  mPointerActive = false;
  SetDirty(true, -1);
}

// ---- drawing -------------------------------------------------------------------------------

void IGraphControl::Draw(IGraphics& g)
{
  // Without a live history nothing is drawn, not even the frame.
  if (!mLive)
    return;
  // Both reads stay open until Draw returns, so a clear asked for during the drawing waits for it;
  // the memory scope closes first.
  const ReadScope liveRead(mLive, mLock);
  const ReadScope memoryRead(mMemory, mLock);
  Snapshot live{mLive, liveRead.count};
  Snapshot memory{mMemory, memoryRead.count};
  mLiveSummary.Update(*mLive, live.count);
  live.summary = mLiveSummary.Data();
  live.blocks = mLiveSummary.Blocks();
  // Runs are found in the live summary only; the memory list is drawn within the live list's
  // window.
  UpdateRuns(live.summary, live.count);
  // The memory's summary is refreshed only while the memory is shown.
  if (mMemory && mShowMemory)
  {
    mMemorySummary.Update(*mMemory, memory.count);
    memory.summary = mMemorySummary.Data();
    memory.blocks = mMemorySummary.Blocks();
  }
  DrawGraph(g, live, memory);
}

void IGraphControl::UpdateRuns(const GraphPointSummary* points, size_t count)
{
  // A list cleared meanwhile (shorter, or other times where the scan left off) is scanned anew.
  if (count < mRunsScanned || (mRunsScanned > 0 && (points[0].tenths != mRunsScannedFirst ||
                                                    points[mRunsScanned - 1].tenths != mRunsScannedLast)))
  {
    // Comparing the first and last times seen also catches a clear that was followed by refilling
    // to the same length or longer.
    mRunStarts.clear();
    mRunsScanned = 0;
  }
  // Only entries appended since the last scan are checked, and index 0 starts a run without being
  // listed. An entry starts a new run when its time is more than half a day from the one before,
  // as DayDifference measures it, so the list stays in ascending order.
  for (size_t i = std::max<size_t>(mRunsScanned, 1); i < count; ++i)
    if (DayDifference(points[i].tenths, points[i - 1].tenths) > kTenthsPerDay / 2)
      mRunStarts.push_back(i);
  mRunsScanned = count;
  if (count > 0)
  {
    mRunsScannedFirst = points[0].tenths;
    mRunsScannedLast = points[count - 1].tenths;
  }
}

size_t IGraphControl::RunStart(size_t last) const
{
  // The run holding an entry starts at the last listed start at or before it, or at 0. With starts
  // {100, 250}, entry 180 lies in the run from 100 and entry 99 in the run from 0.
  const auto after = std::upper_bound(mRunStarts.begin(), mRunStarts.end(), last);
  return after == mRunStarts.begin() ? 0 : *(after - 1);
}

size_t IGraphControl::RunEnd(size_t last, size_t count) const
{
  const auto after = std::upper_bound(mRunStarts.begin(), mRunStarts.end(), last);
  // The run ends at the next listed start after the entry, or at the list's end: entry 180 runs to
  // 250 and entry 300 runs to count.
  return after == mRunStarts.end() ? count : *after;
}

void IGraphControl::DrawGraph(IGraphics& g, const Snapshot& live, const Snapshot& memory)
{
  const bool distribution = mDistributionMode != 0;
  // The frame, scale and zone bands are drawn before any early return, so they show even when the
  // history is too short for curves.
  g.DrawRect(mFrameColor, mPlot, &mBlend, 1.f);
  if (distribution)
    g.DrawRect(mFrameColor, mDistribution, &mBlend, 1.f);
  DrawScaleLabels(g, distribution);
  DrawZoneBands(g, distribution);

  Window w;
  w.live = &live;
  const double factor = mTimeScaleFactor;
  w.step = DecimationStep();
  // Time labels come every second below a factor of 0.3, and otherwise every 5 × factor seconds,
  // at least 5; a factor of 2 labels every 10 s.
  w.labelPeriod = factor < 0.3 ? 1 : std::max(static_cast<int>(std::min(5 * factor, 1e6)), 5);
  w.count = live.count;
  const size_t step = static_cast<size_t>(w.step);
  // A curve needs at least two decimated points.
  if (w.count < 2 * step)
    return;
  // A stopped view never ends beyond the list: a clear may have shortened it since.
  size_t end = mRunning ? w.count : std::min(static_cast<size_t>(std::max(mViewEnd, 0)), w.count);
  // The end is rounded down to a whole step, so the drawn entries sit on multiples of the step.
  end -= end % step;
  if (end < 2 * step)
    return;
  w.end = end;
  // The window covers 30 s per unit of the factor, rounded to tenths and kept between one tenth
  // and a day; visible counts ten entries per second of it.
  w.spanTenths = static_cast<int32_t>(std::clamp(std::floor(factor * 300 + 0.5), 1.0, double(kTenthsPerDay)));
  w.spanSeconds = w.spanTenths / 10.0;
  const size_t visible = 10 * static_cast<size_t>(std::trunc(w.spanSeconds));
  w.first = end > visible ? end - visible : 0;
  w.first -= w.first % step;
  // The view begins no earlier than the run it ends in: an earlier run's times do not follow on.
  w.runStart = RunStart(end - 1);
  w.runEnd = RunEnd(end - 1, w.count);
  if (w.first < w.runStart)
    w.first = w.runStart + (step - w.runStart % step) % step;
  // At least two steps must lie between the first entry and the end.
  if (w.first + 2 * step > end)
    return;
  // Every x position is measured back from this time.
  w.newestTenths = w.Tenths(end - 1);
  w.plotR = mPlot.R;
  w.plotW = mPlot.W();

  DrawTimeGrid(g, w);
  if (mShowTarget)
  {
    const float y = static_cast<float>(mPlot.B - mPlot.H() * mTargetPosition);
    // The target line is drawn only strictly inside the plot, never on its frame.
    if (y > mPlot.T && y < mPlot.B)
      g.DrawLine(mColors[kTargetColor], mPlot.L, y, mPlot.R, y, &mBlend, 2.f);
  }
  DrawMarks(g, w, memory);
  DrawBands(g, w);
  DrawCurves(g, w, memory);
  if (distribution)
    DrawDistribution(g, w);
  if (mShowIL)
    DrawILLine(g, w);
  // The read-out needs the pointer strictly inside the plot horizontally; its vertical place is
  // clamped in DrawReadout.
  if (mPointerActive && mPointerX > mPlot.L && mPointerX < mPlot.R && w.first < w.end)
    DrawReadout(g, w, memory);
  DrawOverview(g, w);
}

void IGraphControl::DrawScaleLabels(IGraphics& g, bool distribution)
{
  const int n = mLabelSize;
  // The pixel offset from the bottom is truncated, so lines fall on whole pixels; levels off the
  // range sit on the nearest edge, and NaN sits on the bottom.
  auto yIn = [this](const IRECT& r, double v) {
    const double f = Norm(v);
    return r.B - std::trunc(r.H() * (f == f ? std::clamp(f, 0.0, 1.0) : 0.0));
  };
  auto line = [&](double v, const IColor& plotColor, const IColor& stripColor, float thickness) {
    const float y = static_cast<float>(yIn(mPlot, v));
    g.DrawLine(plotColor, mPlot.L, y, mPlot.R, y, &mBlend, thickness);
    if (distribution)
    {
      const float ys = static_cast<float>(yIn(mDistribution, v));
      g.DrawLine(stripColor, mDistribution.L, ys, mDistribution.R, ys, &mBlend, thickness);
    }
  };
  auto label = [&](double v) {
    // Each label is n high, centred on its line and right-aligned in the scale strip.
    const float top = static_cast<float>(yIn(mPlot, v) - n / 2);
    g.DrawText(mScaleText, LevelText(v).c_str(), IRECT(mScaleStrip.L - 2, top, mScaleStrip.R - 2, top + n), &mBlend);
  };

  // Kind 0 is the linear dB scale with computed steps; other kinds take a fixed list of marks and
  // show those inside the range.
  if (mScaleKind == 0)
  {
    // Every whole dB from top to bottom is visited, and those divisible by the minor step get a
    // thin line.
    for (double v = mTop; v >= mBottom; v -= 1.0)
      if (static_cast<int64_t>(v) % static_cast<int64_t>(mMinorStep) == 0)
        line(v, mMinorLineColor, mMinorLineColor, 1.f);
    // Labelled lines skip the label step nearest each edge, so their labels do not crowd the edge
    // labels. With a label step of 12 and a range of 6 to -60, the labels fall at -12, -24, -36
    // and -48.
    for (double v = mTop - mLabelStep; v >= mBottom + mLabelStep; v -= 1.0)
      if (static_cast<int64_t>(v) % static_cast<int64_t>(mLabelStep) == 0)
      {
        line(v, mFrameColor, mMinorLineColor, 1.5f);
        label(v);
      }
    // The edges are always labelled, and 0 dB is drawn last, in the accent colour, when the range
    // spans it.
    for (double v : {mTop, mBottom})
    {
      line(v, mFrameColor, mFrameColor, 1.5f);
      label(v);
    }
    if (mBottom <= 0 && mTop >= 0)
    {
      line(0.0, mAccentColor, mAccentColor, 1.5f);
      label(0.0);
    }
  }
  else
  {
    for (double v : FixedScaleMarks(mScaleKind))
      if (v >= mBottom && v <= mTop)
      {
        line(v, mAccentColor, mMinorLineColor, 1.5f);
        label(v);
      }
  }
}

void IGraphControl::DrawZoneBands(IGraphics& g, bool distribution)
{
  const int colors[5] = {kZoneBelow4, kZone3To4, kZone2To3, kZone1To2, kZoneAbove1};
  // Band edges run bottom-up from 0 through the four zone positions, highest index first, to 1.
  // Each edge is clamped and a NaN edge is taken as 0, while min and max keep each rectangle the
  // right way up if the positions are out of order.
  double edges[6] = {0.0, mZonePositions[3], mZonePositions[2], mZonePositions[1], mZonePositions[0], 1.0};
  for (double& e : edges)
    e = e == e ? std::clamp(e, 0.0, 1.0) : 0.0;
  for (const IRECT* r : {&mPlot, distribution ? &mDistribution : nullptr})
    if (r)
      for (int k = 0; k < 5; ++k)
      {
        const float lower = static_cast<float>(r->B - r->H() * edges[k]);
        const float upper = static_cast<float>(r->B - r->H() * edges[k + 1]);
        // Each zone is filled in its own colour at alpha 32.
        g.FillRect(WithAlpha(mColors[colors[k]], 32), IRECT(r->L, std::min(upper, lower), r->R, std::max(upper, lower)),
                   &mBlend);
      }
}

// One label per period boundary: the boundary is found between two visited entries, so a long
// view need not visit every entry, and its place comes from the boundary's own time.
void IGraphControl::DrawTimeGrid(IGraphics& g, const Window& w)
{
  const int n = mTimeLabelSize;
  const int32_t period = w.labelPeriod;
  int32_t lastPeriod = -1;
  for (size_t i = w.first; i < w.end; i += static_cast<size_t>(w.step))
  {
    const int32_t tenths = w.Tenths(i);
    const int32_t second = tenths / 10;
    const int32_t index = second / period;
    const bool firstVisit = lastPeriod < 0;
    // The first visited entry is labelled only if it falls exactly on a period. After that, a
    // label is due wherever the period index changes between two visited entries, and it is placed
    // at that period's start. With a period of 5 s and visited seconds 14 then 16, the label reads
    // 15 s.
    const bool boundary = firstVisit ? second % period == 0 : index != lastPeriod;
    lastPeriod = index;
    if (!boundary)
      continue;
    const int32_t labelSecond = firstVisit ? second : index * period;
    const float x = w.XBefore(DayDifference(w.newestTenths, labelSecond * 10));
    // Boundaries at or left of the plot's left edge are skipped.
    if (!(x > mPlot.L))
      continue;
    g.FillRect(mFrameColor, IRECT(x, mPlot.T, x + 1, mPlot.B), &mBlend);
    // The time text needs room left of its line, so near the left edge only the line is drawn.
    if (x - 5 * n > mPlot.L)
    {
      char text[16];
      // The text is 2n wide, right-aligned, and sits above the plot, ending at the line.
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", labelSecond / 3600, labelSecond / 60 % 60, labelSecond % 60);
      g.DrawText(mScaleText, text, IRECT(x - 2 * n, mPlot.T - n, x, mPlot.T), &mBlend);
    }
  }
}

void IGraphControl::DrawCurves(IGraphics& g, const Window& w, const Snapshot& memory)
{
  // The memory curves are drawn first and thinner, under the live ones, and SL comes after ML so
  // it lies on top.
  const bool twins = mShowMemory && memory.list;
  if (mShowML)
  {
    if (twins)
      DrawLevelCurve(g, w, memory, &LoudnessHistoryPoint::mlLevel, false, 1.f);
    DrawLevelCurve(g, w, *w.live, &LoudnessHistoryPoint::mlLevel, true, 1.5f);
  }
  if (mShowSL)
  {
    if (twins)
      DrawLevelCurve(g, w, memory, &LoudnessHistoryPoint::slLevel, false, 2.f);
    DrawLevelCurve(g, w, *w.live, &LoudnessHistoryPoint::slLevel, true, 3.f);
  }
}

// Points at every step-th entry of the window (and the one before it, at the left edge); the
// memory's entries take the place of the live entries of the same index.
void IGraphControl::DrawLevelCurve(IGraphics& g, const Window& w, const Snapshot& list,
                                   double LoudnessHistoryPoint::*level, bool live, float thickness)
{
  std::vector<float> xs, ys;
  // The curve starts one entry before the window when that entry is in the same run, so it reaches
  // the left edge, where x is clamped. It stops at the first index the list lacks, so a shorter
  // memory list ends early.
  for (size_t i = w.first > w.runStart ? w.first - 1 : w.first; i < w.end && list.Has(i);
       i += static_cast<size_t>(w.step))
  {
    xs.push_back(std::max(w.X(i), mPlot.L));
    ys.push_back(LevelY(list.At(i).*level));
  }
  // Fewer than four points give no curve; four is the least DrawCurve needs for its first Bézier
  // segment.
  if (xs.size() < 4)
    return;
  // Two closing points drop to the plot's bottom at the last x and come back at the first x,
  // closing the area for a fill; strokes do not use them.
  xs.insert(xs.end(), {xs.back(), xs.front()});
  ys.insert(ys.end(), {mPlot.B, mPlot.B});
  if (!live)
    DrawCurve(g, mColors[kMemoryColor], xs, ys, true, false, thickness);
  else if (level == &LoudnessHistoryPoint::mlLevel)
    DrawCurve(g, kLiveMLColor, xs, ys, true, false, thickness);
  else
  {
    // Below the curve's lowest point the area is a plain rectangle: filled as one, it spares the
    // concave fill, which covers its whole extent twice, most of its pixels. The cut lies on a
    // pixel boundary, so the two meet without a seam.
    const size_t last = xs.size() - 3;
    // The cut is the lowest curve point on screen (the largest y), rounded down the screen to a
    // whole pixel. The closing points are then raised to it, so the concave fill covers only the
    // part above.
    const float cut = std::min(std::ceil(*std::max_element(ys.begin(), ys.end() - 2)), mPlot.B);
    if (cut < mPlot.B)
      g.FillRect(kSLFillColor, IRECT(xs.front(), cut, xs[last], mPlot.B), &mBlend);
    ys[last + 1] = ys[last + 2] = cut;
    DrawCurve(g, kSLFillColor, xs, ys, false, true, thickness);
    // The fill follows the smoothed path, and the stroke follows the straight one through every
    // point.
    DrawCurve(g, kSLStrokeColor, xs, ys, true, false, thickness);
  }
}

void IGraphControl::DrawCurve(IGraphics& g, const IColor& color, std::vector<float>& x, std::vector<float>& y,
                              bool stroke, bool smooth, float thickness)
{
  // Precondition: x and y are the same size and end with two closing points; c counts the curve
  // points.
  const int c = static_cast<int>(x.size()) - 2;  // the last two are the closing points
  g.PathClear();
  g.PathMoveTo(x[0], y[0]);
  int next = 1;
  // Fills and smooth strokes take the points in threes as Bézier control and end points, so the
  // path passes through every third point only, and a final line reaches the last curve point.
  // With c = 8, the segments use points 1–3 and 4–6, and a line goes to 7.
  if ((!stroke || smooth) && c >= 4)
    for (; next < c - 2; next += 3)
      g.PathBezierTo(x[next], y[next], x[next + 1], y[next + 1], x[next + 2], y[next + 2]);
  if (stroke && !smooth)
    for (int i = 1; i < c; ++i)
      g.PathLineTo(x[i], y[i]);
  else
    g.PathLineTo(x[c - 1], y[c - 1]);
  // A stroke stops at the last curve point; only a fill runs through the closing points.
  if (stroke)
  {
    g.PathStroke(IPattern(color), thickness, IStrokeOptions(), &mBlend);
    return;
  }
  g.PathLineTo(x[c], y[c]);
  g.PathLineTo(x[c + 1], y[c + 1]);
  g.PathFill(IPattern(color), IFillOptions(), &mBlend);
}

void IGraphControl::DrawDistribution(IGraphics& g, const Window& w)
{
  g.DrawRect(mFrameColor, mDistribution, &mBlend, 1.f);
  if (mBinCount < 1 || !(mSpan > 0.0))
    return;  // no bins to count into
  std::fill(mBins.begin(), mBins.end(), 0);
  int32_t highest = 0;
  auto count = [&](double v) {
    // Levels are rounded to the nearest bin after the offset is removed; with a span of 66 and 66
    // bins each bin is 1 dB. A level at the very top rounds to the bin count and is not counted,
    // and levels off the range are skipped.
    const double bin = std::floor(((v - mOffset - mBottom) / mSpan) * mBinCount + 0.5);
    if (bin >= 0 && bin <= mBinCount - 1)
      highest = std::max(highest, ++mBins[static_cast<size_t>(bin)]);
  };
  // Ratio windows are centred on the range's middle as a raw level, since count removes the offset
  // again.
  const double centre = mMiddle + mOffset;
  for (size_t i = w.first; i + 1 < w.end; i += static_cast<size_t>(w.step))
  {
    const LoudnessHistoryPoint& p = w.live->At(i);
    switch (mDistributionMode)
    {
      case 1: count(p.ilShown); break;
      case 2: count(p.slLevel); break;
      case 3: count(p.mlLevel); break;
      case 4:
        count(p.rangeLow);
        count(p.rangeHigh);
        break;
      case 5:
      case 6:
      {
        const double v = NotBelowZero(mDistributionMode == 5 ? p.plr : p.psr);
        count(centre - v / 2);
        count(centre + v / 2);
        break;
      }
      default: break;
    }
  }
  if (highest == 0)
    return;  // nothing counted: no curve rather than a division by zero
  const IRECT& a = mDistributionArea;
  std::vector<float> xs, ys;
  for (int k = 0; k < mBinCount; ++k)
  {
    // The fullest bin reaches the area's left edge, and an empty one stays at the right edge.
    xs.push_back(static_cast<float>(a.R - static_cast<double>(mBins[static_cast<size_t>(k)]) / highest * a.W()));
    // Bin k counts the levels nearest to k bins above the bottom of the range: it sits there.
    const double f = static_cast<double>(k) / mBinCount;
    ys.push_back(static_cast<float>(a.B - a.H() * std::clamp(f, 0.0, 1.0)));
  }
  // Closing points on the right edge, at the heights of the top and bottom bins, close the shape
  // against that side.
  xs.insert(xs.end(), {a.R, a.R});
  ys.insert(ys.end(), {ys.back(), ys.front()});
  DrawCurve(g, kDistributionFill, xs, ys, false, true, 2.f);
  DrawCurve(g, kDistributionStroke, xs, ys, true, true, 2.f);
}

void IGraphControl::DrawILLine(IGraphics& g, const Window& w)
{
  // While running, the line shows the window's newest IL; when stopped, it shows the entry before
  // the view end, kept inside the list.
  const size_t i = mRunning ? w.end - 1 : std::min(static_cast<size_t>(std::max(mViewEnd - 1, 0)), w.count - 1);
  const float y = LevelY(w.live->At(i).ilShown);  // the dialogue-gated IL under the dialogue gate
  if (y > mPlot.T && y < mPlot.B)
    g.DrawLine(mColors[kILColor], mPlot.L, y, mPlot.R, y, &mBlend, 2.f);
}

void IGraphControl::DrawReadout(IGraphics& g, const Window& w, const Snapshot& memory)
{
  // This is the pointer's distance from the plot's right edge in tenths of the window: 0 at the
  // right edge and the whole span at the left.
  const int32_t target = static_cast<int32_t>(std::trunc(w.spanSeconds * 10 * (mPlot.R - mPointerX) / mPlot.W()));
  size_t found = w.end;
  // The first visited entry, oldest first, whose Before(i) falls under the target is found, and
  // the entry just before it is shown. Index 0 has no entry before it, and when nothing is found
  // no read-out is drawn.
  for (size_t i = w.first; i < w.end; i += static_cast<size_t>(w.step))
    if (w.Before(i) < target)
    {
      found = i;
      break;
    }
  if (found == w.end || found == 0)
    return;
  const size_t index = found - 1;
  const LoudnessHistoryPoint& p = w.live->At(index);
  const LoudnessHistoryPoint* twin = memory.Has(index) ? &memory.At(index) : nullptr;

  g.FillRect(
    mAccentColor,
    IRECT(std::clamp(mPointerX, mPlot.L, mPlot.R), mPlot.T, std::clamp(mPointerX, mPlot.L, mPlot.R) + 1, mPlot.B),
    &mBlend);
  const float m = static_cast<float>(mReadoutSize);
  // The box is 8.5 by 9 read-out sizes, 110.5 by 117 px for a size of 13. It is kept inside the
  // plot, and the left and bottom edges win when the plot is smaller.
  const float bw = 8.5f * m, bh = 9.f * m;
  float left = mPointerX - bw / 2;
  if (left + bw > mPlot.R)
    left = mPlot.R - bw;
  if (left < mPlot.L)
    left = mPlot.L;
  float top = mPointerY - bh;
  if (top < mPlot.T)
    top = mPlot.T;
  if (top + bh > mPlot.B)
    top = mPlot.B - bh;
  const IRECT box(left, top, left + bw, top + bh);
  g.FillRoundRect(kReadoutBackground, box, 4.f, &mBlend);
  g.DrawRoundRect(mAccentColor, box, 4.f, &mBlend, 2.f);

  // A "D" after IL and LRA marks GateMode::Dial.
  const char* gate = p.gateMode == static_cast<uint32_t>(GateMode::Dial) ? "D" : "";
  // There are eight lines at most: time, IL, SL, ML, LRA, PLR, PSR and one peak line.
  char lines[8][64];
  int n = 0;
  auto value = [&](const char* name, const char* suffix, double live, double stored) {
    // With a memory entry at the same index, each value reads live/stored.
    if (twin)
      std::snprintf(lines[n++], sizeof lines[0], "%s%s: %.01lf/%.01lf", name, suffix, live, stored);
    else
      std::snprintf(lines[n++], sizeof lines[0], "%s%s: %.01lf", name, suffix, live);
  };
  std::snprintf(lines[n++], sizeof lines[0], "Time: %02d:%02d:%02d.%01d", static_cast<int>(p.timerHours),
                static_cast<int>(p.timerMinutes), static_cast<int>(p.timerSeconds), static_cast<int>(p.timerTenths));
  // IL, SL and ML are shown with the offset removed; LRA, PLR, PSR and the peaks are shown as
  // stored.
  value("IL", gate, p.ilShown - mOffset, twin ? twin->ilShown - mOffset : 0.0);
  value("SL", "", p.slLevel - mOffset, twin ? twin->slLevel - mOffset : 0.0);
  value("ML", "", p.mlLevel - mOffset, twin ? twin->mlLevel - mOffset : 0.0);
  if (p.rangeShown > levels::kSilenceLevel)  // at or below silence, the LRA was not measured
    value("LRA", gate, p.rangeShown, twin ? twin->rangeShown : 0.0);
  else
    std::snprintf(lines[n++], sizeof lines[0], twin ? "LRA:%s -/-" : "LRA%s: -", gate);
  value("PLR", "", NotBelowZero(p.plr), twin ? NotBelowZero(twin->plr) : 0.0);
  value("PSR", "", NotBelowZero(p.psr), twin ? NotBelowZero(twin->psr) : 0.0);
  // Peak mode 1 shows the true peak, mode 0 the sample peak, and any other mode no peak line.
  if (p.peakMode == 1)
    value("TP", "", p.truePeakPeriodMax, twin ? twin->truePeakPeriodMax : 0.0);
  else if (p.peakMode == 0)
    value("PK", "", p.samplePeakPeriodMax, twin ? twin->samplePeakPeriodMax : 0.0);
  const float textLeft = left + std::trunc(m / 2);
  for (int k = 0; k < n; ++k)
  {
    // Rows start half a row down and are m high, so eight rows end half a row inside the box,
    // which is nine rows high.
    const float y = top + (k + 0.5f) * m;
    g.DrawText(mReadoutText, lines[k], IRECT(textLeft, y, textLeft + bw, y + m), &mBlend);
  }
}
