#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The connection test of a network camera, as "PX" commands and replies carry it.
namespace camera_test {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 240;
// Blue, green, red per pixel, top row first.
inline constexpr size_t kPictureBytes = kPictureWidth * kPictureHeight * 3;

inline constexpr std::string_view kStart = "test_start";
inline constexpr std::string_view kInfo = "test_info";
inline constexpr std::string_view kCancel = "test_cancel";
inline constexpr std::string_view kProgress = "test_progress";
inline constexpr std::string_view kFinal = "test";

// Result codes of the final reply.
enum Result : int {
  kOk = 0,
  kNoSuchAddress = 1,
  kNoPicture = 2,
  kAuthNeeded = 3,
  kTimeout = 4,
  kProxyAuth = 5,
  kBrokenImage = 100,
  kNoRoute = 200,
  kOkWithPath = 300,
  kCancelled = 301,
  kAlreadyRunning = 302,
  kUnknown = -1,
};

// Commands: "PX " + NUL + verb (+ NUL + record text for test_start).
std::string StartCommand(std::string_view recordText);
std::string InfoCommand();
std::string CancelCommand();

// A command's verb and argument (the record text of test_start); nothing when it is no "PX"
// command of this form.
struct Command {
  std::string verb;
  std::string argument;
};
std::optional<Command> ParseCommand(std::string_view command);

// Final reply payload: "test " + code in 4 digits + " " + picture + text. A picture of any other
// size than kPictureBytes is replaced by none.
std::string FinalPayload(int code, std::string_view bgrPicture, std::string_view text);
std::string ProgressPayload(int permille);

// A reply payload as the panel reads it.
struct Reply {
  enum class Kind { kStarted, kProgress, kCancelled, kFinal, kOther } kind = Kind::kOther;
  double progress = 0;  // 0..1
  int code = kUnknown;
  std::string picture;  // kPictureBytes or empty
  std::string text;
};
Reply ParseReply(std::string_view payload);

// The language key of a result ("ip_error_" + name) and whether it counts as found (green), failed
// (red) or neither (black, a cancel).
std::string ResultKey(int code);
enum class ResultTone { kGood, kBad, kNeutral };
ResultTone ResultToneOf(int code);

}  // namespace camera_test
}  // namespace orvane
