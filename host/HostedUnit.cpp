#include "host/HostedUnit.h"

#include "framework/RegularFile.h"
#include "host/PresetMenu.h"
#include "host/SystemReason.h"
#include "host/Tell.h"

#include "platform/CoreFoundation/CoreFoundation.h"

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>

namespace host {

namespace {

std::string Text(CFStringRef text)
{
  const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8);
  return direct ? direct : "";
}

std::string Status(OSStatus status)
{
  return " (status " + std::to_string(status) + ")";
}

// A number written in the "C" locale that fills the whole text, with at most one sign; "nan",
// which the conversion takes, is none. One beyond a double's range is the value it rounds to, as
// every other number is: an infinity, out of every parameter's range, or a zero.
bool ParseNumber(const std::string& text, double& value)
{
  const bool plus = !text.empty() && text[0] == '+';
  if (plus && text.size() > 1 && text[1] == '-')
    return false;
  const char* begin = text.data() + plus;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (end != text.data() + text.size() || begin == end)
    return false;
  if (error == std::errc::result_out_of_range)
  {
    // The conversion leaves the value unset there; this one rounds it.
    static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t(0));
    value = strtod_l(begin, nullptr, kC);
  }
  else if (error != std::errc())
    return false;
  return !std::isnan(value);
}

// A parameter bound as a user would type it: "C" locale, no trailing zeros, and the fewest digits
// that still name the bound exactly (a bound is a float; six digits would round 16777215 to
// 1.67772e+07, below values the parameter takes).
std::string Number(float value)
{
  char text[32];
  for (int digits = 6; digits <= 9; ++digits)
  {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (std::strtof(text, nullptr) == value)
      break;
  }
  return text;
}

// Only a regular file of a state's size is read: a FIFO or a device would block or never end. A
// day's measurement makes a state of some 260 MB.
constexpr size_t kLargestStateFile = size_t{1} << 30;

// Why a state file ReadRegularFile refused was not read, error being the errno it left.
std::string UnreadState(const std::string& path, int error)
{
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return SystemReason(FileStep::kRead, errno);
  if (!S_ISREG(info.st_mode))
    return "it is not a regular file";
  // A file may also grow past the limit while it is read, which no system call fails.
  if (uint64_t(info.st_size) > kLargestStateFile || error == 0)
    return "it is larger than 1 GB";
  if (error == ENOMEM)
    return "short of memory";
  return SystemReason(FileStep::kRead, error);
}

}  // namespace

const std::vector<ParameterDescription>& HostedUnit::Parameters() const
{
  if (mParameters)
    return *mParameters;
  UInt32 size = 0;
  AudioUnitGetPropertyInfo(mUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, nullptr);
  std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
  AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &size);
  std::vector<ParameterDescription> parameters;
  for (AudioUnitParameterID id : ids)
  {
    AudioUnitParameterInfo info{};
    size = sizeof info;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size) !=
        noErr)
      continue;
    parameters.push_back({id, info.cfNameString ? Text(info.cfNameString) : std::string(info.name), info.minValue,
                          info.maxValue, !(info.flags & kAudioUnitParameterFlag_NonRealTime)});
    if (info.flags & kAudioUnitParameterFlag_CFNameRelease)
    {
      CFRelease(info.cfNameString);
      CFRelease(info.unitName);
    }
  }
  return *(mParameters = std::move(parameters));
}

std::vector<std::string> HostedUnit::FactoryPresets() const
{
  CFArrayRef presets = nullptr;
  UInt32 size = sizeof presets;
  std::vector<std::string> names;
  if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, &size) !=
      noErr)
    return names;
  for (CFIndex i = 0; i < CFArrayGetCount(presets); ++i)
    names.push_back(Text(static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i))->presetName));
  CFRelease(presets);
  return names;
}

std::string HostedUnit::DisplayText(AudioUnitParameterID id, float value) const
{
  AudioUnitParameterStringFromValue request{id, &value, nullptr};
  UInt32 size = sizeof request;
  if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request,
                           &size) != noErr)
    return "";
  std::string text = Text(request.outString);
  CFRelease(request.outString);
  return text;
}

