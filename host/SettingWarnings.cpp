#include "host/SettingWarnings.h"

#include "host/Tell.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace host {

namespace {

// The channels a "Channel Config" value measures, numbered from 1, by the text the plug-in shows
// for it: "Stereo" the first two, "Left" the first, "Right" the second, every other the first ones
// up to the whole part of its last number ("2.0 Ch" two, "5.1/6.0 Ch" six).
struct MeasuredChannels
{
  unsigned first = 1, last = 2;
  unsigned Count() const { return last + 1 - first; }
};

MeasuredChannels ChannelsOf(const std::string& config)
{
  if (config == "Left" || config == "Right")
    return config == "Left" ? MeasuredChannels{1, 1} : MeasuredChannels{2, 2};
  const size_t digits = config.find_last_of("0123456789");
  if (digits == std::string::npos)
    return {};
  const size_t start = config.find_last_not_of("0123456789.", digits) + 1;
  unsigned count = 0;
  std::from_chars(config.data() + start, config.data() + digits + 1, count);
  return {1, count};
}

// "channel 2", "channels 1 and 2", "channels 3 to 6".
std::string ChannelNumbers(unsigned first, unsigned last)
{
  const std::string from = std::to_string(first), to = std::to_string(last);
  return first == last ? "channel " + from : "channels " + from + (last == first + 1 ? " and " : " to ") + to;
}

// The "Channel Routing" whose channels lie in the order a WAV file's channel mask puts them,
// where one does. Speaker bits: FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40, FRC
// 0x80, BC 0x100, SL 0x200, SR 0x400; a file holds its channels in the order of their bits.
std::string RoutingOfMask(uint32_t mask)
{
  static constexpr struct
  {
    uint32_t mask;
    const char* routing;
  } kRoutings[] = {
    {0x00B, "2.1 Stereo"},                        // L R LFE
    {0x103, "3.0 Music"},                         // L R S
    {0x10B, "3.1 Music"},                         // L R LFE S
    {0x033, "4.0 Music"},  {0x603, "4.0 Music"},  // L R Ls Rs, the surrounds behind or beside
    {0x03B, "4.1 Music"},  {0x60B, "4.1 Music"},  // L R LFE Ls Rs
    {0x03F, "5.1 ITU"},    {0x60F, "5.1 ITU"},    // L R C LFE Ls Rs
    {0x637, "7.0 Music"},                         // L R C Ls Rs Sl Sr
    {0x0FF, "7.1 SDDS2"},                         // L R C LFE Ls Rs Lc Rc
    {0x63F, "7.1 DTS2"},                          // L R C LFE Ls Rs Lr Rr
  };
  for (const auto& known : kRoutings)
    if (known.mask == mask)
      return known.routing;
  return "";
}

// Whether "WFilter Mode" weights the LFE and the surrounds apart from the front channels, as
// Leq(K) to Leq(C) and Leq(M) do; unweighted, Leq(A)+3 and a custom filter weight every channel
// alike, whatever "Channel Routing" names.
bool WeightsChannelsApart(const HostedUnit& hosted)
{
  const std::optional<ParameterDescription> mode = hosted.Find("WFilter Mode");
  if (!mode)
    return false;
  const std::string text = hosted.DisplayText(mode->id, hosted.Value(mode->id));
  return text == "Leq(K)" || text == "Leq(A)" || text == "Leq(B)" || text == "Leq(C)" || text == "Leq(M)";
}

// Whether "Measurement Mode" divides a frame's power by the channels measured (AES17, Avg), where
// a channel measured as silence lowers every level; summed, it adds nothing.
bool AveragesChannels(const HostedUnit& hosted)
{
  const std::optional<ParameterDescription> mode = hosted.Find("Measurement Mode");
  return mode && hosted.DisplayText(mode->id, hosted.Value(mode->id)) != "Sum";
}

}  // namespace

