/*
 * Loads the recording and gallery settings, replacing out-of-range values with the setting's
 * default and storing the default recordings folder when none is set.
 */
#include "recording/recording_settings.h"

#include "base/settings.h"
#include "service_event_log.h"

namespace orvane {

namespace {

constexpr int kMaxDays = 3650;
constexpr int kMaxIntervalMinutes = 60;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A value outside [low, high] gives the fallback, not the nearest bound: 0 days becomes the
// default.
int InRange(int value, int low, int high, int fallback) {
  return value >= low && value <= high ? value : fallback;
}

}  // namespace

std::string DefaultVideoFolder() {
  return DataFolder() + "Recordings/";
}

RecordingSettings ReadRecordingSettings(ServiceEventLog* log) {
  RecordingSettings s;
  s.videoFolder = WithSlash(ReadSetting(cfg::kVideoDir));
  // An unset recordings folder gets the default, which is written back; a failed write is only
  // logged.
  if (s.videoFolder.empty()) {
    s.videoFolder = DefaultVideoFolder();
    const std::string error = WriteSetting(cfg::kVideoDir, s.videoFolder);
    if (!error.empty() && log) log->Write("Cannot store the recordings folder: " + error);
  }
  s.expireDays = InRange(ReadSetting(cfg::kExpireDays), 1, kMaxDays, cfg::kExpireDays.def);
  // A negative size limit is read as 0.
  s.limitMb = std::max(ReadSetting(cfg::kLimitMb), 0);
  s.reserveMb = ReadSetting(cfg::kReserveMb);
  s.galleryEnabled = ReadSetting(cfg::kGalleryEnabled);
  s.galleryIntervalMinutes = InRange(ReadSetting(cfg::kGalleryInterval), 1, kMaxIntervalMinutes,
                                     cfg::kGalleryInterval.def);
  s.galleryDays =
      InRange(ReadSetting(cfg::kGalleryStorageDays), 1, kMaxDays, cfg::kGalleryStorageDays.def);
  s.galleryFolder = WithSlash(ReadSetting(cfg::kGalleryDir));
  // The gallery default is used without being stored.
  if (s.galleryFolder.empty()) s.galleryFolder = DefaultGalleryFolder();
  return s;
}

}  // namespace orvane
