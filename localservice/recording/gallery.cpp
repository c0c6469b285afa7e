/*
 * Saves one picture per camera slot into the gallery folder at a set interval, and deletes
 * pictures older than the storage days. Each file is named by local time, slot and camera.
 * GalleryFileName and GalleryPictureTime are the two sides of that name: Prune removes only files
 * whose name parses back, so other files in the folder are left alone.
 */
#include "recording/gallery.h"

#include <dirent.h>

#include <cstdio>

#include "platform/private_file.h"
#include "platform/shared_folder.h"
#include "recording/recording_engine.h"
#include "recording/recording_names.h"
#include "service_event_log.h"

namespace orvane {

namespace {

constexpr std::string_view kGalleryExtension = ".jpg";
constexpr size_t kMaxCameraNameInFile = 40;

}  // namespace

std::string GalleryFileName(std::chrono::system_clock::time_point when, int slot,
                            std::string_view camera) {
  const LocalStamp t = ToLocalStamp(when);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d_%d_", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, slot % 10);
  std::string name = stamp;
  // Up to 40 characters of the camera name are kept, each letter or digit as it is and any other
  // byte made '_', including each byte of a multi-byte character. "Front door" gives "Front_door".
  for (const char c : camera.substr(0, kMaxCameraNameInFile)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name.push_back(plain ? c : '_');
  }
  return name + std::string(kGalleryExtension);
}

std::optional<std::chrono::system_clock::time_point> GalleryPictureTime(std::string_view name) {
  // Only the 14-character stamp, the slot digit 1 to 4, the two underscores and the extension are
  // checked; the camera part may be anything, even empty.
  if (name.size() < 17 + kGalleryExtension.size() || !name.ends_with(kGalleryExtension) ||
      name[14] != '_' || name[15] < '1' || name[15] > '4' || name[16] != '_') {
    return std::nullopt;
  }
  const auto stamp = ParseSecondStamp(name.substr(0, 14));
  if (!stamp) return std::nullopt;
  return FromLocalStamp(*stamp);
}

Gallery::Gallery(GallerySettings settings, FrameSource& source, ServiceEventLog* log)
    : settings_(std::move(settings)), source_(source), log_(log) {}

void Gallery::Tick(std::chrono::system_clock::time_point now) {
  // The first Tick after construction always captures; later ones wait until the interval since
  // the last capture has passed.
  if (!settings_.enabled || (next_ && now < *next_)) return;
  // The next time is set before capturing, so a failed capture is not retried until the next
  // interval.
  next_ = now + std::chrono::minutes(settings_.intervalMinutes);
  std::string error;
  bool ok = MakeRecordFolder(settings_.folder, error);
  // A folder that cannot be made skips every capture, and its error is kept for the log.
  for (int slot = 1; ok && slot <= 4; ++slot) {
    const auto picture = source_.Capture(slot, now);
    if (!picture) continue;
    // A picture that cannot be saved (its name taken by a link, say) does not keep the others.
    std::string why;
    if (!WriteNewFile(settings_.folder + GalleryFileName(now, slot, picture->camera), picture->jpeg,
                      kRecordFileMode, why)) {
      error = why;
    }
  }
  ok = error.empty();
  // Only the first of a run of failing ticks is logged; a success clears failed_.
  if (!ok && !failed_ && log_) log_->Write("Cannot save gallery pictures: " + error);
  failed_ = !ok;
}

void Gallery::Prune(std::chrono::system_clock::time_point now) {
  if (!settings_.enabled) return;
  const auto oldest = now - std::chrono::hours(24) * settings_.storageDays;
  DIR* dir = opendir(settings_.folder.c_str());
  if (!dir) return;
  int deleted = 0;
  while (const dirent* entry = readdir(dir)) {
    const auto taken = GalleryPictureTime(entry->d_name);
    // Files whose names do not parse, or that are newer than the limit, are kept; a failed remove
    // is neither counted nor logged.
    if (taken && *taken < oldest && std::remove((settings_.folder + entry->d_name).c_str()) == 0) {
      ++deleted;
    }
  }
  closedir(dir);
  if (deleted > 0 && log_) {
    log_->Write("Deleted " + std::to_string(deleted) + " old gallery pictures");
  }
}

}  // namespace orvane
