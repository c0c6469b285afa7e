#include "recordings/recording_space.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/settings_catalogue.h"
#include "recordings/recording_files.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDaySeconds = 24 * 3600;

}  // namespace

std::optional<uint64_t> RecordingSpace::DaysLeft() const {
  if (recordedMinutes < kMinimumMinutes || lastDayBytes == 0) return std::nullopt;
  // The files cover at least their whole minutes (all but the one being written), and the rate is
  // that of one day at most.
  const int64_t seconds =
      std::clamp<int64_t>(observedSeconds, int64_t{recordedMinutes - 1} * 60, kDaySeconds);
  using Wide = unsigned __int128;
  return static_cast<uint64_t>(Wide{freeBytes} * static_cast<uint64_t>(seconds) /
                               (Wide{lastDayBytes} * kDaySeconds));
}

std::optional<RecordingSpace> MeasureRecordingSpace(const std::string& folder, int reserveMb) {
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  if (error) return std::nullopt;
  RecordingSpace measured;
  const uint64_t reserve = cfg::RecordingReserveBytes(space.capacity, reserveMb);
  measured.freeBytes = space.available > reserve ? space.available - reserve : 0;
  const auto now = fs::file_time_type::clock::now();
  const auto since = now - std::chrono::hours(24);
  auto oldest = now;
  std::set<std::string> minutes;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const std::string name = it->path().filename().string();
    if (!IsRecordingFileName(name)) continue;
    const auto written = it->last_write_time(fileError);
    const uintmax_t size = it->file_size(fileError);
    if (fileError || written < since) continue;
    measured.lastDayBytes += size;
    minutes.insert(
        name.substr(0, 12));  // files of one minute (a new kind, a new camera) count once
    oldest = std::min(oldest, written);
  }
  if (error) return std::nullopt;
  measured.recordedMinutes = static_cast<int>(minutes.size());
  // A file is last written at the end of its minute, so the oldest began a minute before.
  if (!minutes.empty()) {
    measured.observedSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - oldest).count() + 60;
  }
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