void WarnOfChannelSettings(const HostedUnit& hosted, const std::string& name, unsigned channels, uint32_t mask)
{
  const std::optional<ParameterDescription> config = hosted.Find("Channel Config");
  if (!config)
    return;
  // Of more than two channels, the routing names the LFE and the surrounds, which the weighting
  // treats apart.
  std::string current, known;
  if (const std::optional<ParameterDescription> routing = hosted.Find("Channel Routing"); routing && channels > 2)
  {
    current = hosted.DisplayText(routing->id, hosted.Value(routing->id));
    known = RoutingOfMask(mask);
  }
  const std::string chosen = hosted.DisplayText(config->id, hosted.Value(config->id));
  const MeasuredChannels measured = ChannelsOf(chosen);
  const bool lacking = measured.last > channels;
  // A setting that only reaches past the file's channels measures all of them, the rest as silence,
  // which counts only where the channels' power is averaged.
  if (measured.first == 1 && channels <= measured.last && !(lacking && AveragesChannels(hosted)))
  {
    if (!known.empty() && known != current && WeightsChannelsApart(hosted))
      Tell("warning: " + name + ": \"Channel Routing\" is " + current + ", where its channel mask gives " + known +
           ", which \"WFilter Mode\" weights each channel after, as front, surround or LFE; --set \"Channel Routing=" +
           known + "\"");
    return;
  }
  std::string line = name + " has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                     " but \"Channel Config\" (" + chosen + ") measures ";
  if (lacking)
  {
    const unsigned missing = std::max(measured.first, channels + 1);
    line += (missing == measured.first ? "" : std::to_string(measured.Count()) + ": ") +
            ChannelNumbers(missing, measured.last) + ", which it does not have, as silence";
    if (AveragesChannels(hosted))
      line += ", which \"Measurement Mode\" averages in";
  }
  else
  {
    line += std::to_string(measured.Count()) +
            (measured.first > 1 ? " (" + ChannelNumbers(measured.first, measured.last) + ")" : "");
  }
  // The routing the file's mask gives is set beside "Channel Config", whatever the weighting, as
  // the two set the file's channels up together; else the line says what "Channel Routing" decides.
  std::string routingSet, routingNote;
  if (!current.empty() && known.empty())
    routingNote = "; \"Channel Routing\" (" + current +
                  ") names the LFE and the surrounds, which \"WFilter Mode\" weights";
  else if (known != current)
    routingSet = " --set \"Channel Routing=" + known + "\"";
  std::string remedy = "set \"Channel Config\" to measure " + std::string(channels == 1 ? "it" : "them all");
  for (auto value = int(config->min); value <= int(config->max); ++value)
    if (const std::string text = hosted.DisplayText(config->id, float(value));
        ChannelsOf(text).first == 1 && ChannelsOf(text).last == channels)
    {
      remedy = "--set \"Channel Config=" + text + "\"" + routingSet + " measures " +
               (channels == 1 ? "it" : "them all");
      break;
    }
  remedy += routingNote;
  Tell("warning: " + line + "; " + remedy);
}

void NoteTheLoudnessHour(const HostedUnit& hosted, const std::string& name)
{
  const std::optional<ParameterDescription> gating = hosted.Find("Gating mode");
  const bool gated = !gating || hosted.DisplayText(gating->id, hosted.Value(gating->id)) != "Off";
  Tell("note: " + name + " is longer than an hour; " +
       (gated ? "integrated loudness and loudness range each cover the newest hour of the audio at or above -70 "
                "LUFS, so quiet stretches do not count towards the hour"
              : "integrated loudness covers the last hour, and loudness range the newest hour of the audio at or "
                "above -70 LUFS, so quiet stretches do not count towards its hour"));
}

void WarnOfMatchWithoutMeasurement(const HostedUnit& hosted, const std::string& assignment)
{
  const std::string name = HostedUnit::AssignedName(assignment);
  if (name != "Match IL" && name != "Match SL" && name != "Match ML")
    return;
  const std::optional<ParameterDescription> match = hosted.Find(name);
  if (match && hosted.Value(match->id) >= 0.5f)
    Tell("warning: \"" + name +
         "\" has no measurement to match before the file is played, and leaves \"PreGain\" as it is");
}

void WarnOfPlayOff(const HostedUnit& hosted)
{
  const std::optional<ParameterDescription> play = hosted.Find("Play");
  if (play && hosted.Value(play->id) < 0.5f)
    Tell(
      "warning: \"Play\" is Off: the plug-in measures nothing of the file and passes it through as it is; "
      "--set Play=On measures it");
}

}  // namespace host
