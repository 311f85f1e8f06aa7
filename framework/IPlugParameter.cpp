/*
 * Implements IParam, a plug-in parameter that keeps its range, step, flags, texts and shape. Each
 * Define call sets these fields, rounds and clamps the default, and sets the value to it. Values
 * pass between plain and normalised form through the shape object, and Constrain rounds to the
 * step and clamps in both directions. Display goes to the display function first, then to an exact
 * display text, then to a number at the step's precision. Typed text goes back through the display
 * texts first, then through a parser that reads a leading decimal number with "k" as a thousands
 * point. The shapes read the parameter's min and max on every call, and the exponential shape
 * caches logarithms in Prepare, so Prepare must run after the range is set.
 */
#include "framework/IPlugParameter.h"

#include "framework/IPlugNumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace iplug {

namespace {

constexpr double kExpShapeFloor = 1e-8;  // lower end of an exponential range that reaches 0 or below
// The most characters a formatted display text or display-text copy may take.
constexpr int kDisplayLength = 32;
// The size bound given to each AppendFormatted piece of the JSON output.
constexpr int kJsonPieceLength = 8192;

template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
  // Copies at most N - 1 characters and always terminates the field, so a long text is cut off and
  // a null text gives an empty field.
  const size_t n = text ? strnlen(text, N - 1) : 0;
  std::memcpy(field, text ? text : "", n);
  field[n] = 0;
}

bool IsWhole(double x)
{
  // The tolerance scales with the value (1e-9 absolute up to 1, relative above), so a step like
  // 0.1 * 10 that lands just off 1.0 still counts as whole.
  return std::abs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::abs(x));
}

// Decimals needed to show a value on the step grid: up to 5, or 6 for finer steps.
int PrecisionForStep(double step)
{
  // Scales the step by 10 until it is whole: for a step of 0.25 the checks are 0.25, 2.5 and 25,
  // giving 2 decimals, and a step of 1e-7 never becomes whole within 5 tries and gets 6.
  for (int decimals = 0; decimals <= 5; ++decimals, step *= 10.0)
  {
    if (IsWhole(step))
      return decimals;
  }
  return 6;
}

double Clamp01(double x)
{
  // NaN maps to 0 so a shape that returns NaN still gives a usable normalised value.
  return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
}

}  // namespace

// ---- shapes

double IParam::ShapeLinear::ToValue(double normalised, const IParam& param) const
{
  // For example, normalised 0.25 over -12..12 gives -12 + 0.25 * 24 = -6.
  return param.m_min + normalised * (param.m_max - param.m_min);
}

double IParam::ShapeLinear::ToNormalised(double value, const IParam& param) const
{
  const double range = param.m_max - param.m_min;
  // An empty range would divide by zero, so it maps every value to 0.
  return range != 0.0 ? (value - param.m_min) / range : 0.0;
}

ParamDisplayCurve IParam::ShapePowCurve::DisplayCurve() const
{
  // An exponent of 3 suggests CubeRoot, 2 SquareRoot, 0.5 Squared, 0.33 Cubed and 1 Linear.
  if (m_exponent > 2.5)
    return ParamDisplayCurve::CubeRoot;
  if (m_exponent > 1.5)
    return ParamDisplayCurve::SquareRoot;
  if (m_exponent < 0.4)
    return ParamDisplayCurve::Cubed;
  if (m_exponent < 2.0 / 3.0)
    return ParamDisplayCurve::Squared;
  return ParamDisplayCurve::Linear;
}

double IParam::ShapePowCurve::ToValue(double normalised, const IParam& param) const
{
  // Negative inputs are raised to 0 first, since pow of a negative base with a fractional exponent
  // gives NaN.
  return param.m_min + (param.m_max - param.m_min) * std::pow(std::max(normalised, 0.0), m_exponent);
}

double IParam::ShapePowCurve::ToNormalised(double value, const IParam& param) const
{
  const double range = param.m_max - param.m_min;
  if (range == 0.0)
    return 0.0;
  // Inverts ToValue: over 0..100 with exponent 2, the value 25 gives pow(0.25, 0.5) = 0.5.
  return std::pow(std::max((value - param.m_min) / range, 0.0), 1.0 / m_exponent);
}

void IParam::ShapeExp::Prepare(const IParam& param)
{
  // A minimum at or below zero has no logarithm, so the curve starts at the floor instead.
  const double lo = param.m_min > 0.0 ? param.m_min : kExpShapeFloor;
  m_add = std::log(lo);
  // For 20..20000 Hz, m_add is ln 20 and m_mul is ln 1000 (about 6.91), so normalised 0.5 maps to
  // about 632 Hz. A maximum at or below zero makes m_mul NaN or infinite.
  m_mul = std::log(param.m_max / lo);
}

