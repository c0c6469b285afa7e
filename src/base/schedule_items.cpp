/*
 * Parses, validates and rebuilds the [SchedulerItems] lines, and does the date arithmetic the
 * schedule needs. ParseScheduleLines runs ParseScheduleLine on each line; that checks the value's
 * state digit, then ParseScheduleKey, which dispatches on the period character and hands the
 * action digit and eight-character range to ParseActionAndRange. ScheduleKey and ScheduleValue
 * build the stored text back from an item. Dates go through std::chrono, so validity, weekdays and
 * day offsets follow its Gregorian calendar.
 */
#include "base/schedule_items.h"

#include <chrono>
#include <cstdio>

namespace orvane {

namespace {

// Empty text passes; callers check the length first.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only; callers pass at most four, so the value cannot overflow.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Action digit and time range, the parts every period has.
bool ParseActionAndRange(std::string_view action, std::string_view range, ScheduleItem& item,
                         std::string* error) {
  // Comparing with the literals guarantees action[0] exists below.
  if (action != "1" && action != "2") {
    SetError(error, "the action is not 1 or 2");
    return false;
  }
  item.motion = action[0] == kActionMotion;
  // substr(4) takes everything after the start, so a range longer than eight characters fails the
  // end's length check.
  const auto start = ParseScheduleTime(range.substr(0, 4));
  const auto end = ParseScheduleTime(range.substr(4));
  if (!start || !end) {
    SetError(error, "the time range is not hhnnhhnn");
    return false;
  }
  // The end must be strictly later: "08000800" is refused, and a range cannot cross midnight.
  if (*end <= *start) {
    SetError(error, "the end is not later than the start");
    return false;
  }
  item.start = *start;
  item.end = *end;
  return true;
}

std::string Digits(int value, int width) {
  char buffer[16];
  // "%0*d" zero-pads to `width`: Digits(7, 2) is "07"; wider values are not cut.
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// Example: 545 minutes gives "0905".
std::string TimeText(int minutes) {
  return Digits(minutes / 60, 2) + Digits(minutes % 60, 2);
}

}  // namespace

unsigned ScheduleItem::SlotMask() const {
  // Without cameras a recording item covers all four slots and a motion item none. Characters
  // other than '1'..'4' add no bit.
  if (cameras.empty()) return motion ? 0 : kAllScheduleSlots;
  unsigned mask = 0;
  for (char c : cameras) {
    if (c >= '1' && c <= '4') mask |= 1u << (c - '1');
  }
  return mask;
}

std::optional<ScheduleDate> ParseScheduleDate(std::string_view text) {
  if (text.size() != 8 || !AllDigits(text)) return std::nullopt;
  // Split as yyyy, mm, dd; ymd.ok() then refuses month 13 or a February 29 outside a leap year.
  const ScheduleDate date{Number(text.substr(0, 4)), Number(text.substr(4, 2)),
                          Number(text.substr(6, 2))};
  const std::chrono::year_month_day ymd{std::chrono::year(date.year),
                                        std::chrono::month(static_cast<unsigned>(date.month)),
                                        std::chrono::day(static_cast<unsigned>(date.day))};
  if (!ymd.ok()) return std::nullopt;
  return date;
}

std::optional<int> ParseScheduleTime(std::string_view text) {
  if (text.size() != 4 || !AllDigits(text)) return std::nullopt;
  const int hours = Number(text.substr(0, 2));
  const int minutes = Number(text.substr(2, 2));
  // Two digits are at most 99, so only upper bounds need checking; "2359" gives 1439.
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

std::optional<ScheduleItem> ParseScheduleKey(std::string_view key, std::string* error) {
  ScheduleItem item;
  item.key = std::string(key);
  if (key.empty()) {
    SetError(error, "the key is empty");
    return std::nullopt;
  }
  item.period = key[0];
  const std::string_view rest = key.substr(1);
  switch (item.period) {
    case kPeriodDate: {
      // rest omits the period character: action at 0, yyyymmdd at 1..8, range from 9, 17
      // characters in all.
      if (rest.size() != 17) {
        SetError(error, "a date item's key has 18 characters");
        return std::nullopt;
      }
      // The date is checked before the action, so a key wrong in both reports the date.
      const auto date = ParseScheduleDate(rest.substr(1, 8));
      if (!date) {
        SetError(error, "the date does not exist");
        return std::nullopt;
      }
      item.date = *date;
      if (!ParseActionAndRange(rest.substr(0, 1), rest.substr(9), item, error)) return std::nullopt;
      return item;
    }
    case kPeriodDaily:
      // Daily layout of rest: action at 0, range at 1..8.
      if (rest.size() != 9) {
        SetError(error, "a daily item's key has 10 characters");
        return std::nullopt;
      }
      if (!ParseActionAndRange(rest.substr(0, 1), rest.substr(1), item, error)) return std::nullopt;
      return item;
    case kPeriodWeekly:
      if (rest.size() != 10) {
        SetError(error, "a weekly item's key has 11 characters");
        return std::nullopt;
      }
      // Weekly layout of rest: action at 0, weekday digit at 1, range at 2..9; the digit matches
      // ScheduleWeekday's numbering.
      if (rest[1] < '1' || rest[1] > '7') {
        SetError(error, "the weekday is not 1..7");
        return std::nullopt;
      }
      item.weekday = rest[1] - '0';
      if (!ParseActionAndRange(rest.substr(0, 1), rest.substr(2), item, error)) return std::nullopt;
      return item;
    default:
      SetError(error, "the period is not 1, 2 or 3");
      return std::nullopt;
  }
}

bool ValidScheduleCameras(std::string_view cameras) {
  // One bit per slot finds repeats: "121" fails at the second '1'. An empty string passes and
  // means no cameras.
  unsigned seen = 0;
  for (char c : cameras) {
    if (c < '1' || c > '4') return false;
    const unsigned bit = 1u << (c - '1');
    if (seen & bit) return false;
    seen |= bit;
  }
  return true;
}

std::optional<ScheduleItem> ParseScheduleLine(std::string_view key, std::string_view value,
                                              std::string* error) {
  // The state digit is checked before the key, so a line wrong in both reports the state.
  if (value.empty() || (value[0] != '0' && value[0] != '1')) {
    SetError(error, "the state is not 0 or 1");
    return std::nullopt;
  }
  auto item = ParseScheduleKey(key, error);
  if (!item) return std::nullopt;
  if (!ValidScheduleCameras(value.substr(1))) {
    SetError(error, "the cameras are not distinct slot digits 1..4");
    return std::nullopt;
  }
  item->on = value[0] == '1';
  // The digits keep their stored order, so ScheduleValue writes back the same text.
  item->cameras = std::string(value.substr(1));
  return item;
}

// For a valid item this inverts ParseScheduleKey: a daily recording item from 480 to 1050 minutes
// gives "2" "1" "0800" "1730", that is "2108001730".
std::string ScheduleKey(const ScheduleItem& item) {
  std::string key(1, item.period);
  key += item.motion ? kActionMotion : kActionRecord;
  if (item.period == kPeriodDate) {
    key += Digits(item.date.year, 4) + Digits(item.date.month, 2) + Digits(item.date.day, 2);
  } else if (item.period == kPeriodWeekly) {
    // weekday must be 1..7 to yield one digit.
    key += static_cast<char>('0' + item.weekday);
  }
  return key + TimeText(item.start) + TimeText(item.end);
}

std::string ScheduleValue(const ScheduleItem& item) {
  return (item.on ? "1" : "0") + item.cameras;
}

std::vector<ScheduleItem> ParseScheduleLines(
    const std::vector<std::pair<std::string, std::string>>& lines,
    std::vector<std::string>* skipped) {
  std::vector<ScheduleItem> items;
  for (const auto& [key, value] : lines) {
    std::string error;
    auto item = ParseScheduleLine(key, value, &error);
    // Only valid lines count toward the limit; lines past it are reported in `skipped` like
    // invalid ones.
    if (item && items.size() >= kMaxScheduleItems) {
      item.reset();
      error = "more than " + std::to_string(kMaxScheduleItems) + " items";
    }
    if (item) {
      items.push_back(std::move(*item));
    } else if (skipped != nullptr) {
      // The key is cut to 40 characters so a long key cannot make a long message.
      skipped->push_back(key.substr(0, 40) + ": " + error);
    }
  }
  return items;
}

// iso_encoding numbers Monday 1 through Sunday 7, the same digits weekly keys use.
int ScheduleWeekday(const ScheduleDate& date) {
  const std::chrono::sys_days days{std::chrono::year_month_day{
      std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
      std::chrono::day(static_cast<unsigned>(date.day))}};
  return static_cast<int>(std::chrono::weekday(days).iso_encoding());
}

// Going through sys_days carries over month and year ends: one day after December 31 is January 1
// of the next year.
ScheduleDate AddDays(const ScheduleDate& date, int days) {
  const std::chrono::sys_days start{std::chrono::year_month_day{
      std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
      std::chrono::day(static_cast<unsigned>(date.day))}};
  const std::chrono::year_month_day ymd{start + std::chrono::days(days)};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace orvane
