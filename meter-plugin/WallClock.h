#pragma once
// The wall clock of the history points, read on the audio thread. The C library's local-time
// conversion takes its time-zone lock, so the main thread keeps the offset from UTC current and
// the audio thread turns the real-time clock into local time by arithmetic alone.

#include <ctime>

// Seconds east of UTC of the local time zone at `instant`. Reads the time zone: main thread only.
long LocalUtcOffset(time_t instant);

// The date and time of day, in the fields of a struct tm (year from 1900, month from 0), of
// `instant` in a zone `utcOffset` seconds east of UTC: what localtime_r fills them with where that
// is the zone's offset at the instant. Takes no lock and allocates nothing.
tm CivilTime(time_t instant, long utcOffset);
