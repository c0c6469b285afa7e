#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One detection area in the pixels of a 320 x 240 picture; right and bottom are exclusive.
struct MotionArea {
  bool enabled = false;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const MotionArea&) const = default;
};

// The detection areas of a camera: "in use", the count, then five fields per area, all joined by
// '|'. At most kMaxAreas are kept.
struct MotionAreas {
  static constexpr int kMaxAreas = 3;
  static constexpr int kPictureWidth = 320;
  static constexpr int kPictureHeight = 240;

  std::vector<MotionArea> areas;

  // Three disabled areas at their starting places.
  static MotionAreas Defaults();
  bool InUse() const;
  // The enabled areas clipped to the picture; areas left empty by the clipping (also inverted
  // ones) are dropped.
  std::vector<MotionArea> EnabledInPicture() const;
};

// An empty text gives the defaults. A field that is not an integer reads as 0 and a flag is on only
// for 1; a count above kMaxAreas keeps the first kMaxAreas areas, a negative one reads as 0.
MotionAreas ParseMotionAreas(std::string_view text);
std::string BuildMotionAreas(const MotionAreas& areas);

// The settings of one camera's motion detection and of the actions on motion, as the "M" command
// carries them: thirteen fields joined by the character 1.
struct MotionCommandSettings {
  int slot = 0;  // 1..4
  bool detectionOff = true;
  int threshold = 20;
  bool startRecording = false;
  int stopAfterSeconds = 60;
  bool sendEmail = false;
  int alertIntervalMinutes = 15;
  std::string pictureCode = "s";  // "-", "s" or "n"
  bool digest = true;             // false: only the first motion over the period is mailed
  std::string formatCode = "t";   // "t" or "h"
  std::string address;
  std::string areaText;
  bool previewOnly = false;
};

inline constexpr char kMotionFieldSeparator = '\x01';

// The "M" text. The e-mail fields (picture, digest, format, address) are empty or 0 while e-mail
// is off.
std::string BuildMotionSettings(const MotionCommandSettings& settings);
// The "M" text of an area preview: everything but the slot and the areas is 0 or empty.
std::string BuildAreaPreview(int slot, std::string_view areaText);

// Reads an "M" text; on a missing field, a number that is not one, a slot outside 1..4 or an alert
// address that is not one, gives nothing and says why. The threshold is clamped to 0..100; stop
// and interval values of 0 or less read as 60 seconds and 15 minutes.
std::optional<MotionCommandSettings> ParseMotionSettings(std::string_view text, std::string& error);

// An alert address: letters, digits and "-._~@" only, with an "@" and a ".".
bool IsValidAlertAddress(std::string_view address);

}  // namespace orvane
