/*
 * Chooses old recordings by age and total size, then deletes them from the store's folder, logging
 * each failure and the number deleted.
 */
#include "recording/retention.h"

#include <cstdio>

#include "service_event_log.h"

namespace orvane {

std::vector<std::string> SelectExpiredRecordings(const std::vector<StoredRecording>& files,
                                                 std::chrono::system_clock::time_point now,
                                                 const RetentionLimits& limits,
                                                 const std::string& activeFile) {
  const auto oldest = now - std::chrono::hours(24) * limits.expireDays;
  // Megabytes become bytes by a shift of 20, so 500 becomes 524288000.
  const uintmax_t limit = static_cast<uintmax_t>(limits.limitMb) << 20;
  uintmax_t total = 0;
  // The total includes the active file, which is skipped below but still counts toward the limit.
  for (const StoredRecording& file : files) total += file.size;
  std::vector<std::string> chosen;
  for (const StoredRecording& file : files) {
    if (file.name == activeFile) continue;
    const bool expired = FromLocalStamp(file.parsed.start) < oldest;
    const bool overLimit = limits.limitMb > 0 && total > limit;
    // Names run in time order. With a 100 MB limit and files of 60, 50 and 30 MB, none expired,
    // only the first is chosen, which leaves a total of 80.
    if (!expired && !overLimit) break;  // the rest are newer and the total fits
    chosen.push_back(file.name);
    total -= file.size;
  }
  return chosen;
}

void ApplyRetention(RecordingStore& store, std::chrono::system_clock::time_point now,
                    const RetentionLimits& limits, const std::string& activeFile,
                    ServiceEventLog* log) {
  const std::vector<std::string> names =
      SelectExpiredRecordings(store.AllFiles(), now, limits, activeFile);
  int deleted = 0;
  for (const std::string& name : names) {
    if (std::remove((store.folder() + name).c_str()) == 0) {
      ++deleted;
    } else if (log) {
      log->Write("Cannot delete the old recording " + name);
    }
  }
  if (deleted > 0 && log) {
    log->Write("Deleted " + std::to_string(deleted) + " old recording files");
  }
}

}  // namespace orvane
