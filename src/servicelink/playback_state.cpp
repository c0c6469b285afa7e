/*
 * Checks frame timestamps and formats the playback state as clock and calendar text. Each text
 * method reads its fields through the class's lock, via the accessors or directly, so writers
 * elsewhere see consistent values.
 */
#include "servicelink/playback_state.h"

#include <cstdio>

namespace orvane {

namespace {

std::string ClockText(uint64_t seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buffer;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

bool FrameTimestamp::IsValid() const {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // February gets 29 days only in leap years: 1900 is not one, 2000 is.
  int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  // The fields are signed ints read from bytes or set by callers, so the lower bounds are checked
  // as well.
  return day <= days && hour < 24 && minute < 60 && second < 60 && millisecond < 1000 &&
         hour >= 0 && minute >= 0 && second >= 0 && millisecond >= 0;
}

int32_t PlaybackState::TakeRequestedFrame() {
  std::lock_guard lock(mutex_);
  int32_t frame = requestedFrame_;
  requestedFrame_ = -1;
  return frame;
}

void PlaybackState::SetFrameTime(const FrameTimestamp& time) {
  if (time.IsValid()) Write(frameTime_, time);
}

void PlaybackState::SetDescription(uint16_t framesPerSecond, uint32_t durationSeconds,
                                   uint32_t frameCount, int32_t viewCamera) {
  std::lock_guard lock(mutex_);
  // A zero rate is kept out because PositionText divides by the rate.
  if (framesPerSecond != 0) framesPerSecond_ = framesPerSecond;
  durationSeconds_ = durationSeconds;
  frameCount_ = frameCount;
  viewCamera_ = viewCamera;
}

std::string PlaybackState::DurationText() const {
  return ClockText(DurationSeconds());
}

std::string PlaybackState::PositionText() const {
  std::lock_guard lock(mutex_);
  // The frame index becomes milliseconds, then rounds to the nearest second: frame 25 at 10 fps is
  // 2500 ms, shown as 00:00:03.
  uint64_t ms = uint64_t{frameIndex_} * 1000 / static_cast<uint64_t>(framesPerSecond_);
  return ClockText((ms + 500) / 1000);
}

std::string PlaybackState::FrameTimeText() const {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  FrameTimestamp t = FrameTime();
  // An invalid time, such as the zeroed default before any frame time arrives, gives empty text,
  // which also keeps the month index inside kMonths.
  if (!t.IsValid()) return {};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d %s %02d %02d:%02d:%02d", t.year, kMonths[t.month - 1],
                t.day, t.hour, t.minute, t.second);
  return buffer;
}

}  // namespace orvane
