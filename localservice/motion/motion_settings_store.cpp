/*
 * Writes an "M" command's motion settings to the settings store and reads the shared actions on
 * motion back. The writes stop at the first error, whose text is returned, so the keys after it
 * keep their old values.
 */
#include "motion/motion_settings_store.h"

#include "base/settings.h"
#include "base/settings_catalogue.h"

namespace orvane {

std::string StoreMotionSettings(const std::string& camera, const MotionCommandSettings& s) {
  const std::string section = cfg::MotionsSection(camera);
  // Both action flags go into one key as two characters, recording first and then e-mail:
  // recording on with e-mail off stores "10".
  const std::string actions = std::string(s.startRecording ? "1" : "0") + (s.sendEmail ? "1" : "0");
  std::string error = WriteSetting(section, cfg::kMotionIgnore, s.detectionOff);
  if (error.empty()) error = WriteSetting(section, cfg::kMotionLevel, s.threshold);
  if (error.empty()) error = WriteSetting(section, cfg::kMotionArea, s.areaText);
  if (error.empty()) error = WriteSetting(cfg::kMotionActions, actions);
  if (error.empty()) error = WriteSetting(cfg::kMotionIdleSeconds, s.stopAfterSeconds);
  if (error.empty()) error = WriteSetting(cfg::kMotionEmailInterval, s.alertIntervalMinutes);
  if (!s.sendEmail) return error;
  if (error.empty()) error = WriteSetting(cfg::kMotionEmail, s.address);
  if (error.empty()) error = WriteSetting(cfg::kMotionEmailPicture, s.pictureCode);
  if (error.empty()) error = WriteSetting(cfg::kMotionEmailFormat, s.formatCode);
  if (error.empty()) error = WriteSetting(cfg::kMotionEmailDigest, s.digest ? 1 : 0);
  return error;
}

MotionActionSettings ReadMotionActionSettings() {
  MotionActionSettings s;
  std::string actions = ReadSetting(cfg::kMotionActions);
  if (actions.size() != 2) actions = "00";
  s.record = actions[0] == '1';
  s.mail = actions[1] == '1';
  const int idle = ReadSetting(cfg::kMotionIdleSeconds);
  // A stored value of 0 or below gives 60 seconds; the e-mail interval below falls back to 15
  // minutes the same way.
  s.stopAfterSeconds = idle > 0 ? idle : 60;
  s.address = ReadSetting(cfg::kMotionEmail);
  if (s.address.empty()) s.address = ReadSetting(cfg::kEmail);
  const int interval = ReadSetting(cfg::kMotionEmailInterval);
  s.intervalMinutes = interval > 0 ? interval : 15;
  const std::string picture = ReadSetting(cfg::kMotionEmailPicture);
  // Only "n" and "-" are kept as given; any other text, empty included, reads as 's'. picture[0]
  // is read only after one of the two has matched, so it never indexes an empty string.
  s.picture = picture == "n" || picture == "-" ? picture[0] : 's';
  s.html = ReadSetting(cfg::kMotionEmailFormat) == "h";
  // Unlike the struct's default of true, any value other than 1 reads as false here.
  s.digest = ReadSetting(cfg::kMotionEmailDigest) == 1;
  return s;
}

}  // namespace orvane
