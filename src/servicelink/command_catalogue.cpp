/*
 * Builds each command text by appending decimal numbers, '0'/'1' flag characters and caller text
 * to a fixed prefix from cmd, and reads the service's replies the other way. ClassifyReply sorts a
 * reply by its type byte; text replies go through SplitTextReply, whose argument then feeds
 * ParseStatus or ParsePendingMessage. StatusReply is the service's inverse of ParseStatus. No
 * builder escapes its input, so caller text holding a field separator changes how the command
 * splits.
 */
#include "servicelink/command_catalogue.h"

#include <cctype>
#include <cstdio>

namespace orvane {

namespace {

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

std::string Num(long long value) {
  return std::to_string(value);
}

std::string_view Flag(bool on) {
  return on ? "1" : "0";
}

// An export label: at most 30 characters (UTF-8 sequences kept whole), '|' and '=' replaced.
std::string ExportLabel(std::string_view text) {
  std::string out;
  int characters = 0;
  for (const char c : text) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // The count rises only on a byte that begins a character, so the break comes at the 31st lead
    // byte and the continuation bytes of the 30th character are still copied. UTF-8 continuation
    // bytes are never '|' or '=', so the bytewise replacement cannot split a sequence.
    if (!continuation && ++characters > 30) break;
    out += (c == '|' || c == '=') ? '_' : c;
  }
  return out;
}

// Only the text side is upper-cased, so the prefix must already be upper case: "s 1" matches "S",
// but a prefix "s" would never match anything.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string StatusRequest() {
  return std::string(cmd::kStatus);
}
std::string PendingMessageRequest() {
  return std::string(cmd::kPendingMessage);
}
std::string ShowFrame(uint32_t frameIndex) {
  return Join({cmd::kShowFrame, Num(frameIndex)});
}

