#include "meter-plugin/WallClock.h"

#include <cstdint>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Division rounding toward minus infinity, so that an instant before 1970 falls in the day before.
int64_t FloorDivide(int64_t a, int64_t b)
{
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

long LocalUtcOffset(time_t instant)
{
  tm local{};
  return localtime_r(&instant, &local) ? local.tm_gmtoff : 0;
}

tm CivilTime(time_t instant, long utcOffset)
{
  const int64_t local = static_cast<int64_t>(instant) + utcOffset;
  const int64_t day = FloorDivide(local, kSecondsPerDay);  // days since 1970-01-01
  const int64_t second = local - day * kSecondsPerDay;

  // The civil date of a day count, in eras of 400 years (146097 days) whose years begin on
  // 1 March, so that the leap day ends a year: 1970-01-01 is day 719468 counted from 0000-03-01.
  const int64_t shifted = day + 719468;
  const int64_t era = FloorDivide(shifted, 146097);
  const int64_t dayOfEra = shifted - era * 146097;                                                      // 0 to 146096
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0 to 399
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);             // 0 to 365
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;                                             // 0 to 11
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;                  // 1 to 12
  const int64_t year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);

  tm civil{};
  civil.tm_year = static_cast<int>(year - 1900);
  civil.tm_mon = static_cast<int>(month - 1);
  civil.tm_mday = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  civil.tm_hour = static_cast<int>(second / 3600);
  civil.tm_min = static_cast<int>(second / 60 % 60);
  civil.tm_sec = static_cast<int>(second % 60);
  return civil;
}

WallReading ReadWallClock(long utcOffset)
{
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {CivilTime(now.tv_sec, utcOffset), static_cast<int>(now.tv_nsec / 1000000)};
}
