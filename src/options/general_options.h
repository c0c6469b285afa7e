#pragma once

#include <string>

namespace orvane {

// Whether the panel starts when the user logs in; unknown when the autostart entry could not be
// read (the page shows the box grey, and saving leaves the entry alone until the user ticks or
// clears the box).
enum class AutostartChoice { kOff, kOn, kUnknown };

// The values of the general options page: autostart, the automatic update check, video storage and
// the picture gallery. Folders are kept without their trailing '/'.
struct GeneralOptions {
  AutostartChoice autostart = AutostartChoice::kOff;
  std::string autostartError;  // loaded as kUnknown: why the entry could not be read
  bool autoCheck = true;
  std::string storageFolder;
  int storageDays = 7;
  int storageGb = 0;  // 0: no disc limit
  bool galleryEnabled = false;
  int galleryDays = 3;
  int galleryInterval = 3;  // minutes
  std::string galleryFolder;
};

inline constexpr int kMinDays = 1, kMaxDays = 365;
inline constexpr int kMinGb = 1, kMaxGb = 365;
inline constexpr int kMinGalleryInterval = 1, kMaxGalleryInterval = 60;

// Reads the settings and the autostart entry of `executable` (the entry counts as on only when it
// runs exactly that executable).
GeneralOptions LoadGeneralOptions(const std::string& executable);

bool StorageDiffers(const GeneralOptions& a, const GeneralOptions& b);
bool GalleryDiffers(const GeneralOptions& a, const GeneralOptions& b);
bool GeneralModified(const GeneralOptions& loaded, const GeneralOptions& shown);

// The check before saving. A changed storage or gallery folder must be an absolute path that is a
// writable folder, or can be made below one; numbers must lie in their ranges.
struct GeneralProblem {
  enum Field {
    kNone,
    kStorageFolder,
    kStorageDays,
    kStorageGb,
    kGalleryFolder,
    kGalleryDays,
    kGalleryInterval
  };
  Field field = kNone;
  std::string message;
};
GeneralProblem ValidateGeneral(const GeneralOptions& loaded, const GeneralOptions& shown);

// Writes what changed (the update box always), then sets or removes the autostart entry when its
// choice changed. False with `error` on the first failure; later steps are skipped.
// `restartNeeded` when storage or gallery changed, as the service reads them only at start.
bool SaveGeneral(const GeneralOptions& loaded, const GeneralOptions& shown,
                 const std::string& executable, bool& restartNeeded, std::string& error);

// Why `folder` cannot hold files; empty when it can. A folder that does not exist yet is fine when
// its nearest existing parent is a writable folder.
std::string FolderProblem(const std::string& folder);

// A number box left by the user: its text as a number limited to [min, max], or `current` when the
// text is not a number.
int EditedNumber(const std::string& text, int current, int min, int max);

// The text without trailing '/' characters ("/" itself stays).
std::string WithoutTrailingSlash(std::string folder);

}  // namespace orvane
