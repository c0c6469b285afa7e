#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window_registry.h"

namespace orvane {

// The service's presence for the panel: a registered window of the service's class, which the
// panel looks for to know the service runs and to which it posts the close request; and the
// recording notices the service posts to the panel's main window.
class Presence {
 public:
  static constexpr const char* kWindowTitle = "orvane_server";

  Presence();
  ~Presence();

  // Registers the window in the scope's folder (the system runtime folder for a system service);
  // onClose runs (on the registry's thread) when a close request arrives.
  bool Start(std::function<void()> onClose, std::string& error,
             WindowScope scope = WindowScope::kUser);
  void Stop();

  // Posts the recording notice to every panel main window; false when there is none.
  static bool NotifyPanel(bool recording);

 private:
  std::unique_ptr<WindowRegistration> registration_;
};

}  // namespace orvane
