#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orvane {

// The choices of the motion detector settings window and the values behind them.
inline constexpr std::array<int, 3> kStopRecordSeconds{60, 120, 300};
inline constexpr std::array<int, 4> kAlertIntervalMinutes{5, 15, 30, 60};
inline constexpr std::array<const char*, 3> kAlertPictureCodes{"-", "s", "n"};
inline constexpr std::array<const char*, 2> kAlertFormatCodes{"t", "h"};

// What the window shows, as read from the settings file where the service keeps it.
struct MotionWindowValues {
  bool detectionOn = false;
  int threshold = 20;
  std::string areaText;
  bool record = false;
  int stopChoice = 0;  // -1 when the stored value is not one of the choices
  bool mail = false;
  std::string address;
  int intervalChoice = 1;  // -1 likewise
  int pictureChoice = 1;
  int formatChoice = 0;
  bool firstMotionOnly = false;
};

// Reads [Motions|camera] and [CommonMotionSettings]; the address defaults to the account's.
MotionWindowValues ReadMotionWindowValues(const std::string& camera);

// The "M" command for the camera in `slot` (a choice of -1 saves the first choice).
std::string MotionCommand(int slot, const MotionWindowValues& values);

enum class AlertAddressCheck { kValid, kEmpty, kMalformed };
// Checks the address as typed, trimmed of blanks at both ends.
AlertAddressCheck CheckAlertAddress(std::string_view address);
std::string TrimmedAddress(std::string_view address);

// Recording or e-mail switched on while detection is off: the user is reminded first.
inline bool NeedsDetectionTip(const MotionWindowValues& v) {
  return !v.detectionOn && (v.record || v.mail);
}

// The level indicator, 200 x 16: grey up to 2T, blue up to 2·min(T, L) over the middle half,
// red from 2T to 2L when L > T.
struct LevelBar {
  int grey = 0;
  int blue = 0;
  int redFrom = 0;
  int redTo = 0;  // redTo == redFrom: no red
};
LevelBar LevelBarFor(int threshold, int level);

}  // namespace orvane
