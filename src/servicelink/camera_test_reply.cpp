/*
 * Builds and parses the camera test messages exchanged with the service. A command is the camera
 * test name, a NUL and a verb, with a further NUL and the record text for start; ParseCommand
 * splits such a command back into verb and argument. Replies are plain payloads: the start or
 * cancel verb, a progress payload with a permille, or a final payload of "test NNNN ", the preview
 * picture and a text. ResultKey and ResultToneOf map a result code to a text key and a display
 * tone.
 */
#include "camera_test_reply.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "servicelink/command_catalogue.h"

namespace orvane::camera_test {

namespace {

std::string Verb(std::string_view verb) {
  std::string command(cmd::kCameraTest);
  // NUL separators let the verb and argument hold spaces.
  command += '\0';
  command += verb;
  return command;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string StartCommand(std::string_view recordText) {
  std::string command = Verb(kStart);
  command += '\0';
  command += recordText;
  return command;
}
std::string InfoCommand() {
  return Verb(kInfo);
}
std::string CancelCommand() {
  return Verb(kCancel);
}

std::optional<Command> ParseCommand(std::string_view command) {
  if (!StartsWith(command, cmd::kCameraTest)) return std::nullopt;
  command.remove_prefix(cmd::kCameraTest.size());
  // The name must be followed by a NUL, so a longer name with the same prefix is rejected.
  if (command.empty() || command.front() != '\0') return std::nullopt;
  command.remove_prefix(1);
  const size_t nul = command.find('\0');
  Command parsed{std::string(command.substr(0, nul)), {}};
  // Without a second NUL the argument stays empty.
  if (nul != std::string_view::npos) parsed.argument = std::string(command.substr(nul + 1));
  return parsed;
}

std::string FinalPayload(int code, std::string_view bgrPicture, std::string_view text) {
  char head[16];
  // The code is written as four digits, e.g. 300 gives "test 0300 "; codes below 0 or above 9999
  // are written as 9999.
  std::snprintf(head, sizeof head, "test %04d ", code < 0 || code > 9999 ? 9999 : code);
  std::string payload(head);
  // The picture is added only at exactly kPictureBytes, so the parser can find the text at a fixed
  // offset.
  if (bgrPicture.size() == kPictureBytes) payload += bgrPicture;
  payload += text;
  return payload;
}

std::string ProgressPayload(int permille) {
  return std::string(kProgress) + " " + std::to_string(permille);
}

Reply ParseReply(std::string_view payload) {
  Reply reply;
  if (payload == kStart) {
    reply.kind = Reply::Kind::kStarted;
  } else if (payload == kCancel) {
    reply.kind = Reply::Kind::kCancelled;
    reply.code = kCancelled;
  } else if (StartsWith(payload, kProgress)) {
    reply.kind = Reply::Kind::kProgress;
    std::string_view number = payload.substr(kProgress.size());
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    int permille = 0;
    // A number that does not parse leaves 0; out-of-range values are clamped, e.g. 1500 gives 1.0.
    std::from_chars(number.data(), number.data() + number.size(), permille);
    reply.progress = std::clamp(permille, 0, 1000) / 1000.0;
  } else if (StartsWith(payload, kFinal)) {
    reply.kind = Reply::Kind::kFinal;
    // Characters 6 to 9 are the code; a picture follows after one more character, then the text.
    const std::string_view code = payload.substr(std::min<size_t>(5, payload.size()), 4);
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), reply.code);
    // A code that is not exactly four digits becomes kUnknown.
    if (code.empty() || ec != std::errc() || end != code.data() + code.size())
      reply.code = kUnknown;
    // Without a whole picture, the text is dropped as well and both stay empty.
    if (payload.size() >= 10 + kPictureBytes) {
      reply.picture = std::string(payload.substr(10, kPictureBytes));
      reply.text = std::string(payload.substr(10 + kPictureBytes));
    }
  }
  return reply;
}

std::string ResultKey(int code) {
  switch (code) {
    case kOk:
    case kOkWithPath:
      return "ip_error_ok";
    case kNoSuchAddress:
      return "ip_error_urlnotexists";
    case kNoPicture:
      return "ip_error_urlnotcorrect";
    case kAuthNeeded:
      return "ip_error_authneeded";
    case kTimeout:
      return "ip_error_timeout";
    case kProxyAuth:
      return "ip_error_proxyauth";
    case kBrokenImage:
      return "ip_error_brokenimage";
    case kNoRoute:
      return "ip_error_internet";
    case kCancelled:
      return "ip_error_testcancelledbyuser";
    case kAlreadyRunning:
      return "ip_error_testworking";
    default:
      return "ip_error_unknown";
  }
}

ResultTone ResultToneOf(int code) {
  // Cancellation is neither good nor bad; every other code, unknown ones included, is bad.
  if (code == kOk || code == kOkWithPath) return ResultTone::kGood;
  if (code == kCancelled) return ResultTone::kNeutral;
  return ResultTone::kBad;
}

}  // namespace orvane::camera_test