std::string StartLive(int slot) {
  return Join({cmd::kStartLive, Num(slot)});
}
std::string StartPlayback(int step, std::string_view recordingReference) {
  return Join({cmd::kPlayback, Num(step), " ", recordingReference});
}
// StartPlayback uses the same prefix; only its blank and recording reference tell an opening apart
// from a step change. A step of -2 gives "V 0 0 320 240 320 240 -2".
std::string SetPlaybackStep(int step) {
  return Join({cmd::kPlayback, Num(step)});
}
std::string EndPreview() {
  return std::string(cmd::kEndPreview);
}
std::string ShowRecordedCamera(int camera) {
  return Join({cmd::kShowRecordedCamera, Num(camera)});
}
std::string ListRecordings(int year, int month, int day) {
  char date[16];
  // Each field is cut modulo its width, so for non-negative input the 8 digits and the NUL fit the
  // 16-byte buffer.
  std::snprintf(date, sizeof date, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  return Join({cmd::kListRecordings, date, ":0:0"});
}

std::string StartExport(const ExportRequest& request) {
  std::string keys;
  for (const std::string& key : request.recordKeys) {
    if (!keys.empty()) keys += ';';
    keys += key;
  }
  // Keys are joined with ';' in the given order, and an empty list sends "records=" with nothing
  // after it. The asRecorded field appears only when set, while hour is always sent as 0 or 1.
  return Join({cmd::kExport, Num(request.camera), "|codecFCC=", Num(request.codecFourCC),
               request.asRecorded ? "|asRecorded=1" : "",
               "|window=", std::to_string(request.window), "|filename=", request.fileName,
               "|records=", keys, "|hour=", Flag(request.wholeHour),
               "|textRecording=", ExportLabel(request.textRecording),
               "|textStartedAt=", ExportLabel(request.textStartedAt),
               "|textDuration=", ExportLabel(request.textDuration)});
}
std::string StopExport(bool cancel) {
  return Join({cmd::kExportStop, Flag(cancel)});
}

std::string CameraListRequest() {
  return std::string(cmd::kCameraList);
}
std::string PutCamera(int listIndex) {
  return Join({cmd::kPutCamera, Num(listIndex)});
}
std::string TakeCamera(int listIndex) {
  return Join({cmd::kTakeCamera, Num(listIndex)});
}
// The trailing "0" is a fixed second character, so switching on sends "PV10" and switching off
// sends "PV00".
std::string ManualRecording(bool on) {
  return Join({cmd::kManualRecording, Flag(on), "0"});
}
std::string DeviceSettingsRequest(int listIndex) {
  return Join({cmd::kDeviceSettings, Num(listIndex)});
}
std::string VideoInputsRequest(int listIndex) {
  return Join({cmd::kVideoInputs, Num(listIndex)});
}
std::string SetDeviceProperty(int camera, int propertyId, int value, bool automatic) {
  return Join({cmd::kSetDeviceProperty, Num(camera), "|", Num(propertyId), "|", Num(value), "|",
               Flag(automatic)});
}
std::string RestoreDeviceDefaults(int camera) {
  return Join({cmd::kRestoreDeviceDefaults, Num(camera)});
}
std::string SelectVideoInput(int camera, int inputIndex) {
  return Join({cmd::kSelectVideoInput, Num(camera), "|", Num(inputIndex)});
}
std::string OpenDriverDialog(int camera, uint64_t window) {
  return Join({cmd::kDriverDialog, Num(camera), " ", std::to_string(window)});
}

std::string MotionSettings(std::string_view settingsText) {
  return Join({cmd::kMotionSettings, settingsText});
}

std::string SwitchScheduleItemOn(std::string_view key, std::string_view itemText) {
  return Join({cmd::kScheduleItem, key, "=1", itemText});
}
std::string ReplaceScheduleItem(std::string_view newKey, std::string_view oldKey,
                                std::string_view itemText, bool switchedOn) {
  // The digit after '=' selects the action: 1 on, 0 off, 3 delete, and for a replacement 2 when
  // the item stays on, 4 otherwise. The old key is ended by '|' before the item text.
  return Join({cmd::kScheduleItem, newKey, switchedOn ? "=2" : "=4", oldKey, "|", itemText});
}
std::string SwitchScheduleItemOff(std::string_view key) {
  return Join({cmd::kScheduleItem, key, "=0"});
}
std::string DeleteScheduleItem(std::string_view key) {
  return Join({cmd::kScheduleItem, key, "=3"});
}
std::string SchedulerState(bool viewerOpen) {
  return Join({cmd::kSchedulerState, Flag(viewerOpen)});
}

std::string OfflineMode(bool on) {
  return Join({cmd::kOfflineMode, Flag(on)});
}
std::string RegisterDesktop(std::string_view email, std::string_view name) {
  return Join({cmd::kRegisterDesktop, email, ";", name});
}
std::string ViewerPassword(bool flag, std::string_view digestBase64, std::string_view accountName) {
  return Join({cmd::kViewerPassword, Flag(flag), ";", digestBase64, ";", accountName});
}
std::string NormalLogLevel() {
  return std::string(cmd::kNormalLogLevel);
}
std::string ServiceLog(std::string_view text) {
  return Join({cmd::kServiceLog, text});
}

ReplyKind ClassifyReply(uint8_t type) {
  switch (type) {
    case kReplyPicturePart:
      return ReplyKind::kPicturePart;
    case kReplyPictureLast:
      return ReplyKind::kPictureLast;
    case kReplyCameraList:
      return ReplyKind::kCameraList;
    case kReplyPlayback:
      return ReplyKind::kPlayback;
    case kReplyRefusal:
      return ReplyKind::kRefusal;
    case kReplyRecordings:
      return ReplyKind::kRecordings;
    case kReplyMotion:
      return ReplyKind::kMotion;
    // Types 0, 2, 5 and 6, and every value not listed above, are read as text replies.
    default:
      return ReplyKind::kText;
  }
}

bool IsPreviewCommand(std::string_view command) {
  return StartsWithNoCase(command, "S") || StartsWithNoCase(command, "V");
}

std::optional<TextReply> SplitTextReply(std::string_view payload) {
  std::string_view code = payload;
  std::string_view argument;
  // A payload of 0-2 characters is all code with an empty argument, so a bare "PS" passes. From 3
  // characters on a blank is required, so "PSX" with no blank is dropped even though its first two
  // characters are a known code.
  if (payload.size() >= 3) {
    const size_t blank = payload.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    code = payload.substr(0, blank);
    argument = payload.substr(blank + 1);
  }
  if (code.size() < 2 || !StartsWithNoCase(code, "P")) return std::nullopt;
  // The upper-casing makes "ps 1" and "PS 1" equal. The enum's values are these same letters, so
  // the cast maps the character straight to its TextReplyCode.
  const char selector = static_cast<char>(std::toupper(static_cast<unsigned char>(code[1])));
  switch (selector) {
    case 'S':
    case 'P':
    case 'A':
    case 'B':
    case 'D':
    case 'H':
    case 'N':
    case 'V':
    case 'X':
    case 'Y':
      return TextReply{static_cast<TextReplyCode>(selector), std::string(argument)};
    default:
      return std::nullopt;
  }
}

std::optional<ServiceStatus> ParseStatus(std::string_view argument) {
  if (argument.size() < kStatusFlagCount) return std::nullopt;
  ServiceStatus status;
  for (int i = 0; i < kStatusFlagCount; ++i) status.flags[i] = argument[i] == '1';
  // The count is read only when exactly four bytes follow the flags; otherwise it stays 0. The
  // loop runs from the last byte down, shifting left each step, so bytes 0x02 0x01 0x00 0x00 give
  // 0x0102 = 258.
  if (argument.size() == kStatusFlagCount + 4) {
    for (int i = 3; i >= 0; --i) {
      status.viewerCount =
          (status.viewerCount << 8) | static_cast<uint8_t>(argument[kStatusFlagCount + i]);
    }
  }
  return status;
}

std::string StatusReply(const ServiceStatus& status) {
  std::string text(cmd::kStatus);
  text += ' ';
  for (const bool flag : status.flags) text += flag ? '1' : '0';
  // The count is written lowest byte first, matching ParseStatus. Without the on-line flag the
  // reply is exactly 16 characters and the count is not sent.
  if (status.Has(kFlagOnline)) {
    for (int i = 0; i < 4; ++i) text += static_cast<char>(status.viewerCount >> (8 * i));
  }
  return text;
}

std::string_view StatusFlagName(StatusFlag flag) {
  static constexpr std::string_view kNames[kStatusFlagCount] = {
      "message-pending",  "offline",          "online",
      "failure",          "show-gate",        "camera-frame-passive",
      "refresh-view",     "manual-recording", "motion-detection",
      "scheduled-motion", "motion-recording", "scheduled-recording",
      "failure-popup"};
  // A value outside 0-12 yields an empty view instead of reading past the table.
  return flag >= 0 && flag < kStatusFlagCount ? kNames[flag] : std::string_view();
}

PendingMessage ParsePendingMessage(std::string_view argument) {
  static constexpr std::string_view kPopupPrefix = "POPUP: ";
  PendingMessage message;
  std::string_view rest = argument;
  if (rest.starts_with(kPopupPrefix)) {
    message.popup = true;
    rest.remove_prefix(kPopupPrefix.size());
  }
  // "POPUP: " is matched case-sensitively, but "RG" is matched in either case and needs a third
  // character. With '1', the gate id runs from the fourth character to the first blank, so "RG1abc
  // def" gives "abc". Any third character other than '0' or '1' leaves the whole rest as plain
  // text.
  if (rest.size() > 2 && StartsWithNoCase(rest, "RG")) {
    const std::string_view after = rest.substr(3);
    if (rest[2] == '1') {
      message.kind = PendingMessage::Kind::kRegistered;
      const size_t blank = after.find(' ');
      if (blank != std::string_view::npos) message.gateId = std::string(after.substr(0, blank));
      return message;
    }
    if (rest[2] == '0') {
      message.kind = PendingMessage::Kind::kRegistrationFailed;
      // A pop-up keeps "RG" but drops the '0': "POPUP: RG0busy" gives "RGbusy", while "RG0busy"
      // gives "busy".
      message.text = message.popup ? Join({"RG", after}) : std::string(after);
      return message;
    }
  }
  message.text = std::string(rest);
  return message;
}

}  // namespace orvane
