#pragma once
// The warnings au-host measure gives where the plug-in's settings do not fit the file: channels
// that "Channel Config" or "Channel Routing" measure other than the file holds them, an input
// longer than the hour the loudness holds, a match set with nothing measured to match, and a
// measurement paused.

#include "host/HostedUnit.h"

#include <cstdint>
#include <string>

namespace host {

// A file whose channels "Channel Config" does not all measure gets one line that says which it
// measures, naming those it lacks, which are measured as silence (so that "Right" on a mono file
// reads silence throughout), and the setting that measures them all. A setting that only reaches
// past the file's channels ("Stereo" on a mono file) measures all of the file, the rest as
// silence, and nothing is said, unless "Measurement Mode" averages the channels' power, where the
// silent ones lower every level. Of more than two channels, the line names the "Channel Routing"
// that the file's channel mask gives, or says what that setting decides. A file whose channels are
// all measured gets a line of its own where its mask gives a routing other than the one set and
// the weighting treats the LFE and the surrounds apart, so that the routing changes what is
// measured.
void WarnOfChannelSettings(const HostedUnit& hosted, const std::string& name, unsigned channels, uint32_t mask);

// Of an input longer than an hour, a note says what the hour of integrated loudness and loudness
// range holds: the newest hour of the audio at or above their -70 LUFS gate, so that a quiet
// stretch does not count towards it; ungated, integrated loudness holds the last hour, quiet
// stretches and all.
void NoteTheLoudnessHour(const HostedUnit& hosted, const std::string& name);

// "Match IL", "Match SL" and "Match ML" set "PreGain" so that the level they name, as measured,
// meets the target. A setting is made before any audio is played, when there is no measurement to
// match: switched on by --set, one does nothing, which a line says.
void WarnOfMatchWithoutMeasurement(const HostedUnit& hosted, const std::string& assignment);

// With "Play" off the plug-in measures nothing and passes the audio through as it came, so that
// the readings are those of silence. Set by --set or kept in a saved state or preset, it gets a
// line that says so.
void WarnOfPlayOff(const HostedUnit& hosted);

}  // namespace host
