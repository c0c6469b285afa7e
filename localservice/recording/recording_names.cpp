/*
 * Converts between system clock times and local broken-down stamps, and formats and parses
 * recording file names, panel keys and list days. All parsing goes through Digits, which rejects
 * text that is too short or has non-digits, and through ReadStamp, which also needs a year from
 * 1970 and a stamp that IsValid accepts.
 */
#include "recording/recording_names.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orvane {

namespace {

// The decimal value of text[at, at + count) when all are digits, else -1.
int Digits(std::string_view text, size_t at, size_t count) {
  // A field that runs past the end of the text fails, so short text yields -1 rather than a
  // partial value.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Empty text counts as all digits, so callers check for emptiness themselves.
bool AllDigits(std::string_view text) {
  return Digits(text, 0, text.size()) >= 0;
}

// Reads YYYYMMDDhh[mm[ss]] from the start of text; false when a field is out of range.
bool ReadStamp(std::string_view text, size_t fields, LocalStamp& stamp) {
  stamp.year = Digits(text, 0, 4);
  stamp.month = Digits(text, 4, 2);
  stamp.day = Digits(text, 6, 2);
  stamp.hour = Digits(text, 8, 2);
  stamp.minute = fields > 4 ? Digits(text, 10, 2) : 0;
  stamp.second = fields > 5 ? Digits(text, 12, 2) : 0;
  stamp.millisecond = 0;
  return stamp.year >= 1970 && stamp.IsValid();
}

}  // namespace

LocalStamp ToLocalStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  long long seconds = ms / 1000;
  int millisecond = static_cast<int>(ms % 1000);
  // Floors before 1970: -1500 ms gives seconds -1 and millisecond -500, corrected to seconds -2
  // and millisecond 500.
  if (millisecond < 0) {
    millisecond += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     millisecond};
}

std::chrono::system_clock::time_point FromLocalStamp(const LocalStamp& stamp) {
  std::tm local{};
  local.tm_year = stamp.year - 1900;
  local.tm_mon = stamp.month - 1;
  local.tm_mday = stamp.day;
  local.tm_hour = stamp.hour;
  local.tm_min = stamp.minute;
  local.tm_sec = stamp.second;
  // -1 lets mktime decide whether summer time applies to this local time.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  // Years 1 to 9999 are valid stamps: in microseconds they fit, as nanoseconds they may not.
  const int64_t us = std::clamp<int64_t>(int64_t{t} * 1000000 + int64_t{stamp.millisecond} * 1000,
                                         -kClockRangeMicroseconds, kClockRangeMicroseconds);
  return std::chrono::system_clock::time_point(std::chrono::microseconds(us));
}

std::optional<LocalStamp> ParseSecondStamp(std::string_view text) {
  LocalStamp stamp;
  if (text.size() != 14 || !ReadStamp(text, 6, stamp)) return std::nullopt;
  return stamp;
}

std::string FormatRecordingFileName(const LocalStamp& start, int kind, int sequence) {
  char name[64];
  // The remainders keep each field within its width, and the kind within one digit, so the name
  // keeps its fixed layout.
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d_%d", start.year % 10000,
                start.month % 100, start.day % 100, start.hour % 100, start.minute % 100,
                start.second % 100, kind % 10);
  std::string text = name;
  // Sequence 1 adds nothing; sequence 3 appends "_3" before ".mkv".
  if (sequence > 1) text += "_" + std::to_string(sequence);
  return text + std::string(kRecordingExtension);
}

std::optional<RecordingFileName> ParseRecordingFileName(std::string_view name) {
  if (!name.ends_with(kRecordingExtension)) return std::nullopt;
  name.remove_suffix(kRecordingExtension.size());
  RecordingFileName parsed;
  // Without the extension, a name needs at least 14 stamp digits, '_' and a kind digit.
  if (name.size() < 16 || name[14] != '_' || !ReadStamp(name, 6, parsed.start)) {
    return std::nullopt;
  }
  parsed.kind = Digits(name, 15, 1);
  if (parsed.kind != kKindContinuous && parsed.kind != kKindMotion) return std::nullopt;
  if (name.size() == 16) return parsed;
  const std::string_view sequence = name.substr(17);
  // A sequence is 1 to 4 digits with no leading zero, so "_01" and a bare "_" are refused.
  if (name[16] != '_' || sequence.empty() || sequence.size() > 4 || !AllDigits(sequence) ||
      sequence[0] == '0') {
    return std::nullopt;
  }
  parsed.sequence = Digits(sequence, 0, sequence.size());
  return parsed;
}

std::optional<RecordingKey> ParseRecordingKey(std::string_view text) {
  // Ten digits give a whole-hour key with minute 0; twelve digits give the first minute of a run.
  if (text.size() != 10 && text.size() != 12) return std::nullopt;
  LocalStamp stamp;
  if (!ReadStamp(text, text.size() == 12 ? 5 : 4, stamp)) return std::nullopt;
  return RecordingKey{stamp.year, stamp.month,  stamp.day,
                      stamp.hour, stamp.minute, text.size() == 10};
}

std::optional<CalendarDay> ParseListDay(std::string_view text) {
  // Anything after the eighth character must begin with ':'; a text shorter than 8 gets -1 fields
  // from Digits. Unlike ReadStamp, no 1970 bound is applied.
  if (text.size() > 8 && text[8] != ':') return std::nullopt;
  const CalendarDay day{Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2)};
  if (!LocalStamp{day.year, day.month, day.day}.IsValid()) return std::nullopt;
  return day;
}

}  // namespace orvane
