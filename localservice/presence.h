#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

class WindowRegistration;

// The service's presence for the panel: a registered window of the service's class, which the
// panel looks for to know the service runs and to which it posts the close request; and the
// notices the service posts to the panel's main window.
class TPresence {
 public:
  static constexpr const char* kWindowClass =
      "Class62931E8B_8AAE_4aa6_B06C_D8CB09F9A664LocalService";
  static constexpr const char* kWindowTitle = "orvane_server";
  static constexpr const char* kPanelWindowClass = "TFMain";
  static constexpr uint32_t kWmNull = 0x0000;
  static constexpr uint32_t kWmClose = 0x0010;
  // wParam of the notice posted to the panel when a recording starts / stops.
  static constexpr uint32_t kRecordingStarted = 0x3035;
  static constexpr uint32_t kRecordingStopped = 0x3036;

  TPresence();
  ~TPresence();

  // Registers the window; onClose runs (on the registry's thread) when a close request arrives.
  bool Start(std::function<void()> onClose, std::string& error);
  void Stop();

  // Posts the recording notice to every panel main window; false when there is none.
  static bool NotifyPanel(bool recording);

 private:
  std::unique_ptr<WindowRegistration> registration_;
};

}  // namespace orvane