float HostedUnit::Value(AudioUnitParameterID id) const
{
  AudioUnitParameterValue value = 0;
  AudioUnitGetParameter(mUnit, id, kAudioUnitScope_Global, 0, &value);
  return value;
}

std::optional<ParameterDescription> HostedUnit::Find(const std::string& name) const
{
  for (const ParameterDescription& parameter : Parameters())
    if (parameter.name == name)
      return parameter;
  return std::nullopt;
}

void HostedUnit::Set(AudioUnitParameterID id, float value)
{
  AudioUnitSetParameter(mUnit, id, kAudioUnitScope_Global, 0, value, 0);
}

std::vector<std::string> HostedUnit::ValueStrings(AudioUnitParameterID id) const
{
  CFArrayRef texts = nullptr;
  UInt32 size = sizeof texts;
  std::vector<std::string> strings;
  if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, &texts,
                           &size) != noErr)
    return strings;
  for (CFIndex i = 0; i < CFArrayGetCount(texts); ++i)
    strings.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(texts, i))));
  CFRelease(texts);
  return strings;
}

std::string HostedUnit::SetStreamFormats(double sampleRate, UInt32 channels)
{
  const AudioStreamBasicDescription format{
    sampleRate,
    kAudioFormatLinearPCM,
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
    4,
    1,
    4,
    channels,
    32,
    0};
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    if (const OSStatus status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, scope, 0, &format,
                                                     sizeof format);
        status != noErr)
      return status == kAudioUnitErr_FormatNotSupported
               ? "the plug-in does not run at a sample rate of " + std::to_string(std::llround(sampleRate)) + " Hz" +
                   Status(status)
               : "the plug-in does not take " + std::to_string(channels) + " channel(s)";
  return "";
}

std::string HostedUnit::LoadPreset(const std::string& nameOrNumber)
{
  const std::vector<std::string> presets = FactoryPresets();
  int number = -1;
  for (size_t i = 0; i < presets.size() && number < 0; ++i)
    if (presets[i] == nameOrNumber)
      number = int(i);
  double parsed = 0;
  if (number < 0 && ParseNumber(nameOrNumber, parsed) && parsed >= 0 && parsed < double(presets.size()) &&
      parsed == double(int(parsed)))
    number = int(parsed);
  // Else one of the plug-in's own, which only its editor's preset menu offers: a name that menu
  // cannot be asked about is not known to be wrong.
  if (number < 0)
  {
    std::string unreachable;
    if (PresetMenu(mUnit).ChooseFactoryPreset(nameOrNumber, unreachable))
      return "";
    return unreachable.empty()
             ? "unknown preset " + Quoted(nameOrNumber) + " (au-host list-presets shows the names and numbers)"
             : "preset " + Quoted(nameOrNumber) +
                 " is not among the host's presets, and the editor's factory presets cannot be looked up: " +
                 unreachable;
  }
  const AUPreset preset{number, nullptr};
  const OSStatus status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0,
                                               &preset, sizeof preset);
  return status == noErr ? "" : "the plug-in refused preset " + Quoted(nameOrNumber) + Status(status);
}

std::string HostedUnit::AssignmentProblem(const std::string& assignment)
{
  return assignment.find('=') == std::string::npos ? "--set needs NAME=VALUE, not " + Quoted(assignment) : "";
}

