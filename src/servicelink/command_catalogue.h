#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The vocabulary of the command session with the local service: request and reply type bytes,
// the one list of command texts, builders for every command, and the parsers of text replies.
// Numbers are written in decimal without sign or padding unless noted. No escaping exists on the
// wire: a value must not contain the separator of its position (";", "|", "=" or a blank).

// Request type bytes (header byte 8 of a command frame).
constexpr uint8_t kRequestCommand = 0;   // an ordinary command, or a bare poll when empty
constexpr uint8_t kRequestPicture = 1;   // next preview picture (empty command)
constexpr uint8_t kRequestMotion = 200;  // current motion levels (empty command)

// Reply type bytes; every other type is a text reply.
constexpr uint8_t kReplyPicturePart = 1;  // picture record stream, more parts follow
constexpr uint8_t kReplyCameraList = 3;
constexpr uint8_t kReplyPictureLast = 4;  // picture record stream, last part
constexpr uint8_t kReplyPlayback = 7;     // playback description
constexpr uint8_t kReplyRefusal = 8;      // refusal text of an S or V command
constexpr uint8_t kReplyRecordings = 9;
constexpr uint8_t kReplyMotion = 200;

// Command texts, one list; new ones are appended.
namespace cmd {
inline constexpr std::string_view kStatus = "PS";
inline constexpr std::string_view kPendingMessage = "PP";
inline constexpr std::string_view kShowFrame = "V ";
inline constexpr std::string_view kStartLive = "S 0 0 320 240 320 240 ";
inline constexpr std::string_view kPlayback = "V 0 0 320 240 320 240 ";
inline constexpr std::string_view kEndPreview = "E";
inline constexpr std::string_view kNextFrameMarker = "frm";  // queued marker, never sent as such
inline constexpr std::string_view kRefreshMarker = "rfrsh";  // queued marker, never sent as such
inline constexpr std::string_view kShowRecordedCamera = "X ";
inline constexpr std::string_view kListRecordings = "L ";
inline constexpr std::string_view kExport = "PY camera=";
inline constexpr std::string_view kExportStop = "PY stop=";
inline constexpr std::string_view kCameraList = "R";
inline constexpr std::string_view kPutCamera = "PD1";
inline constexpr std::string_view kTakeCamera = "PD0";
inline constexpr std::string_view kManualRecording = "PV";
inline constexpr std::string_view kDeviceSettings = "PNl";
inline constexpr std::string_view kVideoInputs = "PBl";
inline constexpr std::string_view kSetDeviceProperty = "PNs";
inline constexpr std::string_view kRestoreDeviceDefaults = "PNd";
inline constexpr std::string_view kSelectVideoInput = "PBs";
inline constexpr std::string_view kDriverDialog = "PF ";
inline constexpr std::string_view kCameraTest = "PX ";  // built by camera_test_reply.h
inline constexpr std::string_view kMotionSettings = "M";
inline constexpr std::string_view kScheduleItem = "PI";
inline constexpr std::string_view kSchedulerState = "PH";
inline constexpr std::string_view kOfflineMode = "PO";
inline constexpr std::string_view kRegisterDesktop = "PR 0;";
inline constexpr std::string_view kViewerPassword = "PA ";
inline constexpr std::string_view kNormalLogLevel = "PL0";
inline constexpr std::string_view kServiceLog = "PW";
// + the record name: the service reads that network camera record again and starts the camera
// anew (adding it when new) while the other cameras go on. Answered "PC 1", or "PC 0 " + reason.
inline constexpr std::string_view kReloadNetworkCamera = "PC";
// Asks a system service to restart itself: it answers "PZ 1", closes its files and ends, and the
// system starts it again; a service the panel started answers "PZ 0" and runs on.
inline constexpr std::string_view kRestartService = "PZ";
}  // namespace cmd

// Commands the poller sends on its own.
std::string StatusRequest();
std::string PendingMessageRequest();
std::string ShowFrame(uint32_t frameIndex);  // frame n of the recording being played, from 0

// Live preview and playback. Slots are 1-4, 0 = all four cameras.
std::string StartLive(int slot);
// Opens a recording; step = frames advanced per picture (1 when it opens paused).
std::string StartPlayback(int step, std::string_view recordingReference);
std::string SetPlaybackStep(int step);  // negative plays backwards
std::string EndPreview();
std::string ShowRecordedCamera(int camera);  // 1-4, or 0 for all four
std::string ListRecordings(int year, int month, int day);

// Video export.
struct ExportRequest {
  int camera = 0;  // 0 = all four cameras, else 1-4
  uint32_t codecFourCC = 0;
  bool asRecorded = false;  // copy H.264 as recorded ("asRecorded=1", codec FourCC "H264")
  uint64_t window = 0;      // main window id
  std::string fileName;
  std::vector<std::string> recordKeys;
  bool wholeHour = false;
  // Labels written into the video: cut to 30 characters, '|' and '=' replaced by '_'.
  std::string textRecording;
  std::string textStartedAt;
  std::string textDuration;
};
std::string StartExport(const ExportRequest& request);
std::string StopExport(bool cancel);  // false = ask for progress

