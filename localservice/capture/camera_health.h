#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Whether each camera delivers pictures, as its source last reported it: a simulated webcam whose
// settings call it unplugged, a network camera that stops answering. Every camera starts working.
// Not thread-safe; the service state guards it.
class CameraHealth {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit CameraHealth(size_t cameras) : cameras_(cameras) {}

  // Records what a camera's source reports; true when it changes the camera's state. Reports for
  // indices that are not cameras are ignored.
  bool Report(int index, bool working);
  bool Failed(int index) const;
  // One more camera, working.
  void Add() { cameras_.emplace_back(); }

  // For a source that is looked at rather than heard from: true when the camera has not been
  // looked at within `interval` before `now`, and marks it looked at.
  bool DueForLook(int index, TimePoint now, std::chrono::milliseconds interval);

 private:
  struct Camera {
    bool failed = false;
    std::optional<TimePoint> lookedAt;
  };
  bool Known(int index) const { return index >= 0 && static_cast<size_t>(index) < cameras_.size(); }

  std::vector<Camera> cameras_;
};

// The pop-up for the panel when a camera in a slot fails: what a person sees happen. Why it failed,
// in the words of the camera's protocol, belongs in the service log.
std::string CameraFailedMessage(std::string_view name);

}  // namespace orvane
