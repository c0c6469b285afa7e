/*
 * Measures the disc under the recordings folder and, when free space falls below the reserve,
 * deletes the oldest deletable recordings and reports it. SpareRecordings filters the store's
 * files and SelectForSpace picks the leading ones from that list. Check ties them together and
 * keeps flags so that the log and the user hear of a shortage once rather than on every call.
 */
#include "recording/disc_reserve.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/settings_catalogue.h"
#include "recording/recording_store.h"
#include "service_event_log.h"

namespace orvane {

namespace {

std::string Megabytes(uint64_t bytes) {
  char text[32];
  // A megabyte here is 1 << 20 bytes, so 1572864 bytes prints "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// "2024-05-10 12:00" of a recording's name.
std::string StartOf(const std::string& name) {
  const auto parsed = ParseRecordingFileName(name);
  if (!parsed) return name;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parsed->start.year % 10000,
                parsed->start.month % 100, parsed->start.day % 100, parsed->start.hour % 100,
                parsed->start.minute % 100);
  return text;
}

}  // namespace

std::optional<DiscSpace> MeasureDiscSpace(const std::string& folder) {
  // A folder not made yet will be on the disc of the nearest folder above it that exists.
  std::filesystem::path path = folder;
  struct statvfs disc {};
  // Walks up while the path does not exist: if /a/b/c is missing it tries /a/b, then /a. Any other
  // error, or a path with nothing left to remove, gives nullopt.
  while (statvfs(path.c_str(), &disc) != 0) {
    if (errno != ENOENT || !path.has_relative_path()) return std::nullopt;
    // A trailing slash leaves an empty file name, so "/a/b/" has to drop two steps to reach "/a".
    path = path.has_filename() ? path.parent_path() : path.parent_path().parent_path();
  }
  return DiscSpace{static_cast<uint64_t>(disc.f_blocks) * disc.f_frsize,
                   static_cast<uint64_t>(disc.f_bavail) * disc.f_frsize};
}

std::vector<std::string> SelectForSpace(const std::vector<SpareRecording>& files, uint64_t needed) {
  std::vector<std::string> chosen;
  uint64_t freed = 0;
  for (const SpareRecording& file : files) {
    if (freed >= needed) break;
    chosen.push_back(file.name);
    freed += file.bytes;
  }
  return chosen;
}

DiscReserve::DiscReserve(RecordingStore& store, int reserveMb, ServiceEventLog* log,
                         SpaceProbe probe)
    : store_(store), reserveMb_(reserveMb), log_(log), probe_(std::move(probe)) {}

uint64_t DiscReserve::ReserveBytes() const {
  const auto space = probe_(store_.folder());
  return space ? cfg::RecordingReserveBytes(space->totalBytes, reserveMb_) : 0;
}

std::vector<SpareRecording> DiscReserve::SpareRecordings(std::chrono::system_clock::time_point now,
                                                         const std::string& activeFile) {
  const auto recent = now - std::chrono::minutes(kRecentMinutes);
  std::vector<SpareRecording> spare;
  for (const StoredRecording& file : store_.AllFiles()) {
    if (file.name == activeFile || undeletable_.contains(file.name)) continue;
    // Only a name the recorder itself would give: the parser accepts a few spellings it never
    // writes.
    const RecordingFileName& parsed = file.parsed;
    if (FormatRecordingFileName(parsed.start, parsed.kind, parsed.sequence) != file.name) continue;
    if (FromLocalStamp(parsed.start) > recent) continue;
    // A link, or a name that shares its bytes with another, gives nothing back.
    struct stat info {};
    if (lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
      continue;
    }
    // st_blocks counts 512-byte units, so this is the space the file takes on disc, which can
    // differ from its length.
    spare.push_back({file.name, static_cast<uint64_t>(info.st_blocks) * 512});
  }
  return spare;
}

void DiscReserve::Check(std::chrono::system_clock::time_point now, const std::string& activeFile) {
  const std::string& folder = store_.folder();
  const auto space = probe_(folder);
  if (!space) {
    if (!probeFailed_ && log_) log_->Write("Cannot measure the free space of " + folder);
    probeFailed_ = true;
    return;
  }
  probeFailed_ = false;
  const uint64_t reserve = cfg::RecordingReserveBytes(space->totalBytes, reserveMb_);
  const uint64_t available = space->availableBytes;
  // A zero reserve, or enough free space, ends the check without deleting anything.
  if (reserve == 0 || available >= reserve) {
    // The shortage is over once the disc has room for a while again.
    if (available / 2 >= reserve) {
      userTold_ = false;
      exhaustedLogged_ = false;
    }
    return;
  }
  const std::string shortage = "Only " + Megabytes(available) + " free on the disc of " + folder +
                               ", under the reserve of " + Megabytes(reserve);
  // Aims at one and a half reserves free: with a 100 MB reserve and 40 MB free, needed is 150 - 40
  // = 110 MB.
  const uint64_t needed = reserve + reserve / 2 - available;
  std::vector<std::string> deleted;
  uint64_t freed = 0;
  const std::vector<SpareRecording> spare = SpareRecordings(now, activeFile);
  // The chosen are the first of the spare ones, in their order.
  const std::vector<std::string> chosen = SelectForSpace(spare, needed);
  // chosen is the leading part of spare, so spare[i].bytes is the size of chosen[i].
  for (size_t i = 0; i < chosen.size(); ++i) {
    const std::string& name = chosen[i];
    if (unlink((folder + name).c_str()) != 0) {
      if (errno == ENOENT) continue;  // deleted by someone else meanwhile
      // A file that cannot be deleted is left out of later checks, so its error is logged once and
      // later checks choose among the others.
      undeletable_.insert(name);
      if (log_) {
        log_->Write("Cannot delete the old recording " + name +
                    " to make room: " + std::strerror(errno));
      }
      continue;
    }
    deleted.push_back(name);
    freed += spare[i].bytes;
  }
  // Nothing was freed: this is logged, and the user told, once each until free space recovers to
  // twice the reserve.
  if (deleted.empty()) {
    if (!exhaustedLogged_ && log_)
      log_->Write(shortage + ", and no older recording is left to delete");
    exhaustedLogged_ = true;
    if (!userTold_ && listener_) {
      listener_(
          "icoWThe disc of the recordings is almost full and holds no older recording to delete: "
          "free some space, or recording stops when the disc is full.");
    }
    userTold_ = true;
    return;
  }
  // Deleting worked again, so a later run with nothing left to delete is logged anew.
  exhaustedLogged_ = false;
  // deleted keeps the order of spare, oldest first, so its front and back bound the range.
  const std::string range =
      deleted.size() == 1 ? deleted.front() : deleted.front() + " to " + deleted.back();
  if (log_) {
    log_->Write(shortage + ": deleted the " + std::to_string(deleted.size()) +
                " oldest recording files (" + range + ", " + Megabytes(freed) + ")");
  }
  if (!userTold_ && listener_) {
    // StartOf turns the names into start times for the user; a name it cannot parse is shown as it
    // is.
    const std::string from = StartOf(deleted.front());
    const std::string to = StartOf(deleted.back());
    listener_("icoWThe disc of the recordings is almost full: the oldest recordings (" +
              (from == to ? from : from + " to " + to) +
              ") were deleted so that recording goes on. Free some space to keep more.");
  }
  userTold_ = true;
}

}  // namespace orvane