// Cameras (by 0-based list index of the service's camera list).
std::string CameraListRequest();
std::string PutCamera(int listIndex);   // into a free slot
std::string TakeCamera(int listIndex);  // out of its slot
std::string ManualRecording(bool on);
std::string DeviceSettingsRequest(int listIndex);
std::string VideoInputsRequest(int listIndex);
std::string SetDeviceProperty(int camera, int propertyId, int value, bool automatic);
std::string RestoreDeviceDefaults(int camera);
std::string SelectVideoInput(int camera, int inputIndex);
std::string OpenDriverDialog(int camera, uint64_t window);

std::string MotionSettings(std::string_view settingsText);

// Schedule items.
std::string SwitchScheduleItemOn(std::string_view key, std::string_view itemText);  // also adds
std::string ReplaceScheduleItem(std::string_view newKey, std::string_view oldKey,
                                std::string_view itemText, bool switchedOn);
std::string SwitchScheduleItemOff(std::string_view key);
std::string DeleteScheduleItem(std::string_view key);
std::string SchedulerState(bool viewerOpen);

std::string OfflineMode(bool on);
std::string RegisterDesktop(std::string_view email, std::string_view name);
// digestBase64: the 24-character Base64 text of the password digest.
std::string ViewerPassword(bool flag, std::string_view digestBase64, std::string_view accountName);
std::string NormalLogLevel();
std::string ServiceLog(std::string_view text);

// What a reply is, by its type byte.
enum class ReplyKind {
  kPicturePart,
  kPictureLast,
  kCameraList,
  kPlayback,
  kRefusal,
  kRecordings,
  kMotion,
  kText,
};
ReplyKind ClassifyReply(uint8_t type);

// A refusal (type 8) counts only after a command that begins with S or V, in either case.
bool IsPreviewCommand(std::string_view command);

// Text replies: the handler is selected by the second character of the code.
enum class TextReplyCode : char {
  kStatus = 'S',
  kPendingMessage = 'P',
  kViewerPassword = 'A',
  kVideoInputs = 'B',
  kSlotMap = 'D',
  kSchedulerState = 'H',
  kDeviceSettings = 'N',
  kRecordingChanged = 'V',
  kCameraTest = 'X',
  kExport = 'Y',
};

struct TextReply {
  TextReplyCode code;
  std::string argument;
};

// Splits a text reply into code and argument: under 3 characters it is all code; otherwise the
// code ends at the first blank and the argument is everything after it (no blank: ignored). The
// code counts upper-cased and by its first two characters only; the first must be 'P'. nullopt for
// anything that is not a known code.
std::optional<TextReply> SplitTextReply(std::string_view payload);

// The PS status argument: 13 flag characters ('1' = set) and, in an argument of exactly 17
// characters, a 4-byte little-endian count of connected remote viewers.
enum StatusFlag : int {
  kFlagMessagePending = 0,
  kFlagOffline = 1,
  kFlagOnline = 2,
  kFlagFailure = 3,
  kFlagShowGate = 4,
  kFlagCameraFramePassive = 5,
  kFlagRefreshView = 6,
  kFlagManualRecording = 7,
  kFlagMotionDetection = 8,
  kFlagScheduledMotion = 9,
  kFlagMotionRecording = 10,
  kFlagScheduledRecording = 11,
  kFlagFailurePopup = 12,
};
constexpr int kStatusFlagCount = 13;

struct ServiceStatus {
  std::array<bool, kStatusFlagCount> flags{};
  uint32_t viewerCount = 0;
  bool Has(StatusFlag flag) const { return flags[flag]; }
};

// nullopt for an argument under 13 characters.
std::optional<ServiceStatus> ParseStatus(std::string_view argument);
// The service's side: the whole PS reply text, "PS " + 13 flag characters, + the 4-byte viewer
// count when the on-line flag is set.
std::string StatusReply(const ServiceStatus& status);
// The flag's name for people ("message-pending", "offline", ...).
std::string_view StatusFlagName(StatusFlag flag);

// The PP argument: a pop-up ("POPUP: " prefix) or a plain notice, or a registration result.
struct PendingMessage {
  enum class Kind { kText, kRegistered, kRegistrationFailed };
  Kind kind = Kind::kText;
  bool popup = false;
  // kText: the text to show (may begin with "icoE"/"icoW"); kRegistrationFailed: the text to show
  // ("RG" + the rest for a pop-up, the rest alone for a notice); kRegistered: empty.
  std::string text;
  // kRegistered: the new gate identifier, from right after the '1' up to the first blank; nullopt
  // when there is no blank.
  std::optional<std::string> gateId;
};
PendingMessage ParsePendingMessage(std::string_view argument);

}  // namespace orvane
