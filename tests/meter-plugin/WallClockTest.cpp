#include "meter-plugin/WallClock.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The fields a history point takes from the wall clock.
std::string DateAndTime(const tm& t)
{
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return text;
}

// Instants where the calendar turns, in UTC: the second before the epoch and the epoch, a leap
// day of the Gregorian first century, 1900 (no leap day), the leap day of 2000 (a leap century) at
// its start and end, the end of 2000, a leap day of an ordinary leap year, the end of February of
// 2100 (no leap day), the first second past 32-bit time, the last second of 9999; and a winter
// day, a summer day, and the second before and at the start of summer time in New York in 2024.
constexpr time_t kInstants[] = {-1,           0,          -11670955200, -2208988800, 951782400,  951868799,
                                978307199,    978307200,  1709208000,   4107542399,  4107542400, 2147483648,
                                253402300799, 1705320000, 1719835200,   1710053999,  1710054000};

// Whole-hour, half-hour and three-quarter-hour offsets either side of UTC, up to the widest zones.
constexpr long kOffsets[] = {0,         3600,      -3600, 5 * 3600 + 1800, -(9 * 3600 + 1800), 12 * 3600 + 2700,
                             14 * 3600, -12 * 3600};

TEST(WallClock, CivilTimeIsTheUtcTimeOfTheInstantShiftedByTheOffset)
{
  for (time_t instant : kInstants)
    for (long offset : kOffsets)
    {
      const time_t shifted = instant + offset;
      tm expected{};
      ASSERT_NE(gmtime_r(&shifted, &expected), nullptr);
      EXPECT_EQ(DateAndTime(CivilTime(instant, offset)), DateAndTime(expected))
        << "instant " << instant << ", offset " << offset;
    }
}

// With the offset the local zone has at the instant, it is the C library's local time, in and out
// of summer time and on either side of UTC.
TEST(WallClock, WithTheZonesOwnOffsetItIsLocalTime)
{
  for (const char* rule :
       {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3", "<+0530>-5:30", "<-0930>9:30"})
  {
    const testing_support::TimeZoneRule zone(rule);
    for (time_t instant : kInstants)
    {
      tm expected{};
      ASSERT_NE(localtime_r(&instant, &expected), nullptr);
      EXPECT_EQ(DateAndTime(CivilTime(instant, LocalUtcOffset(instant))), DateAndTime(expected))
        << rule << ", instant " << instant;
    }
  }
}

}  // namespace
