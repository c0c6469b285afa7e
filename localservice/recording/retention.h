#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "recording/recording_store.h"

namespace orvane {

class ServiceEventLog;

struct RetentionLimits {
  int expireDays = 7;
  int limitMb = 0;  // 0 = no limit
};

// The recordings to delete, oldest first: every file that began more than expireDays days before
// now, then the oldest of the rest while their total size is above the limit. The file being
// written is never chosen. files: in name (time) order.
std::vector<std::string> SelectExpiredRecordings(const std::vector<StoredRecording>& files,
                                                 std::chrono::system_clock::time_point now,
                                                 const RetentionLimits& limits,
                                                 const std::string& activeFile);

// Deletes what SelectExpiredRecordings chooses among the store's files; logs what it did.
void ApplyRetention(RecordingStore& store, std::chrono::system_clock::time_point now,
                    const RetentionLimits& limits, const std::string& activeFile,
                    ServiceEventLog* log);

}  // namespace orvane