std::string HostedUnit::SetParameterText(const std::string& assignment)
{
  if (std::string problem = AssignmentProblem(assignment); !problem.empty())
    return problem;
  const std::string name = AssignedName(assignment);
  const std::string text = assignment.substr(name.size() + 1);
  const std::optional<ParameterDescription> parameter = Find(name);
  if (!parameter)
    return "unknown parameter " + Quoted(name) + " (au-host list-params shows the names)";
  if (parameter->Output())
    return "\"" + name + "\" is one of the plug-in's results, which a host reads and cannot set";
  // A number is the parameter's own value; a text is turned into one by the plug-in.
  double number = 0;
  OSStatus status = noErr;
  const std::vector<std::string> strings = ValueStrings(parameter->id);
  // A parameter that takes numbers has names for a few of them only (as "Instant" for 0); one of
  // named values has a name for each.
  const bool numbers = double(strings.size()) <= double(parameter->max) - double(parameter->min);
  if (ParseNumber(text, number))
  {
    if (!(number >= parameter->min && number <= parameter->max))
      return "value " + text + " of \"" + name + "\" is out of range (" + Number(parameter->min) + " to " +
             Number(parameter->max) + ")";
    // A parameter of named values takes the number of one, never a value between two.
    if (!numbers && number != std::floor(number))
      return "value " + text + " of \"" + name + "\" is not a whole number (" + Number(parameter->min) + " to " +
             Number(parameter->max) + ")";
  }
  else
  {
    if (strings.empty())
      return Quoted(text) + " is not a number, which \"" + name + "\" needs";
    if (std::find(strings.begin(), strings.end(), text) == strings.end())
    {
      std::string choices;
      for (const std::string& string : strings)
        choices += (choices.empty() ? "" : ", ") + string;
      const std::string range = "a number from " + Number(parameter->min) + " to " + Number(parameter->max) + ", or ";
      return Quoted(text) + " is not a value of \"" + name + "\" (" + (numbers ? range : "") + choices + ")";
    }
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    AudioUnitParameterValueFromString request{parameter->id, string, 0.0f};
    UInt32 size = sizeof request;
    status = AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0,
                                  &request, &size);
    CFRelease(string);
    number = request.outValue;
  }
  if (status == noErr)
    status = AudioUnitSetParameter(mUnit, parameter->id, kAudioUnitScope_Global, 0, float(number), 0);
  if (status != noErr)
    return "the plug-in refused " + Quoted(assignment) + Status(status);
  if (!parameter->hostSettable)
    Tell("warning: \"" + name +
         "\" is the editor's own setting, which the plug-in does not take from a host: this run goes on without it, "
         "and only --state-out keeps it");
  return "";
}

std::string HostedUnit::LoadStateFile(const std::string& path)
{
  std::string text;
  errno = 0;
  if (!iplug::ReadRegularFile(path.c_str(), kLargestStateFile, text))
    return "cannot read the state file " + path + ": " + UnreadState(path, errno);
  platform::PropertyListError error = platform::PropertyListError::kNone;
  CFTypeRef state = platform::CreatePropertyListFromXML(text.c_str(), &error);
  std::string().swap(text);  // a large state's text is no longer needed while the plug-in reads it
  if (!state)
    return error == platform::PropertyListError::kShortOfMemory
             ? "cannot read the state file " + path + ": short of memory"
             : "the state file " + path + " is not a property list";
  const OSStatus status = AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                               sizeof state);
  CFRelease(state);
  return status == noErr ? "" : "the plug-in refused the state in " + path + Status(status);
}

std::string HostedUnit::SaveStateFile(const std::string& path, StagedFiles& staged) const
{
  const std::string unsaved = "cannot save the state: ";
  CFPropertyListRef state = nullptr;
  UInt32 size = sizeof state;
  const OSStatus status = AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                               &size);
  if (status != noErr)
    return unsaved +
           (status == kAudio_MemFullError ? "the plug-in was short of memory for it" : "the plug-in gave none") +
           Status(status);
  // A state without its data restores nothing, however well it is written.
  const auto dictionary = static_cast<CFDictionaryRef>(state);
  if (CFGetTypeID(state) != CFDictionaryGetTypeID() ||
      CFGetTypeID(CFDictionaryGetValue(dictionary, CFSTR("data"))) != CFDataGetTypeID())
  {
    CFRelease(state);
    return unsaved + "the plug-in gave it without its data";
  }
  // The text goes out as it is made: a long measurement's state is large.
  platform::PropertyListError error = platform::PropertyListError::kNone;
  const std::string problem = staged.Fill(path, [&](FILE* file) {
    platform::WritePropertyListAsXML(
      state,
      [file](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size(); },
      &error);
  });
  CFRelease(state);
  if (!problem.empty())
    return problem;
  switch (error)
  {
    case platform::PropertyListError::kNone: return "";
    case platform::PropertyListError::kShortOfMemory: return unsaved + "short of memory";
    case platform::PropertyListError::kUnwritableText:
      return unsaved +
             "it holds a text that a property list cannot carry (bytes that are not UTF-8, or a key with a control "
             "character)";
    default: return unsaved + "it holds a value that a property list cannot carry";
  }
}

}  // namespace host
