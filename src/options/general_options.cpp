/*
 * Loads, checks and saves the general options: the autostart entry, the update check, video
 * storage and the picture gallery. Loaded and shown values are compared group by group through
 * StorageDiffers and GalleryDiffers. Only groups that changed are validated and written.
 * FolderProblem tests a folder by really creating and deleting a file in it. SaveGeneral stops at
 * the first failed settings write and touches autostart last, after every setting was stored.
 */
#include "options/general_options.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/l10n.h"
#include "base/settings.h"
#include "options/connection_options.h"
#include "platform/autostart.h"

namespace orvane {

namespace fs = std::filesystem;

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

int EditedNumber(const std::string& text, int current, int min, int max) {
  const std::string digits = TrimmedText(text);
  long long value = 0;
  // Parsing into long long accepts a leading '-' but not '+' or blanks. Any text that leaves
  // characters unread counts as not a number.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || end != digits.data() + digits.size()) return std::clamp(current, min, max);
  // On overflow, from_chars leaves value untouched, so the sign picks the nearer limit: a
  // twenty-digit number with max 365 gives 365, and a long negative gives min.
  if (ec == std::errc::result_out_of_range) value = digits.front() == '-' ? min : max;
  // Example: "400" in the range 1..365 gives 365. "abc" with current 7 gives 7, because the
  // not-a-number path above also clamps current.
  return static_cast<int>(std::clamp<long long>(value, min, max));
}

GeneralOptions LoadGeneralOptions(const std::string& executable) {
  GeneralOptions o;
  const AutostartEntry entry = ReadAutostartEntry();
  // An unreadable entry shows as unknown, with its reason. A missing entry, or one that runs
  // another command, stays kOff as set by the default.
  if (entry.state == AutostartEntry::kUnreadable) {
    o.autostart = AutostartChoice::kUnknown;
    o.autostartError = entry.error;
  } else if (entry.state == AutostartEntry::kPresent &&
             entry.command == AutostartCommand(executable)) {
    o.autostart = AutostartChoice::kOn;
  }
  o.autoCheck = ReadSetting(cfg::kAutoCheck);
  o.storageFolder = WithoutTrailingSlash(ReadSetting(cfg::kVideoDir));
  o.storageDays = ReadSetting(cfg::kExpireDays);
  // The setting holds megabytes and the page shows gigabytes. Integer division drops the
  // remainder, so 1500 MB shows as 1, and a later storage save writes 1024.
  o.storageGb = ReadSetting(cfg::kLimitMb) / 1024;
  o.galleryEnabled = ReadSetting(cfg::kGalleryEnabled);
  o.galleryDays = ReadSetting(cfg::kGalleryStorageDays);
  o.galleryInterval = ReadSetting(cfg::kGalleryInterval);
  std::string gallery = ReadSetting(cfg::kGalleryDir);
  // An unset gallery folder shows the default. Any gallery save then writes that default folder
  // out explicitly.
  o.galleryFolder = WithoutTrailingSlash(gallery.empty() ? DefaultGalleryFolder() : gallery);
  return o;
}

bool StorageDiffers(const GeneralOptions& a, const GeneralOptions& b) {
  return a.storageFolder != b.storageFolder || a.storageDays != b.storageDays ||
         a.storageGb != b.storageGb;
}

bool GalleryDiffers(const GeneralOptions& a, const GeneralOptions& b) {
  return a.galleryEnabled != b.galleryEnabled || a.galleryDays != b.galleryDays ||
         a.galleryInterval != b.galleryInterval || a.galleryFolder != b.galleryFolder;
}

bool GeneralModified(const GeneralOptions& loaded, const GeneralOptions& shown) {
  // The update box is compared with the stored setting, read again now, rather than with the
  // loaded copy.
  return loaded.autostart != shown.autostart || shown.autoCheck != ReadSetting(cfg::kAutoCheck) ||
         StorageDiffers(loaded, shown) || GalleryDiffers(loaded, shown);
}

std::string FolderProblem(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return "not an absolute path";
  std::error_code ec;
  fs::path path = folder;
  // The nearest part of the path that exists decides: it must be a folder we may write to.
  while (!fs::exists(path, ec)) {
    // The root has no relative path, so the walk upward always stops there. When exists fails with
    // an error in ec, it reports false, so that part also counts as absent and the walk goes on.
    if (!path.has_relative_path()) break;
    path = path.parent_path();
  }
  // Example: for "/srv/video/new" where only "/srv" exists, the folder test and the probe file
  // both apply to "/srv".
  if (!fs::is_directory(path, ec)) return path.string() + " is not a folder";
  // Permission bits do not tell for every user and file system: make a file there and remove it.
  std::string probe = (path / ".orvane-probe-XXXXXX").string();
  // mkstemp replaces the six X's in place and creates a new file exclusively, so no existing file
  // is touched. On failure, errno gives the reason shown.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return path.string() + ": " + std::generic_category().message(errno);
  // The probe file is closed and removed at once, under the name mkstemp wrote into probe.
  close(fd);
  unlink(probe.c_str());
  return {};
}

namespace {

bool InRange(int value, int min, int max) {
  return value >= min && value <= max;
}

// A detail, such as FolderProblem's reason, goes on its own line below the translated message.
GeneralProblem Problem(GeneralProblem::Field field, const std::string& key,
                       const std::string& detail = {}) {
  GeneralProblem p;
  p.field = field;
  p.message = Text(key);
  if (!detail.empty()) p.message += "\n" + detail;
  return p;
}

// A folder as stored: with exactly one trailing '/'; no folder stays empty (not the root folder),
// so the service keeps choosing its default.
std::string FolderSetting(const std::string& folder) {
  return folder.empty() ? std::string() : WithoutTrailingSlash(folder) + "/";
}

}  // namespace

GeneralProblem ValidateGeneral(const GeneralOptions& loaded, const GeneralOptions& shown) {
  using F = GeneralProblem;
  if (StorageDiffers(loaded, shown)) {
    // A folder is tested only when it changed. An unchanged folder does not block saving the
    // group's other values.
    if (shown.storageFolder != loaded.storageFolder) {
      std::string why = FolderProblem(shown.storageFolder);
      if (!why.empty()) return Problem(F::kStorageFolder, "set_storageFolderBad", why);
    }
    if (!InRange(shown.storageDays, kMinDays, kMaxDays))
      return Problem(F::kStorageDays, "set_numberOutOfRange");
    // A limit of 0 means no limit and skips the range check; any other value must lie within
    // 1..365.
    if (shown.storageGb != 0 && !InRange(shown.storageGb, kMinGb, kMaxGb))
      return Problem(F::kStorageGb, "set_numberOutOfRange");
  }
  // Storage is checked before the gallery, so only the first problem found is reported.
  if (GalleryDiffers(loaded, shown)) {
    if (shown.galleryFolder != loaded.galleryFolder) {
      std::string why = FolderProblem(shown.galleryFolder);
      if (!why.empty()) return Problem(F::kGalleryFolder, "set_galleryFolderBad", why);
    }
    if (!InRange(shown.galleryDays, kMinDays, kMaxDays))
      return Problem(F::kGalleryDays, "set_numberOutOfRange");
    if (!InRange(shown.galleryInterval, kMinGalleryInterval, kMaxGalleryInterval))
      return Problem(F::kGalleryInterval, "set_numberOutOfRange");
  }
  return {};
}

bool SaveGeneral(const GeneralOptions& loaded, const GeneralOptions& shown,
                 const std::string& executable, bool& restartNeeded, std::string& error) {
  restartNeeded = false;
  const bool storage = StorageDiffers(loaded, shown);
  const bool gallery = GalleryDiffers(loaded, shown);
  std::string failure;
  // write keeps only the first failure. Each write is also guarded by failure.empty(), so nothing
  // is written after a failure.
  auto write = [&failure](std::string result) {
    if (failure.empty()) failure = std::move(result);
  };
  if (storage) {
    write(WriteSetting(cfg::kVideoDir, FolderSetting(shown.storageFolder)));
    if (failure.empty()) write(WriteSetting(cfg::kExpireDays, shown.storageDays));
    // Gigabytes are stored as megabytes, so 2 is written as 2048.
    if (failure.empty()) write(WriteSetting(cfg::kLimitMb, shown.storageGb * 1024));
  }
  if (gallery && failure.empty()) {
    write(WriteSetting(cfg::kGalleryEnabled, shown.galleryEnabled));
    if (failure.empty()) write(WriteSetting(cfg::kGalleryStorageDays, shown.galleryDays));
    if (failure.empty()) write(WriteSetting(cfg::kGalleryInterval, shown.galleryInterval));
    if (failure.empty()) write(WriteSetting(cfg::kGalleryDir, FolderSetting(shown.galleryFolder)));
  }
  // The update box is written on every save, even when unchanged, unless an earlier write failed.
  if (failure.empty()) write(WriteSetting(cfg::kAutoCheck, shown.autoCheck));
  // Whatever was written before a failure stays written and is read by the service at its start.
  restartNeeded = storage || gallery;
  if (!failure.empty()) {
    error = Text("set_9") + "\n" + failure;
    return false;
  }
  // Autostart is left alone when its choice is unchanged or still unknown, so an unreadable entry
  // is never rewritten by a save.
  if (shown.autostart == loaded.autostart || shown.autostart == AutostartChoice::kUnknown) {
    return true;
  }
  std::string result;
  if (shown.autostart == AutostartChoice::kOn) {
    result = WriteAutostart(executable);
  } else {
    // RemoveAutostart reports nothing, so the entry is read again to learn whether it is really
    // gone.
    RemoveAutostart();
    // The entry may not go away (a folder in its place, a folder we may not write to).
    const AutostartEntry left = ReadAutostartEntry();
    if (left.state == AutostartEntry::kUnreadable) {
      result = left.error;
    } else if (left.state == AutostartEntry::kPresent) {
      result = AutostartFilePath() + ": could not be removed";
    }
  }
  if (!result.empty()) {
    // The settings written above stay saved even when the autostart step fails. Only the message
    // prefix differs: set_1 here, set_9 for settings.
    error = Text("set_1") + "\n" + result;
    return false;
  }
  return true;
}

}  // namespace orvane
