#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "servicelink/camera_test_reply.h"

namespace orvane {

// The test window without its widgets: what it shows and what it asks the service while a
// connection test runs. The window's timer calls Tick once a second with what the service said
// since (if anything). A test that hears no final reply for kSilenceLimit (the service went away)
// ends as unknown, so the window can always be closed.
class CameraTestProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kSilenceLimit{60};

  struct View {
    bool finished = false;
    bool closeAllowed = true;
    bool saveEnabled = false;  // Save and Back to edit
    bool cancelEnabled = true;
    bool progressVisible = false;
    int progressPercent = 0;
    std::string statusKey;  // language key of the status line
    camera_test::ResultTone tone = camera_test::ResultTone::kNeutral;  // black while running
    int code = camera_test::kUnknown;
    std::string picture;  // kPictureBytes of blue-green-red, or empty
    std::string resultText;
    bool foundPath = false;  // code 300 with a path
  };

  // The test has been asked for; returns nothing to send (the start command went before).
  void Start(Clock::time_point now);
  // Returns the command to send now, if any.
  std::optional<std::string> Tick(const std::optional<camera_test::Reply>& reply,
                                  Clock::time_point now);
  // Cancel test, or closing the window before the end: the command to send, if any.
  std::optional<std::string> Cancel();
  // Whether the window may close now (after Cancel was sent when not).
  bool CloseAllowed() const { return view_.closeAllowed; }

  const View& view() const { return view_; }

 private:
  void Finish(int code, std::string picture, std::string text);

  View view_;
  Clock::time_point lastHeard_{};
  bool cancelling_ = false;
};

}  // namespace orvane
