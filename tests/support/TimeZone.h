#pragma once
// The process's local time zone set to a POSIX TZ rule for as long as an instance lives, and put
// back as it was after.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testing_support {

class TimeZoneRule
{
public:
  explicit TimeZoneRule(const char* rule)
  {
    if (const char* before = std::getenv("TZ"))
      mBefore = before;
    Set(rule);
  }
  ~TimeZoneRule()
  {
    if (mBefore)
      setenv("TZ", mBefore->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TimeZoneRule(const TimeZoneRule&) = delete;
  TimeZoneRule& operator=(const TimeZoneRule&) = delete;

  void Set(const char* rule)
  {
    setenv("TZ", rule, 1);
    tzset();
  }

private:
  std::optional<std::string> mBefore;
};

}  // namespace testing_support