double IParam::ShapeExp::ToValue(double normalised, const IParam& param) const
{
  // A range that ends at or below its lower end has no exponential curve: stay at the minimum.
  if (!std::isfinite(m_mul))
    return param.m_min;
  return std::exp(normalised * m_mul + m_add);
}

double IParam::ShapeExp::ToNormalised(double value, const IParam&) const
{
  // Zero, negative and NaN values have no logarithm, and an empty or degenerate curve cannot be
  // inverted, so all of them map to 0.
  if (!(value > 0.0) || !std::isfinite(m_mul) || m_mul == 0.0)
    return 0.0;
  return (std::log(value) - m_add) / m_mul;
}

// ---- construction and definitions

IParam::IParam() : m_shape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::DefineDouble(const char* name, double defaultValue, double min, double max, double step, const char* label,
                          int flags, const char* group, const Shape& shape, ParamUnit unit, DisplayFunc displayFunc)
{
  // Only the first definition sets the kind, so DefineBool, DefineInt and DefineEnum set it before
  // calling here and it stays.
  if (m_kind == ParamKind::None)
    m_kind = ParamKind::Double;
  CopyField(m_name, name);
  CopyField(m_label, label);
  CopyField(m_group, group);
  m_min = min;
  m_step = step;
  // The range always spans at least one step: min 0, max 0 and step 1 become 0..1.
  m_max = min + step > max ? min + step : max;
  m_unit = unit;
  m_flags = flags;
  // A default outside the range or off the step grid would put the value there on every reset.
  m_default = Constrain(defaultValue);
  m_displayFunc = std::move(displayFunc);
  // Set also moves the old value into the previous value.
  Set(m_default);
  m_precision = PrecisionForStep(step);
  m_shape = shape.Clone();
  // This runs last because Prepare reads the final m_min and m_max.
  m_shape->Prepare(*this);
}

void IParam::DefineBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                        const char* offText, const char* onText)
{
  if (m_kind == ParamKind::None)
    m_kind = ParamKind::Bool;
  // The texts for values 0 and 1 are added after DefineDouble, which does not remove entries
  // already in the list.
  DefineDouble(name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group);
  AddDisplayText(0.0, offText);
  AddDisplayText(1.0, onText);
}

void IParam::DefineInt(const char* name, int defaultValue, int min, int max, const char* label, int flags,
                       const char* group)
{
  if (m_kind == ParamKind::None)
    m_kind = ParamKind::Int;
  DefineDouble(name, defaultValue, min, max, 1.0, label, flags | kFlagStepped, group);
}

void IParam::DefineEnum(const char* name, int defaultIndex, int count, const char* label, int flags, const char* group,
                        std::initializer_list<const char*> texts)
{
  if (m_kind == ParamKind::None)
    m_kind = ParamKind::Enum;
  // The range is 0..count-1 with step 1, so each index is one step.
  DefineDouble(name, defaultIndex, 0.0, count - 1.0, 1.0, label, flags | kFlagStepped, group);
  int value = 0;
  for (const char* text : texts)
  {
    // Texts beyond count are ignored. With fewer texts than count, the later values have no text
    // and show as numbers.
    if (value >= count)
      break;
    AddDisplayText(value++, text);
  }
}

void IParam::DefineEnumFromList(const char* name, int defaultIndex, std::initializer_list<const char*> texts, int flags,
                                const char* group)
{
  // The count comes from the list, so every text gets a value.
  DefineEnum(name, defaultIndex, static_cast<int>(texts.size()), "", flags, group, texts);
}

void IParam::DefineFrequency(const char* name, double defaultValue, double min, double max, double step, int flags,
                             const char* group)
{
  // The only definition here with the exponential shape. A minimum at or below zero starts the
  // curve at kExpShapeFloor.
  DefineDouble(name, defaultValue, min, max, step, "Hz", flags, group, ShapeExp(), ParamUnit::Frequency);
}

void IParam::DefineSeconds(const char* name, double defaultValue, double min, double max, double step, int flags,
                           const char* group)
{
  DefineDouble(name, defaultValue, min, max, step, "Seconds", flags, group, ShapeLinear(), ParamUnit::Seconds);
}

