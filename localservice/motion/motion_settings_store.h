#pragma once

#include <string>

#include "servicelink/motion_settings_text.h"

namespace orvane {

// Stores the settings of an "M" command for the named camera: its [Motions|name] Ignore, NL and
// Area, and the actions on motion in [CommonMotionSettings] (the e-mail keys only while e-mail is
// on, so switching e-mail off keeps the address). Returns an error text, empty on success.
std::string StoreMotionSettings(const std::string& camera, const MotionCommandSettings& settings);

// What happens on motion, for all cameras: [CommonMotionSettings] as the service reads it.
struct MotionActionSettings {
  bool record = false;
  int stopAfterSeconds = 60;
  bool mail = false;
  std::string address;
  int intervalMinutes = 15;
  char picture = 's';  // '-' none, 's' small, 'n' full size
  bool html = false;
  bool digest = true;  // false: only the first motion of each interval is mailed
};
// Values out of range read as their defaults; MA that is not two characters reads as "00"; the
// address defaults to the account's ([Gate] Email).
MotionActionSettings ReadMotionActionSettings();

}  // namespace orvane
