#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

class RecordingStore;
class ServiceEventLog;

// The size of the disc that holds a folder and the part of it a program without special rights
// may still fill.
struct DiscSpace {
  uint64_t totalBytes = 0;
  uint64_t availableBytes = 0;
};

// The disc of the folder, or of the nearest folder above it while it does not exist, as statvfs
// gives it; nullopt when it cannot be asked.
std::optional<DiscSpace> MeasureDiscSpace(const std::string& folder);

// A recording that may be deleted to make room: its file name and the bytes that deleting it
// gives back to the disc.
struct SpareRecording {
  std::string name;
  uint64_t bytes = 0;
};

// The names to delete, oldest first, until they give back at least `needed` bytes (every one when
// they cannot). files: in name (time) order.
std::vector<std::string> SelectForSpace(const std::vector<SpareRecording>& files, uint64_t needed);

// Keeps free space on the disc of the recordings so that recording goes on when the disc fills:
// when less than the reserve is free, deletes the oldest recordings until half a reserve more is
// free. Only plain files with one name, a name the recorder itself gives, are deleted; never the
// file being written nor one that began less than kRecentMinutes before now. Every deletion is
// one line of the log; the user is told once, until the disc has twice the reserve free again.
// Check belongs to one thread; set the listener before the first Check.
class DiscReserve {
 public:
  using SpaceProbe = std::function<std::optional<DiscSpace>(const std::string& folder)>;
  using NoticeListener = std::function<void(const std::string& text)>;
  static constexpr int kRecentMinutes = 2;

  // reserveMb: the [VideoStorage] ReserveMb value (see RecordingReserveBytes).
  DiscReserve(RecordingStore& store, int reserveMb, ServiceEventLog* log,
              SpaceProbe probe = MeasureDiscSpace);

  // Told, with a text for the user, when recordings are deleted for space for the first time.
  void SetNoticeListener(NoticeListener listener) { listener_ = std::move(listener); }

  // The reserve on the folder's disc in bytes; 0 when there is none or the disc cannot be measured.
  uint64_t ReserveBytes() const;

  // Measures the disc and deletes what the reserve asks for.
  void Check(std::chrono::system_clock::time_point now, const std::string& activeFile);

 private:
  std::vector<SpareRecording> SpareRecordings(std::chrono::system_clock::time_point now,
                                              const std::string& activeFile);

  RecordingStore& store_;
  int reserveMb_;
  ServiceEventLog* log_;
  SpaceProbe probe_;
  NoticeListener listener_;
  bool userTold_ = false;         // within the current shortage
  bool exhaustedLogged_ = false;  // nothing was left to delete, and the log says so
  bool probeFailed_ = false;
  std::unordered_set<std::string> undeletable_;  // logged once each, not tried again
};

}  // namespace orvane
