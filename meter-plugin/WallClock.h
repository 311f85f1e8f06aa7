#pragma once
// The wall clock of the history points and the display's timer. The C library's local-time
// conversion takes its time-zone lock, so the main thread keeps the offset from UTC current and
// the real-time clock is turned into local time by arithmetic alone, also on the audio thread.

#include <ctime>

// Seconds east of UTC of the local time zone at `instant`. Reads the time zone: main thread only.
long LocalUtcOffset(time_t instant);

// The date and time of day, in the fields of a struct tm (year from 1900, month from 0), of
// `instant` in a zone `utcOffset` seconds east of UTC: what localtime_r fills them with where that
// is the zone's offset at the instant. Takes no lock and allocates nothing.
tm CivilTime(time_t instant, long utcOffset);

// A reading of the real-time clock: the local date and time of day, in the fields CivilTime fills,
// and the millisecond within the second.
struct WallReading
{
  tm civil;
  int milliseconds;
};

// The real-time clock now, in a zone `utcOffset` seconds east of UTC. Takes no lock and allocates
// nothing.
WallReading ReadWallClock(long utcOffset);
