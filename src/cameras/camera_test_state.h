#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "servicelink/camera_test_reply.h"

namespace orvane {

// What the service last said about the running connection test. The poller thread hands replies
// in; the test window takes them on its timer. Replies are read only while a network camera window
// is open (SetListening).
class CameraTestState {
 public:
  void SetListening(bool listening);
  // Poller thread: one "PX" reply payload.
  void HandleReply(std::string_view payload);
  // Window thread: the newest reply when one arrived since the last call.
  std::optional<camera_test::Reply> Take();

 private:
  std::mutex mutex_;
  bool listening_ = false;
  std::optional<camera_test::Reply> latest_;
};

}  // namespace orvane
