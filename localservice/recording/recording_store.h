#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "recording/recording_names.h"

namespace orvane {

class ServiceEventLog;

// One recording file of the storage folder.
struct StoredRecording {
  std::string name;
  std::string path;
  RecordingFileName parsed;
  uintmax_t size = 0;
  int64_t modified = 0;  // seconds since the epoch
};

// The recording files of the storage folder, read from the folder at every call so that files
// added or deleted by others are seen. Only names of our own form count; other files are left
// alone. Safe to call from any thread.
class RecordingStore {
 public:
  // A file that does not look readable is not reported as broken until it has been left alone
  // this long: it may still be being written.
  static constexpr int64_t kWritingGraceSeconds = 10;

  RecordingStore(std::string folder, ServiceEventLog* log);

  const std::string& folder() const { return folder_; }

  // The day's files that look readable, in name order (which is time order). A file that does not
  // is skipped and logged once.
  std::vector<StoredRecording> FilesOfDay(const CalendarDay& day);
  // The 389-byte recordings list of the day.
  std::string DayRecord(const CalendarDay& day);
  // The files of a recording as the panel names it: a run is its first minute and every following
  // minute of the hour up to the first one without a file; an hour is all its recorded minutes.
  // Empty when the key's first minute has no file.
  std::vector<StoredRecording> FilesOf(const RecordingKey& key);
  // Every file of ours, readable or not, in name order.
  std::vector<StoredRecording> AllFiles();

 private:
  struct Checked {
    uintmax_t size = 0;
    int64_t modified = 0;
    bool readable = false;
  };

  // prefix: only names beginning with it are read.
  std::vector<StoredRecording> List(const std::string& prefix);
  bool LooksReadable(const StoredRecording& file);

  std::string folder_;
  ServiceEventLog* log_;
  std::mutex mutex_;  // guards checked_
  std::unordered_map<std::string, Checked> checked_;
};

// Whether the first bytes of a file are those of a recording with at least one cluster of
// pictures: the container's signature at the start and a cluster after its header.
bool HasRecordingSignature(std::string_view head);

}  // namespace orvane
