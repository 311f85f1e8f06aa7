#include "reports/ReportFiles.h"

#include "framework/RegularFile.h"
#include "framework/WDLMutex.h"
#include "meter-engine/LevelScales.h"
#include "meter-plugin/DisplayLabels.h"
#include "meter-plugin/Vantorelix.h"

#include <algorithm>
#include <cstdarg>
#include <charconv>

HistoryReader::HistoryReader(Vantorelix& plug) : mPlug(plug), mHistory(plug.History())
{
  WDL_MutexLock lock(plug.PluginMutex());
  // A take held for its export is read as it ended, whatever has started since.
  mHeld = mHistory.Held();
  mSettings = mHeld ? plug.HeldTakeSettings() : plug.Settings();
  // A clear left pending by a use that has ended empties the list first; one that another use still
  // holds back leaves the points it takes in front, which are passed over.
  mHistory.FinishPendingClear();
  mFirst = mHeld ? 0 : mHistory.FirstLive();
  mInitialSize = mHeld ? mHistory.HeldSize() : mHistory.Size() - mFirst;
  mHistory.MarkInUse();
}

HistoryReader::~HistoryReader()
{
  WDL_MutexLock lock(mPlug.PluginMutex());
  mHistory.EndUse();
}

size_t HistoryReader::CurrentSize() const
{
  WDL_MutexLock lock(mPlug.PluginMutex());
  // After a reset the points appended belong to the next measurement.
  return mHeld || mHistory.clearPending ? mInitialSize : mHistory.Size() - mFirst;
}

DecimalText::DecimalText(double value, int precision, bool decimalComma)
{
  const auto result = std::to_chars(mText, mText + sizeof(mText) - 1, value, std::chars_format::fixed, precision);
  mLength = result.ec == std::errc() ? static_cast<size_t>(result.ptr - mText) : 0;
  mText[mLength] = 0;
  if (decimalComma)
    std::replace(mText, mText + mLength, '.', ',');
}

GatedFigures::GatedFigures(const LoudnessHistoryPoint& p)
{
  const bool dial = p.gateMode == kDialGate;
  dialogueLoudness = dial ? p.ilShown : levels::kSilenceLevel;
  programmeLoudness = p.integratedLoudness;
  dialogueRange = dial ? p.rangeShown : 0.0;
  // A point of another mode keeps its range where it is shown, and the histogram's low level
  // beside it.
  programmeRange = dial ? p.mainRange : p.rangeShown;
}

void ReportFile::Printf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  if (std::vfprintf(mFile, format, args) < 0)
    mFailed = true;
  va_end(args);
}

bool WriteReport(const char* path, bool fresh, const std::function<void(ReportFile&)>& write)
{
  const iplug::LinkAtPath link = fresh ? iplug::LinkAtPath::kKeep : iplug::LinkAtPath::kFollow;
  return iplug::WriteWholeFile(path, link, [&write](FILE* file) {
    ReportFile report(file);
    write(report);
    return report.Written();
  });
}

bool BeginReport(ReportFile& file, size_t points)
{
  if (points == 0)
  {
    file.Write("No Data\r\n");
    return false;
  }
  return true;
}

const char* LoudnessUnitPrefix(int unitMode)
{
  return unitMode >= 0 && unitMode < static_cast<int>(kUnitLabels.size()) ? kUnitLabels[unitMode] : kUnitLabels[0];
}

const char* LoudnessUnitSuffix(double refOffset)
{
  return refOffset == 0.0 ? kOffsetSuffixes[0] : kOffsetSuffixes[1];
}
