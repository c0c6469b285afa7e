/*
 * Turns one camera's stored motion detection settings, plus the settings shared by all cameras,
 * into the values the settings window shows, and turns those values back into the text of the
 * service's "M" command. Stored numbers map to choice indexes through the constant tables, and
 * indexes map back with a fall-back to the first entry. It also trims and checks the alert address
 * and computes the pixel spans of the level indicator.
 */
#include "cameras/motion_settings_logic.h"

#include <algorithm>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/motion_settings_text.h"

namespace orvane {

namespace {

template <size_t N>
int ChoiceOf(const std::array<int, N>& table, int value) {
  // Gives the value's index in the table, or -1 when it is absent. For example, 120 in
  // kStopRecordSeconds gives 1.
  const auto at = std::find(table.begin(), table.end(), value);
  return at == table.end() ? -1 : static_cast<int>(at - table.begin());
}

template <size_t N>
int Chosen(const std::array<int, N>& table, int choice) {
  // Any choice out of range, -1 included, gives the first table value. For example, stop choice -1
  // gives 60 seconds.
  return choice >= 0 && choice < static_cast<int>(N) ? table[choice] : table[0];
}

}  // namespace

MotionWindowValues ReadMotionWindowValues(const std::string& camera) {
  MotionWindowValues v;
  const std::string section = cfg::MotionsSection(camera);
  v.detectionOn = !ReadSetting(section, cfg::kMotionIgnore, cfg::kMotionIgnoreDefault);
  const int threshold = ReadSetting(section, cfg::kMotionLevel, cfg::kMotionLevelDefault);
  // A stored level outside 0..100 falls back to the default.
  v.threshold = threshold >= 0 && threshold <= 100 ? threshold : cfg::kMotionLevelDefault;
  v.areaText = ReadSetting(section, cfg::kMotionArea, "");
  std::string actions = ReadSetting(cfg::kMotionActions);
  // The actions string holds two flags, recording then e-mail. Any other length counts as both
  // off.
  if (actions.size() != 2) actions = "00";
  v.record = actions[0] == '1';
  v.mail = actions[1] == '1';
  int idle = ReadSetting(cfg::kMotionIdleSeconds);
  // A negative idle time counts as 60 seconds, which is the first stop choice.
  if (idle < 0) idle = 60;
  v.stopChoice = ChoiceOf(kStopRecordSeconds, idle);
  v.address = ReadSetting(cfg::kMotionEmail);
  if (v.address.empty()) v.address = ReadSetting(cfg::kEmail);
  v.intervalChoice = ChoiceOf(kAlertIntervalMinutes, ReadSetting(cfg::kMotionEmailInterval));
  const std::string picture = ReadSetting(cfg::kMotionEmailPicture);
  // "n" maps to choice 2 and "s" to choice 1, matching the positions in kAlertPictureCodes.
  // Anything else is choice 0.
  v.pictureChoice = picture == "n" ? 2 : picture == "s" ? 1 : 0;
  v.formatChoice = ReadSetting(cfg::kMotionEmailFormat) == "h" ? 1 : 0;
  // Any digest value other than 1 means only the first motion is mailed.
  v.firstMotionOnly = ReadSetting(cfg::kMotionEmailDigest) != 1;
  return v;
}

std::string MotionCommand(int slot, const MotionWindowValues& v) {
  MotionCommandSettings s;
  s.slot = slot;
  s.detectionOff = !v.detectionOn;
  s.threshold = v.threshold;
  s.startRecording = v.record;
  s.stopAfterSeconds = Chosen(kStopRecordSeconds, v.stopChoice);
  s.sendEmail = v.mail;
  s.alertIntervalMinutes = Chosen(kAlertIntervalMinutes, v.intervalChoice);
  // Clamping keeps the picture and format indexes inside their code tables, whatever the window
  // holds.
  s.pictureCode = kAlertPictureCodes[std::clamp(v.pictureChoice, 0, 2)];
  s.digest = !v.firstMotionOnly;
  s.formatCode = kAlertFormatCodes[std::clamp(v.formatChoice, 0, 1)];
  s.address = TrimmedAddress(v.address);
  s.areaText = v.areaText;
  return MotionSettings(BuildMotionSettings(s));
}

std::string TrimmedAddress(std::string_view address) {
  const size_t first = address.find_first_not_of(" \t");
  // An address made only of blanks and tabs trims to an empty string.
  if (first == std::string_view::npos) return {};
  const size_t last = address.find_last_not_of(" \t");
  // last is at or after first here, so the length last - first + 1 is at least 1.
  return std::string(address.substr(first, last - first + 1));
}

AlertAddressCheck CheckAlertAddress(std::string_view address) {
  const std::string trimmed = TrimmedAddress(address);
  if (trimmed.empty()) return AlertAddressCheck::kEmpty;
  return IsValidAlertAddress(trimmed) ? AlertAddressCheck::kValid : AlertAddressCheck::kMalformed;
}

LevelBar LevelBarFor(int threshold, int level) {
  // Both inputs are clamped to 0..100, so every span stays within the 200-pixel bar.
  const int t = std::clamp(threshold, 0, 100);
  const int l = std::clamp(level, 0, 100);
  LevelBar bar;
  bar.grey = 2 * t;
  bar.blue = 2 * std::min(t, l);
  bar.redFrom = 2 * t;
  // Example: threshold 30 and level 50 give grey 60, blue 60 and red from 60 to 100. With level
  // 20, blue is 40 and redTo equals redFrom, so no red is drawn.
  bar.redTo = l > t ? 2 * l : 2 * t;
  return bar;
}

}  // namespace orvane
