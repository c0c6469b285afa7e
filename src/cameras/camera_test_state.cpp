#include "camera_test_state.h"

namespace orvane {

void CameraTestState::SetListening(bool listening) {
  std::lock_guard lock(mutex_);
  listening_ = listening;
  if (!listening) latest_.reset();
}

void CameraTestState::HandleReply(std::string_view payload) {
  camera_test::Reply reply = camera_test::ParseReply(payload);
  std::lock_guard lock(mutex_);
  if (!listening_ || reply.kind == camera_test::Reply::Kind::kOther) return;
  // A final reply is never replaced by a later progress report before the window has read it.
  if (latest_ && latest_->kind == camera_test::Reply::Kind::kFinal &&
      reply.kind != camera_test::Reply::Kind::kFinal) {
    return;
  }
  latest_ = std::move(reply);
}

std::optional<camera_test::Reply> CameraTestState::Take() {
  std::lock_guard lock(mutex_);
  std::optional<camera_test::Reply> taken = std::move(latest_);
  latest_.reset();
  return taken;
}

}  // namespace orvane
