#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "servicelink/playback_state.h"

namespace orvane {

// A moment in local time, broken down as the recording file names, the day record and the frame
// time of the picture stream carry it.
using LocalStamp = FrameTimestamp;

// The moments the system clock holds (it counts nanoseconds, about 292 years either side of 1970),
// less a year at each end so that an offset added to one of them (a frame time, an hour, a day)
// stays inside. Times read from files and commands are kept within this many microseconds of 1970.
inline constexpr int64_t kClockRangeMicroseconds =
    std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::duration::max())
        .count() -
    int64_t{366} * 24 * 3600 * 1000 * 1000;

LocalStamp ToLocalStamp(std::chrono::system_clock::time_point when);
// The moment of a local time (a time that occurs twice at the end of summer time gives the first);
// a year beyond the clock's range gives the range's end.
std::chrono::system_clock::time_point FromLocalStamp(const LocalStamp& stamp);
// "YYYYMMDDhhmmss": the stamp, or nullopt when the text is not a real date and time.
std::optional<LocalStamp> ParseSecondStamp(std::string_view text);

// Minute kinds of the day record: what was recording when a minute was written.
inline constexpr int kKindNothing = 0;
inline constexpr int kKindContinuous = 1;  // manual or scheduled recording
inline constexpr int kKindMotion = 2;      // recording started by motion

// Recording files are named after the local time of their first frame, to the second, then the
// kind and, when a file of that second exists already, a sequence number from 2:
// "YYYYMMDDhhmmss_K.mkv" or "YYYYMMDDhhmmss_K_N.mkv". The first twelve digits are the minute the
// panel lists and deletes by.
inline constexpr std::string_view kRecordingExtension = ".mkv";

struct RecordingFileName {
  LocalStamp start;  // to the second
  int kind = kKindContinuous;
  int sequence = 1;
};

std::string FormatRecordingFileName(const LocalStamp& start, int kind, int sequence = 1);
// nullopt for a name that is not one of ours (wrong form, impossible date or time, unknown kind).
std::optional<RecordingFileName> ParseRecordingFileName(std::string_view name);

// A recording as the panel names it: the 12-digit key of a run (date, hour, first minute) or the
// 10-digit key of a whole hour.
struct RecordingKey {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;  // first minute of a run; 0 for an hour
  bool wholeHour = false;
};

std::optional<RecordingKey> ParseRecordingKey(std::string_view text);

struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The day of a list request: "YYYYMMDD", optionally followed by ':' and anything.
std::optional<CalendarDay> ParseListDay(std::string_view text);

}  // namespace orvane
