#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// How long the free disc space of the recordings folder lasts at the rate the service recorded
// in the last 24 hours.
struct RecordingSpace {
  uint64_t freeBytes = 0;
  uint64_t lastDayBytes = 0;  // size of the files written in the 24 hours before now

  // Whole days of recording that still fit; nullopt when nothing was recorded in the last day.
  std::optional<uint64_t> DaysLeft() const;
};

// Measures the folder: the space free for it and the recording files modified in the last 24
// hours. nullopt when the folder is not set or cannot be read.
std::optional<RecordingSpace> MeasureRecordingSpace(const std::string& folder);

// Whether a warning is due: below one day left, once until the estimate is back at a day or more.
class LowSpaceWarning {
 public:
  // True exactly when the warning is to be shown now. An unknown estimate changes nothing.
  bool Update(std::optional<uint64_t> daysLeft);

 private:
  bool warned_ = false;
};

}  // namespace orvane
