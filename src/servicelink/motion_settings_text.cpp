/*
 * Converts motion settings between their structured form and two texts: the '|'-joined area text
 * and the thirteen-field "M" text. Area text carries an in-use flag, a count and five numbers per
 * area. Parsing clamps the count and reads bad numbers as 0, while building writes back at most
 * kMaxAreas areas. ParseMotionSettings checks and normalizes an incoming "M" text. It rebuilds the
 * area field by parsing and then building it, so the area text it returns always has the form
 * BuildMotionAreas writes.
 */
#include "servicelink/motion_settings_text.h"

#include <algorithm>

#include "servicelink/device_settings_text.h"

namespace orvane {

namespace {

// A lenient read: text that ParseWholeInt rejects counts as 0, so a malformed area field never
// stops parsing.
int IntOrZero(std::string_view text) {
  return ParseWholeInt(text).value_or(0);
}

// Flags travel as the single characters 1 and 0.
std::string Flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

MotionAreas MotionAreas::Defaults() {
  return {{{false, 16, 16, 177, 145}, {false, 128, 48, 289, 177}, {false, 80, 80, 241, 225}}};
}

bool MotionAreas::InUse() const {
  return std::any_of(areas.begin(), areas.end(), [](const MotionArea& a) { return a.enabled; });
}

std::vector<MotionArea> MotionAreas::EnabledInPicture() const {
  std::vector<MotionArea> out;
  for (MotionArea a : areas) {
    if (!a.enabled) continue;
    // Clamping keeps an area that lies partly outside the picture, so left -10 and right 50 become
    // 0 and 50.
    a.left = std::clamp(a.left, 0, kPictureWidth);
    a.right = std::clamp(a.right, 0, kPictureWidth);
    a.top = std::clamp(a.top, 0, kPictureHeight);
    a.bottom = std::clamp(a.bottom, 0, kPictureHeight);
    // Clipping can collapse an area: left 400 and right 500 both become 320. An inverted area has
    // right <= left. Both cases are skipped.
    if (a.right > a.left && a.bottom > a.top) out.push_back(a);
  }
  return out;
}

MotionAreas ParseMotionAreas(std::string_view text) {
  // Empty text yields the three default areas, while a non-empty text with count 0 yields no
  // areas.
  if (text.empty()) return MotionAreas::Defaults();
  const std::vector<std::string_view> fields = SplitText(text, '|');
  // Missing fields read as 0, so a text cut short still gives count areas, with the missing ones
  // disabled and at 0, 0, 0, 0.
  const auto field = [&fields](size_t i) { return i < fields.size() ? IntOrZero(fields[i]) : 0; };
  // Field 0, the in-use flag, is not read, because InUse derives it from the areas' own flags. A
  // text starting "1|5|" keeps three areas.
  const int count = std::clamp(field(1), 0, MotionAreas::kMaxAreas);
  MotionAreas areas;
  for (int i = 0; i < count; ++i) {
    // Areas start after the two leading fields and take five fields each: area 0 at field 2, area
    // 1 at field 7.
    const size_t at = 2 + static_cast<size_t>(i) * 5;
    areas.areas.push_back(
        {field(at) == 1, field(at + 1), field(at + 2), field(at + 3), field(at + 4)});
  }
  return areas;
}

std::string BuildMotionAreas(const MotionAreas& areas) {
  // The count written always equals the number of areas that follow it.
  const size_t count = std::min<size_t>(areas.areas.size(), MotionAreas::kMaxAreas);
  std::string text = Flag(areas.InUse()) + "|" + std::to_string(count);
  for (size_t i = 0; i < count; ++i) {
    const MotionArea& a = areas.areas[i];
    text += "|" + Flag(a.enabled) + "|" + std::to_string(a.left) + "|" + std::to_string(a.top) +
            "|" + std::to_string(a.right) + "|" + std::to_string(a.bottom);
  }
  return text;
}

std::string BuildMotionSettings(const MotionCommandSettings& s) {
  const bool mail = s.sendEmail;
  // The order is the wire order that ParseMotionSettings reads back by index: 8 is the digest, 10
  // the address, 11 the areas and 12 the preview flag.
  const std::string fields[] = {std::to_string(s.slot),
                                Flag(s.detectionOff),
                                std::to_string(s.threshold),
                                Flag(s.startRecording),
                                std::to_string(s.stopAfterSeconds),
                                Flag(mail),
                                std::to_string(s.alertIntervalMinutes),
                                mail ? s.pictureCode : std::string(),
                                Flag(mail && s.digest),
                                mail ? s.formatCode : std::string(),
                                mail ? s.address : std::string(),
                                s.areaText,
                                Flag(s.previewOnly)};
  std::string text = fields[0];
  // Separators go only between fields, with none trailing, so splitting the text gives exactly
  // thirteen fields.
  for (size_t i = 1; i < std::size(fields); ++i) text += kMotionFieldSeparator + fields[i];
  return text;
}

std::string BuildAreaPreview(int slot, std::string_view areaText) {
  std::string text = std::to_string(slot);
  // These fill fields 1 to 10 in order, from detection-off to the address: 0 for numbers and
  // flags, and empty text for picture, format and address. With the slot, the areas and the final
  // preview flag 1, the text has thirteen fields.
  const char* const middle[] = {"0", "0", "0", "0", "0", "0", "", "0", "", ""};
  for (const char* f : middle) text += kMotionFieldSeparator + std::string(f);
  text += kMotionFieldSeparator + std::string(areaText) + kMotionFieldSeparator + "1";
  return text;
}

std::optional<MotionCommandSettings> ParseMotionSettings(std::string_view text,
                                                         std::string& error) {
  const std::vector<std::string_view> f = SplitText(text, kMotionFieldSeparator);
  // The field count must be exact; a separator character inside the address would also make it
  // fail.
  if (f.size() != 13) {
    error = "the settings have " + std::to_string(f.size()) + " fields instead of 13";
    return std::nullopt;
  }
  // Indexes 7, 9, 10 and 11 are text fields and are not checked; field numbers in the error are
  // 1-based.
  const size_t numbers[] = {0, 1, 2, 3, 4, 5, 6, 8, 12};
  for (const size_t i : numbers) {
    if (!ParseWholeInt(f[i])) {
      error = "field " + std::to_string(i + 1) + " is not a number";
      return std::nullopt;
    }
  }
  MotionCommandSettings s;
  s.slot = *ParseWholeInt(f[0]);
  if (s.slot < 1 || s.slot > 4) {
    error = "slot " + std::to_string(s.slot) + " is not 1 to 4";
    return std::nullopt;
  }
  s.detectionOff = f[1] == "1";
  // Out-of-range thresholds are clamped rather than rejected: 150 reads as 100 and -5 as 0.
  s.threshold = std::clamp(*ParseWholeInt(f[2]), 0, 100);
  s.startRecording = f[3] == "1";
  s.stopAfterSeconds = *ParseWholeInt(f[4]);
  if (s.stopAfterSeconds <= 0) s.stopAfterSeconds = 60;
  s.sendEmail = f[5] == "1";
  s.alertIntervalMinutes = *ParseWholeInt(f[6]);
  if (s.alertIntervalMinutes <= 0) s.alertIntervalMinutes = 15;
  // Any picture code other than n or -, empty included, becomes s; any format other than h becomes
  // t.
  s.pictureCode = f[7] == "n" || f[7] == "-" ? std::string(f[7]) : "s";
  s.digest = f[8] == "1";
  s.formatCode = f[9] == "h" ? "h" : "t";
  s.address = std::string(f[10]);
  // The round trip normalizes the area text, so "1|1|1|a|0|50|40" becomes "1|1|1|0|0|50|40".
  s.areaText = BuildMotionAreas(ParseMotionAreas(f[11]));
  s.previewOnly = f[12] == "1";
  // The address is checked only when mail is on and the text is not a preview, which lets
  // BuildAreaPreview's empty address through.
  if (s.sendEmail && !s.previewOnly && !IsValidAlertAddress(s.address)) {
    error = "the alert address is not valid";
    return std::nullopt;
  }
  return s;
}

bool IsValidAlertAddress(std::string_view address) {
  // Only the presence of an @ and a . is checked, not their order or count, so "a.b@c" passes.
  if (address.find('@') == std::string_view::npos || address.find('.') == std::string_view::npos) {
    return false;
  }
  return std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '@';
  });
}

}  // namespace orvane
