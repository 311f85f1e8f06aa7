#pragma once
// What the exports share: reading the history in place while the audio thread appends, and the
// text output with locale-independent numbers.

#include "meter-engine/LoudnessEngine.h"
#include "meter-engine/MeasurementRecords.h"
#include "meter-plugin/MeterSettings.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class Vantorelix;

// The plug-in's history, read on the main thread without holding the plug-in mutex: the audio
// thread, which takes it for every block, waits only while the settings and the size are read.
// Marked in use, the list keeps its points through a reset (the clear is carried out when the
// last use is done), and its storage never moves, so the points below a size read under the mutex
// stay as they are while the audio thread appends behind them.
class HistoryReader
{
public:
  explicit HistoryReader(Vantorelix& plug);
  ~HistoryReader();
  HistoryReader(const HistoryReader&) = delete;
  HistoryReader& operator=(const HistoryReader&) = delete;

  // The settings as they stood when reading began.
  const MeterSettings& Settings() const { return mSettings; }
  // The number of points when reading began, and as it stands now (of the same measurement: a
  // reset meanwhile ends it).
  size_t InitialSize() const { return mInitialSize; }
  size_t CurrentSize() const;
  // Point i, below one of those sizes.
  const LoudnessHistoryPoint& At(size_t i) const { return mHistory.At(mFirst + i); }

private:
  Vantorelix& mPlug;
  LoudnessHistory& mHistory;
  MeterSettings mSettings;
  size_t mFirst = 0;  // the first point of the measurement read
  size_t mInitialSize = 0;
  bool mHeld = false;
};

// "%.*f" of a value as the "C" locale prints it, with a decimal comma when asked.
class DecimalText
{
public:
  DecimalText(double value, int precision, bool decimalComma);
  const char* Get() const { return mText; }
  std::string_view View() const { return {mText, mLength}; }

private:
  char mText[400];  // the longest double in fixed notation with one decimal fits
  size_t mLength = 0;
};

// A report's text on its way into the file WriteReport stages, noting whether every write went
// through.
class ReportFile
{
public:
  explicit ReportFile(FILE* file) : mFile(file) {}
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Whether all that was written went into the file.
  bool Written() const { return !mFailed; }
  void Write(std::string_view text)
  {
    if (std::fwrite(text.data(), 1, text.size(), mFile) != text.size())
      mFailed = true;
  }
  // Texts and integers only: numbers with a decimal point go through DecimalText.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
  FILE* mFile;
  bool mFailed = false;
};

// Writes a report whole or not at all (iplug::WriteWholeFile): write fills a file made beside the
// one path names, which takes that one's place only once it is complete. So no cut-off report is
// left looking complete, and a failed export leaves what lay at the path as it was. A path the
// user chose is written through its symbolic links, and exports to it at once never make each
// other fail: the last to finish stays. fresh is for a name the plug-in makes up in its data folder
// for one export, which the report takes only while it is free: whatever lies at the name (an
// earlier export, a link) is kept as it was, and the report fails with errno EEXIST. Whether the
// report was written.
bool WriteReport(const char* path, bool fresh, const std::function<void(ReportFile&)>& write);

// Given the number of history points, answers whether the report body is to follow: an empty
// history gets "No Data".
bool BeginReport(ReportFile& file, size_t points);

// A gated figure under the gating mode the report is written for. Below Dial the programme's
// goes out under its plain name; in Dial mode the dialogue's goes out under the Dial name, then the
// programme's under the plain name; any other mode measures neither.
template <class Value, class Out>
void GatedPair(int gateMode, const char* dialName, const char* name, Value dialogue, Value programme, Out&& out)
{
  if (gateMode == kDialGate)
    out(dialName, dialogue);
  if (gateMode <= kDialGate)
    out(name, programme);
}

// The gated figures a history point holds. A point measured in "Dial" keeps the dialogue's
// integrated loudness and range beside the programme's; one measured in another mode holds the
// programme's alone, and reads as having found no dialogue. A report shows every point under the
// mode set when it is written, and the mode can have changed during the measurement, so that
// each figure is taken by what it is, not by where the point's mode put it.
struct GatedFigures
{
  explicit GatedFigures(const LoudnessHistoryPoint& p);
  double dialogueLoudness, programmeLoudness;
  double dialogueRange, programmeRange;
};

// The build this release names, in its log and in its About text alike.
constexpr char kBuildDate[] = "May 29 2025";
constexpr char kBuildTime[] = "07:22:25";

// The loudness unit: "dB", "LU" or "LK" by "LM Unit Mode", and the range unit without "FS".
const char* LoudnessUnitPrefix(int unitMode);
const char* LoudnessUnitSuffix(double refOffset);
