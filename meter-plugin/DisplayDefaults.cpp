/*
 * Fills in the meter's default settings and colour palettes. InitDisplayDefaults sets targets,
 * windows, filter corners, modes, alerts, graph switches and level scales, then calls the three
 * palette setters. Each setter turns the hex texts below into colours and packed words under the
 * plug-in mutex. ColorFromHex and ColorFromHexAlpha read such texts through ReadHex, and
 * LoudnessUnitText builds the unit label for a unit mode and reference offset.
 */
#include "meter-plugin/DisplayLabels.h"
#include "meter-plugin/Vantorelix.h"

#include <cctype>

using iplug::igraphics::IColor;

namespace {

// One palette per meter colour set, in the order of the set's colours; SetMeterColors converts
// each text.
constexpr const char* kMeterColorTextsA[kMeterColorCount] = {"#FF382D", "#FF382D", "#B6C0C5",
                                                             "#5F85A7", "#386B95", "#205079"};
constexpr const char* kMeterColorTextsB[kMeterColorCount] = {"#FF382D", "#FF382D", "#919898",
                                                             "#808689", "#505358", "#2B2C30"};
constexpr const char* kReadoutBaseText = "#232323";
// One group's colours; SetDefaultReadoutColors writes the same texts into every group of the
// readout palette.
constexpr const char* kReadoutGroupTexts[kReadoutGroupSize] = {"#434343", "#A7A8AC", "#1E1E1E", "#D7D7D7"};

// Default levels of the alerts, in AlertIndex order; peak max follows "Max Peak Target Level".
constexpr double kAlertLevels[kAlertCount] = {-19.0, -17.0, -19.0, -17.0, -21.0, -15.0, -24.0, -12.0,
                                              -1.0,  0.0,   15.0,  15.0,  15.0,  15.0,  15.0};

// The hexadecimal digits at the start of text; only the low 24 bits matter to a colour.
uint32_t ReadHex(const char* text)
{
  // Reading stops at the first non-hex character, so a text with no digits gives 0.
  uint32_t value = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text)
  {
    // tolower lets both cases map to the same value, so 'F' and 'f' both give 15.
    const int c = std::tolower(static_cast<unsigned char>(*text));
    // Each digit shifts four bits in, and the mask drops anything past 24 bits, so a text with
    // seven digits keeps only its last six: "1234567" gives 0x234567.
    value = ((value << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFFFFu;
  }
  return value;
}

// The colours and their packed words.
void SetMeterColors(MeterColorSet& set, const char* const (&texts)[kMeterColorCount])
{
  for (int i = 0; i < kMeterColorCount; ++i)
  {
    // Converting and packing in the same step keeps colors and packed in step; the packed words
    // are what PushMeterColours sends as parameters.
    set.colors[i] = Vantorelix::ColorFromHex(texts[i]);
    set.packed[i] = Vantorelix::PackColor(set.colors[i]);
  }
}

}  // namespace

void LoudnessUnitText(int unitMode, double refOffset, WDL_String& out)
{
  // A negative unit mode, or one past the label list, falls back to the first label.
  const char* unit = unitMode >= 0 && unitMode < static_cast<int>(kUnitLabels.size()) ? kUnitLabels[unitMode]
                                                                                      : kUnitLabels[0];
  // Any nonzero offset, of either sign, picks the second suffix; only exactly 0.0 picks the first.
  out.SetFormatted(64, "%s%s", unit, kOffsetSuffixes[refOffset == 0.0 ? 0 : 1]);
}

IColor Vantorelix::ColorFromHex(const char* text)
{
  // A null text, or one without a leading '#', gives opaque black (alpha 255, colour 0) instead of
  // being parsed.
  if (!text || text[0] != '#')
    return IColor(255, 0, 0, 0);
  return ColorFromWord(ReadHex(text + 1), 255);
}

IColor Vantorelix::ColorFromHexAlpha(const char* text, int alpha)
{
  // Unlike ColorFromHex, this skips the first character whatever it is, and only a null or empty
  // text gives colour 0; the caller's alpha is used as given.
  return ColorFromWord(text && *text ? ReadHex(text + 1) : 0, alpha);
}

void Vantorelix::SetDefaultMeterColorsA()
{
  // The lock keeps a settings copy taken on another thread from seeing a palette that is only half
  // written.
  WDL_MutexLock lock(mMutex);
  SetMeterColors(mSettings.meterColorsA, kMeterColorTextsA);
}

void Vantorelix::SetDefaultMeterColorsB()
{
  WDL_MutexLock lock(mMutex);
  SetMeterColors(mSettings.meterColorsB, kMeterColorTextsB);
}

void Vantorelix::SetDefaultReadoutColors()
{
  WDL_MutexLock lock(mMutex);
  ReadoutColorSet& palette = mSettings.readoutColors;
  // The base and every group entry go through ColorFromHex and then PackColor, so only packed
  // words are stored.
  palette.base = PackColor(ColorFromHex(kReadoutBaseText));
  for (auto& group : palette.groups)
    for (int k = 0; k < kReadoutGroupSize; ++k)
      group[k] = PackColor(ColorFromHex(kReadoutGroupTexts[k]));
}

void Vantorelix::InitDisplayDefaults()
{
  // These fields are written without the mutex; only the palette setters called below take it.
  MeterSettings& s = mSettings;
  s.loudnessTarget = -18.0;
  s.maxPeakTarget = -1.0;
  s.slWindowMs = 3000.0;
  s.mlWindowMs = 600.0;
  s.lowCutFreq = 300.0;
  s.highCutFreq = 16000.0;
  s.lowCutSlope = s.highCutSlope = 0;
  s.channelConfig = 0;
  s.channelRouting = 1;
  s.rangeMode = 2;
  s.peakMode = 0;
  s.timerMode = 0;
  s.measurementMode = 0;

  for (int i = 0; i < kAlertCount; ++i)
  {
    AlertState& alert = s.alerts[i];
    alert = AlertState{};
    // Six alerts are maxima (kind true); every other alert is a minimum.
    alert.kind = i == kAlertIlMax || i == kAlertIlDialMax || i == kAlertSlMax || i == kAlertMlMax || i == kAlertTpMax ||
                 i == kAlertPeakMax;
    // Only the true-peak and peak maxima start in Auto mode.
    alert.mode = i == kAlertTpMax || i == kAlertPeakMax ? AlertMode::Auto : AlertMode::Off;
    // Peak max takes the maxPeakTarget assigned above, so that assignment must come first; its own
    // table entry is not read.
    alert.level = i == kAlertPeakMax ? s.maxPeakTarget : kAlertLevels[i];
  }

  s.exportDecimalFormat = s.exportCsvSeparator = s.autoExportLogCSV = 0;
  s.csvExport.fill(1);
  s.graph.fill(0);
  // The graph array is indexed from kGraphTimescale, so each switch's slot is its id minus
  // kGraphTimescale, and the timescale sits in slot 0.
  s.graph[kGraphTimescale - kGraphTimescale] = 2;  // 30 s
  for (int idx : {kGraphScroll, kGraphIL, kGraphSL, kGraphML, kGraphStore})
    s.graph[idx - kGraphTimescale] = 1;
  s.graph[kDistributionDisplayMode - kGraphTimescale] = 2;  // SL

  SetDefaultMeterColorsA();
  s.lmLevels = {0.0, -9.0, -18.0, -24.0, -30.0, -36.0};
  SetDefaultMeterColorsB();
  s.peakLevels = {6.0, 0.0, -6.0, -18.0, -30.0, -60.0};
  SetDefaultReadoutColors();
}
