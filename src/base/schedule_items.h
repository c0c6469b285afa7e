#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// Schedule items as the settings file keeps them in [SchedulerItems], one line each:
//   key   = period + action + details + time range
//           "1" + action + "yyyymmdd" + range   (one date, 18 characters)
//           "2" + action + range                (every day, 10 characters)
//           "3" + action + weekday digit + range (one day of the week, 11 characters; 1 = Monday)
//           range = start "hhnn" + end "hhnn"; "00002359" is the whole day
//   value = "1" (on) or "0" (off) + preview slot digits "1".."4"
// Action "1" records continuously, "2" takes the motion actions on the item's cameras. Period "4"
// is reserved and never valid. The same code serves the panel and the service.

struct ScheduleDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  auto operator<=>(const ScheduleDate&) const = default;
};

inline constexpr char kPeriodDate = '1';
inline constexpr char kPeriodDaily = '2';
inline constexpr char kPeriodWeekly = '3';
inline constexpr char kActionRecord = '1';
inline constexpr char kActionMotion = '2';
inline constexpr int kScheduleLastMinute = 23 * 60 + 59;
inline constexpr unsigned kAllScheduleSlots = 0xF;
// More items than this are not run, listed or added.
inline constexpr size_t kMaxScheduleItems = 200;

struct ScheduleItem {
  std::string key;
  char period = kPeriodDaily;
  bool motion = false;
  ScheduleDate date;  // date items
  int weekday = 0;    // weekly items: 1 = Monday .. 7 = Sunday
  int start = 0;      // minutes after midnight
  int end = kScheduleLastMinute;
  bool on = true;
  std::string cameras;  // slot digits

  bool WholeDay() const { return start == 0 && end == kScheduleLastMinute; }
  // The preview slots the item acts on, bit s - 1 for slot s. A recording item without cameras
  // records every slot; a motion item without cameras arms none.
  unsigned SlotMask() const;
};

// "yyyymmdd", exactly 8 digits, a date that exists.
std::optional<ScheduleDate> ParseScheduleDate(std::string_view text);
// "hhnn", exactly 4 digits, 00..23 and 00..59; minutes after midnight.
std::optional<int> ParseScheduleTime(std::string_view text);

// The key alone: period, action, details and a range whose end is later than its start. Gives the
// reason in `error` when not valid.
std::optional<ScheduleItem> ParseScheduleKey(std::string_view key, std::string* error = nullptr);
// Slot digits 1..4, each at most once.
bool ValidScheduleCameras(std::string_view cameras);
// A whole line: the key, then the value's state digit and cameras.
std::optional<ScheduleItem> ParseScheduleLine(std::string_view key, std::string_view value,
                                              std::string* error = nullptr);

// The key of an item from its fields (the inverse of ParseScheduleKey).
std::string ScheduleKey(const ScheduleItem& item);
// "on" digit + cameras, as stored.
std::string ScheduleValue(const ScheduleItem& item);

// The valid items of [SchedulerItems] lines, in file order, at most kMaxScheduleItems; each line
// left out is described in `skipped` ("key: reason").
std::vector<ScheduleItem> ParseScheduleLines(
    const std::vector<std::pair<std::string, std::string>>& lines,
    std::vector<std::string>* skipped = nullptr);

// Monday = 1 .. Sunday = 7.
int ScheduleWeekday(const ScheduleDate& date);
ScheduleDate AddDays(const ScheduleDate& date, int days);

}  // namespace orvane