void IParam::DefineMilliseconds(const char* name, double defaultValue, double min, double max, int flags,
                                const char* group)
{
  DefineDouble(name, defaultValue, min, max, 1.0, "ms", flags, group, ShapeLinear(), ParamUnit::Milliseconds);
}

void IParam::DefineGain(const char* name, double defaultValue, double min, double max, double step, int flags,
                        const char* group)
{
  DefineDouble(name, defaultValue, min, max, step, "dB", flags, group, ShapeLinear(), ParamUnit::DB);
}

void IParam::DefinePercentage(const char* name, double defaultValue, double min, double max, int flags,
                              const char* group)
{
  DefineDouble(name, defaultValue, min, max, 1.0, "%", flags, group, ShapeLinear(), ParamUnit::Percentage);
}

void IParam::DefineDegrees(const char* name, double defaultValue, double min, double max, int flags, const char* group)
{
  DefineDouble(name, defaultValue, min, max, 1.0, "degrees", flags, group, ShapeLinear(), ParamUnit::Degrees);
}

void IParam::DefinePitch(const char* name, int defaultIndex, int lowestNote, int highestNote, int flags,
                         const char* group, bool middleCisC4)
{
  static const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
  // A step index and the note it names differ by lowestNote.
  DefineEnum(name, defaultIndex, highestNote - lowestNote + 1, "", flags, group);
  WDL_String text;
  // The loop starts at note 0 with a matching index offset, so notes below 0 get no text. For
  // lowestNote -2, note 0 is index 2.
  for (int note = std::max(lowestNote, 0), index = note - lowestNote; note <= highestNote; ++note, ++index)
  {
    // For note 60, this gives "C " and octave 60 / 12 - 1 = 4 with middleCisC4, or 3 without.
    text.SetFormatted(kDisplayLength, "%s%i", kNoteNames[note % 12], note / 12 - (middleCisC4 ? 1 : 2));
    AddDisplayText(index, text.Get());
  }
}

void IParam::DefineFromParam(const IParam& source, const char* searchText, const char* replaceText,
                             const char* newGroup)
{
  // The name, group, label, shape and text count are copied before DefineDouble, which overwrites
  // this parameter's own fields.
  std::string name = source.m_name;
  if (searchText && *searchText)
  {
    const size_t at = name.find(searchText);
    if (at != std::string::npos)
      name.replace(at, strlen(searchText), replaceText ? replaceText : "");
  }
  const std::string group = newGroup && *newGroup ? newGroup : source.m_group;
  const std::string label = source.m_label;
  const auto shape = source.m_shape->Clone();
  const int textCount = source.DisplayTextCount();

  if (m_kind == ParamKind::None)
    m_kind = source.m_kind;
  // The source's default goes through Constrain again, with the same range and step.
  DefineDouble(name.c_str(), source.m_default, source.m_min, source.m_max, source.m_step, label.c_str(), source.m_flags,
               group.c_str(), *shape, source.m_unit, source.m_displayFunc);
  for (int i = 0; i < textCount; ++i)
  {
    double value = 0.0;
    const char* text = source.DisplayTextAt(i, &value);
    AddDisplayText(value, text);
  }
}

// ---- values

double IParam::Constrain(double value) const
{
  // Rounds before clamping, so with step 0.5 the value 1.3 becomes round(2.6) * 0.5 = 1.5.
  if (IsStepped() && m_step > 0.0)
    value = std::round(value / m_step) * m_step;
  // NaN survives rounding and would pass through clamp, so it is mapped to the minimum here.
  if (std::isnan(value))
    return m_min;
  return std::clamp(value, m_min, m_max);
}

void IParam::Set(double value)
{
  // The previous and current values are stored separately, so a reader on another thread may see
  // the new previous value beside the old current one.
  m_previousValue.exchange(m_value.load());
  m_value.exchange(Constrain(value));
}

void IParam::SetNormalised(double normalised)
{
  Set(FromNormalised(normalised));
}

double IParam::ToNormalised(double value) const
{
  // Constrain first puts the value on the step grid and in range, and Clamp01 catches a shape
  // result outside 0..1 or NaN.
  return Clamp01(m_shape->ToNormalised(Constrain(value), *this));
}

double IParam::FromNormalised(double normalised) const
{
  // The shape's result is constrained, so a stepped parameter snaps to the nearest step.
  return Constrain(m_shape->ToValue(normalised, *this));
}

// ---- display and text input

