/*
 * Drives the connection test window from the service's replies. Start resets the view, Tick
 * updates it once per timer tick and returns the next command to send, and Cancel returns the
 * cancel command once. Finish fixes the result and allows closing. If nothing is heard for
 * kSilenceLimit after the last reply, the test ends as unknown.
 */
#include "camera_test_progress.h"

#include <cmath>

namespace orvane {

using namespace camera_test;

void CameraTestProgress::Start(Clock::time_point now) {
  view_ = View();
  view_.closeAllowed = false;
  view_.statusKey = "ip_pleasewait";
  lastHeard_ = now;
  cancelling_ = false;
}

std::optional<std::string> CameraTestProgress::Tick(const std::optional<Reply>& reply,
                                                    Clock::time_point now) {
  if (view_.finished) return std::nullopt;
  if (!reply) {
    // With the last reply at t=0 and ticks each second, the tick at t=60 s ends the test.
    if (now - lastHeard_ >= kSilenceLimit) Finish(kUnknown, {}, {});
    return std::nullopt;
  }
  lastHeard_ = now;
  switch (reply->kind) {
    case Reply::Kind::kFinal:
    case Reply::Kind::kCancelled:
      Finish(reply->code, reply->picture, reply->text);
      return std::nullopt;
    case Reply::Kind::kProgress:
      view_.progressVisible = true;
      // For example, a progress of 0.456 shows as 46.
      view_.progressPercent = static_cast<int>(std::lround(100 * reply->progress));
      break;
    case Reply::Kind::kStarted:
    case Reply::Kind::kOther:
      break;
  }
  return InfoCommand();
}

std::optional<std::string> CameraTestProgress::Cancel() {
  if (view_.finished) return std::nullopt;
  view_.statusKey = "ip_TestCancelling";
  view_.cancelEnabled = false;
  // Repeated cancels only refresh the status line, and the command goes out once.
  if (cancelling_) return std::nullopt;
  cancelling_ = true;
  return CancelCommand();
}

void CameraTestProgress::Finish(int code, std::string picture, std::string text) {
  view_.finished = true;
  view_.closeAllowed = true;
  view_.saveEnabled = true;
  view_.cancelEnabled = false;
  view_.progressVisible = false;
  view_.code = code;
  view_.statusKey = ResultKey(code);
  view_.tone = ResultToneOf(code);
  // A failure's picture only carries the text behind it.
  const bool found = code == kOk || code == kOkWithPath;
  // A picture is kept only for the two success codes and only when it is exactly kPictureBytes
  // long.
  view_.picture = found && picture.size() == kPictureBytes ? std::move(picture) : std::string();
  view_.foundPath = code == kOkWithPath && !text.empty();
  view_.resultText = std::move(text);
}

}  // namespace orvane
