/*
 * Keeps a schedule clock as the base clock plus a fixed offset in seconds. StartAt parses and
 * checks a local start time, then sets the offset so that Now shows that time at once and runs on
 * with the base. FromEnvironment takes that start time from the environment variable. MomentOf
 * turns any instant into a local day and a minute of the day.
 */
#include "schedule/schedule_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orvane {

namespace {

// Reads count decimal digits starting at at; false when the text is too short or a character is
// not a digit.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ScheduleClock::StartAt(std::string_view start) {
  // Reset first, so that any failed parse leaves the base clock's own time.
  offset_ = std::chrono::seconds(0);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool shapeOk = (start.size() == 16 || start.size() == 19) && start[4] == '-' &&
                       start[7] == '-' && (start[10] == ' ' || start[10] == 'T') &&
                       start[13] == ':' && (start.size() == 16 || start[16] == ':');
  if (!shapeOk || !Digits(start, 0, 4, year) || !Digits(start, 5, 2, month) ||
      !Digits(start, 8, 2, day) || !Digits(start, 11, 2, hour) || !Digits(start, 14, 2, minute) ||
      (start.size() == 19 && !Digits(start, 17, 2, second))) {
    return false;
  }
  char date[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  // Whether the date is valid is left to ParseScheduleDate, which gets the compact eight-digit
  // form.
  if (!ParseScheduleDate(date) || hour > 23 || minute > 59 || second > 59) return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  const std::time_t wanted = std::mktime(&local);
  if (wanted == static_cast<std::time_t>(-1)) return false;
  // If the wanted time is 3600 seconds after the base's now, the offset is +3600 and Now runs an
  // hour ahead.
  offset_ = std::chrono::seconds(wanted - std::chrono::system_clock::to_time_t(base_->SystemNow()));
  return true;
}

ScheduleClock ScheduleClock::FromEnvironment(std::string& error, const Clock& base) {
  ScheduleClock clock(base);
  const char* text = std::getenv(kEnvironmentVariable);
  if (text == nullptr || *text == '\0') return clock;
  if (!clock.StartAt(text)) {
    error = std::string(kEnvironmentVariable) + " is not \"YYYY-MM-DD HH:MM[:SS]\"";
  }
  return clock;
}

std::chrono::system_clock::time_point ScheduleClock::Now() const {
  return base_->SystemNow() + offset_;
}

ScheduleMoment ScheduleClock::Moment() const {
  return MomentOf(Now());
}

ScheduleMoment ScheduleClock::MomentOf(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // 14:05 local time gives minute 845.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour * 60 + local.tm_min};
}

}  // namespace orvane