void IParam::FormatDisplay(double value, bool normalised, WDL_String& out, bool useDisplayTexts) const
{
  if (normalised)
    value = FromNormalised(value);
  // A display function takes precedence over display texts and all other formatting.
  if (m_displayFunc)
  {
    m_displayFunc(value, out);
    return;
  }
  if (useDisplayTexts)
  {
    // The lookup uses the value before negation, matching how texts are attached.
    const DisplayText* entry = FindDisplayText(value);
    if (entry && entry->text[0])
    {
      out.Set(entry->text, kDisplayLength);
      return;
    }
  }
  // The sign is flipped only for display; ValueFromText flips it back.
  if (m_flags & kFlagNegateDisplay)
    value = -value;
  if (value == 0.0)
    value = 0.0;  // no minus sign on a negative zero

  if (m_precision == 0)
  {
    // Values beyond the int range show as its end instead of an undefined conversion.
    const double rounded = std::round(value);
    // The value is clamped to the int range first, because converting an out-of-range double to
    // int is undefined.
    const int whole = std::isnan(rounded)
                        ? 0
                        : static_cast<int>(std::clamp(rounded, double{std::numeric_limits<int>::min()},
                                                      double{std::numeric_limits<int>::max()}));
    out.SetFormatted(kDisplayLength, "%d", whole);
  }
  else
  {
    // A sign is requested only for nonzero values, so zero shows without "+".
    out.Set(FixedText(value, m_precision, (m_flags & kFlagSignDisplay) && value != 0.0).Get(), kDisplayLength);
  }
}

void IParam::FormatDisplayWithLabel(WDL_String& out, bool useDisplayTexts) const
{
  FormatDisplay(Value(), false, out, useDisplayTexts);
  if (m_label[0])
  {
    // The label follows the formatted value after one space.
    out.Append(" ");
    out.Append(m_label);
  }
}

namespace {
// Whether a decimal number (digits with an optional point and exponent) that lies beyond the
// double range is too large rather than too small. Such a number is above 1e308 or below 1e-323,
// so the sign of the decimal order of its first significant digit tells which.
bool AboveDoubleRange(std::string_view number)
{
  int64_t order = 0;
  bool fraction = false, significant = false;
  // Leading zeros before the point neither add to nor subtract from the order.
  size_t at = 0;
  for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at)
  {
    if (number[at] == '.')
    {
      fraction = true;
      continue;
    }
    significant = significant || number[at] != '0';
    // For "0.00012e-400", the three zeros after the point make the order -3. The exponent is -400,
    // so the sum -403 is not above the range.
    if (significant && !fraction)
      ++order;  // a digit before the point
    else if (!significant && fraction)
      --order;  // a zero between the point and the first significant digit
  }
  // The exponent saturates far beyond any text's length, so that no run of digits overflows it.
  constexpr int64_t kExponentBound = int64_t{1} << 50;
  int64_t exponent = 0;
  bool negative = false;
  if (at < number.size())
  {
    // Reads the exponent's sign after the 'e' and steps over a '+' or '-'.
    negative = number[++at] == '-';
    if (number[at] == '-' || number[at] == '+')
      ++at;
  }
  for (; at < number.size(); ++at)
    exponent = std::min(exponent * 10 + (number[at] - '0'), kExponentBound);
  // For "123e400", the order 3 plus 400 is positive, so the number counts as too large.
  return order + (negative ? -exponent : exponent) > 0;
}

// The leading decimal number of a text, after blanks and with an optional sign, with its first
// "k" (else "K") read as the decimal point and the number then taken in thousands; none when the
// text does not begin with one. A number beyond the double range is infinite, one below it zero,
// both with the text's sign.
std::optional<double> LeadingNumber(const char* text)
{
  // A copy is made because the first 'k' is overwritten.
  std::string copy = text ? text : "";
  // Only the first 'k' becomes a point: "1k5k" reads as "1.5" and gives 1500, and "2.5k" reads
  // "2.5" and gives 2500.
  size_t k = copy.find('k');
  if (k == std::string::npos)
    k = copy.find('K');
  if (k != std::string::npos)
    copy[k] = '.';

  const char* p = copy.c_str();
  // from_chars skips no blanks and accepts no '+', so blanks and the sign are handled here.
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  // Only digits make a number here: no "inf", "nan" or hexadecimal forms.
  if (!std::isdigit(static_cast<unsigned char>(p[0])) &&
      !(p[0] == '.' && std::isdigit(static_cast<unsigned char>(p[1]))))
    return std::nullopt;
  double number = 0.0;
  // On out-of-range results, from_chars still sets end past the matched digits, so
  // AboveDoubleRange sees the whole number.
  const auto [end, error] = std::from_chars(p, copy.c_str() + copy.size(), number);
  if (error == std::errc::result_out_of_range)
    number = AboveDoubleRange({p, end}) ? std::numeric_limits<double>::infinity() : 0.0;
  else if (error != std::errc())
    return std::nullopt;
  if (negative)
    number = -number;
  // The sign is applied before scaling, so " -3k" gives -3000.
  return k != std::string::npos ? number * 1000.0 : number;
}
}  // namespace

