#include "presence.h"

#include "platform/window_registry.h"

namespace orvane {

TPresence::TPresence() : registration_(std::make_unique<WindowRegistration>()) {}

TPresence::~TPresence() {
  Stop();
}

bool TPresence::Start(std::function<void()> onClose, std::string& error) {
  const bool ok = registration_->Register(
      kWindowClass, kWindowTitle, [onClose = std::move(onClose)](const WindowMessage& message) {
        if (message.code == kWmClose && onClose) onClose();
      });
  if (!ok) error = registration_->error();
  return ok;
}

void TPresence::Stop() {
  registration_->Unregister();
}

bool TPresence::NotifyPanel(bool recording) {
  bool posted = false;
  for (const WindowInfo& window : EnumerateWindows(kPanelWindowClass)) {
    posted =
        PostWindowMessage(window, kWmNull, recording ? kRecordingStarted : kRecordingStopped, 0) ||
        posted;
  }
  return posted;
}

}  // namespace orvane
