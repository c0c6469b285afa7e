#include "recordings/recording_space.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "recordings/recording_files.h"

namespace orvane {

namespace fs = std::filesystem;

std::optional<uint64_t> RecordingSpace::DaysLeft() const {
  if (lastDayBytes == 0) return std::nullopt;
  return freeBytes / lastDayBytes;
}

std::optional<RecordingSpace> MeasureRecordingSpace(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  if (error) return std::nullopt;
  RecordingSpace measured;
  measured.freeBytes = space.available;
  const auto since = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    if (!IsRecordingFileName(it->path().filename().string())) continue;
    const auto written = it->last_write_time(fileError);
    const uintmax_t size = it->file_size(fileError);
    if (!fileError && written >= since) measured.lastDayBytes += size;
  }
  if (error) return std::nullopt;
  return measured;
}

bool LowSpaceWarning::Update(std::optional<uint64_t> daysLeft) {
  if (!daysLeft) return false;
  if (*daysLeft >= 1) {
    warned_ = false;
    return false;
  }
  if (warned_) return false;
  warned_ = true;
  return true;
}

}  // namespace orvane