double IParam::ParseNumber(const char* text)
{
  return LeadingNumber(text).value_or(0.0);
}

bool IParam::TextHasValue(const char* text) const
{
  double value = 0.0;
  // Either a display text or any leading number counts, whatever the parameter's kind.
  return ValueForDisplayText(text, &value) || LeadingNumber(text).has_value();
}

double IParam::ValueFromText(const char* text) const
{
  double value = 0.0;
  // Display texts are matched exactly and case-sensitively before any number parsing.
  if (ValueForDisplayText(text, &value))
    return value;
  if (m_kind == ParamKind::Bool || m_kind == ParamKind::Enum)
    return 0.0;
  value = ParseNumber(text);
  // Reverses the display negation, so typing "-3" into a negated display sets 3.
  if (m_flags & kFlagNegateDisplay)
    value = -value;
  return Constrain(value);
}

// ---- display texts

void IParam::AddDisplayText(double value, const char* text)
{
  DisplayText entry{value, {}};
  CopyField(entry.text, text);
  m_displayTexts.Add(entry);
}

const IParam::DisplayText* IParam::FindDisplayText(double value) const
{
  const DisplayText* entries = m_displayTexts.Get();
  const int n = m_displayTexts.GetSize();
  for (int i = 0; i < n; ++i)
  {
    // Matching uses exact double equality, and the first entry added wins.
    if (entries[i].value == value)
      return entries + i;
  }
  return nullptr;
}

const char* IParam::DisplayTextAt(int index, double* value) const
{
  if (index < 0 || index >= m_displayTexts.GetSize())
    return nullptr;
  const DisplayText& entry = m_displayTexts.Get()[index];
  if (value)
    *value = entry.value;
  return entry.text;
}

const char* IParam::DisplayTextFor(double value) const
{
  const DisplayText* entry = FindDisplayText(value);
  // Returns an empty string rather than null when no text is attached.
  return entry ? entry->text : "";
}

bool IParam::ValueForDisplayText(const char* text, double* value) const
{
  if (!text)
    return false;
  const DisplayText* entries = m_displayTexts.Get();
  const int n = m_displayTexts.GetSize();
  for (int i = 0; i < n; ++i)
  {
    // Returns the first entry whose text matches exactly.
    if (std::strcmp(entries[i].text, text) == 0)
    {
      if (value)
        *value = entries[i].value;
      return true;
    }
  }
  return false;
}

// ---- JSON

void IParam::WriteJson(WDL_String& out, int index) const
{
  // Indexed by the kind's value 0..4. None maps to null, so no "type" key is written.
  static const char* const kTypeNames[] = {nullptr, "bool", "int", "enum", "float"};

  // Quotes, backslashes and control characters would break the JSON string.
  std::string name;
  for (const char* c = m_name; *c; ++c)
  {
    const auto ch = static_cast<unsigned char>(*c);
    if (ch == '"' || ch == '\\')
      name += {'\\', static_cast<char>(ch)};
    else if (ch < 0x20)
    {
      char escaped[8];
      snprintf(escaped, sizeof(escaped), "\\u%04x", ch);
      name += escaped;
    }
    else
      name += static_cast<char>(ch);
  }

  out.Append("{");
  out.AppendFormatted(kJsonPieceLength, "\"id\":%i, ", index);
  out.AppendFormatted(kJsonPieceLength, "\"name\":\"%s\", ", name.c_str());
  if (const char* type = kTypeNames[static_cast<int>(m_kind)])
    out.AppendFormatted(kJsonPieceLength, "\"type\":\"%s\", ", type);
  const std::pair<const char*, double> numbers[] = {{"min", m_min}, {"max", m_max}, {"default", m_default}};
  for (const auto& [key, value] : numbers)
    out.AppendFormatted(kJsonPieceLength, "\"%s\":%s, ", key, FixedText(value, 6).Get());
  // The last key has no trailing comma, so the object stays valid JSON.
  out.Append("\"rate\":\"control\"");
  out.Append("}");
}

}  // namespace iplug
