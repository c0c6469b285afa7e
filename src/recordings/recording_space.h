#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// How long the free disc space of the recordings folder lasts at the rate the service recorded
// in the last 24 hours.
struct RecordingSpace {
  // Fewer minutes of recording than this in the last day tell too little about the rate.
  static constexpr int kMinimumMinutes = 10;

  uint64_t freeBytes = 0;     // free for recordings: the disc's free space less the reserve
  uint64_t lastDayBytes = 0;  // size of the files written in the 24 hours before now
  int recordedMinutes = 0;    // minutes that have a file among them
  // From the beginning of the oldest of them to now, which is the time they were recorded in.
  int64_t observedSeconds = 0;

  // Whole days of recording that still fit, at the rate of the observed time (a day at most):
  // steady from the first minutes of a continuous recording on. nullopt while the last day holds
  // fewer than kMinimumMinutes minutes of recording.
  std::optional<uint64_t> DaysLeft() const;
};

// Measures the folder: the space free for it beyond the reserve the service keeps (reserveMb as
// [VideoStorage] ReserveMb gives it) and the recording files modified in the last 24 hours.
// nullopt when the folder is not set or cannot be read.
std::optional<RecordingSpace> MeasureRecordingSpace(const std::string& folder, int reserveMb);

// Whether a warning is due: below one day left, once until the estimate is back at a day or more.
class LowSpaceWarning {
 public:
  // True exactly when the warning is to be shown now. An unknown estimate changes nothing.
  bool Update(std::optional<uint64_t> daysLeft);

 private:
  bool warned_ = false;
};

}  // namespace orvane
