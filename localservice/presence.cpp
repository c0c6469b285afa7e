#include "presence.h"

#include "app/process_control.h"
#include "platform/window_registry.h"
#include "servicelink/window_messages.h"

namespace orvane {

TPresence::TPresence() : registration_(std::make_unique<WindowRegistration>()) {}

TPresence::~TPresence() {
  Stop();
}

bool TPresence::Start(std::function<void()> onClose, std::string& error) {
  const bool ok =
      registration_->Register(kServiceWindowClass, kWindowTitle,
                              [onClose = std::move(onClose)](const WindowMessage& message) {
                                if (message.code == WM_CLOSE && onClose) onClose();
                              });
  if (!ok) error = registration_->error();
  return ok;
}

void TPresence::Stop() {
  registration_->Unregister();
}

bool TPresence::NotifyPanel(bool recording) {
  bool posted = false;
  for (const WindowInfo& window : EnumerateWindows(kMainWindowClass)) {
    posted = PostWindowMessage(window, WM_NULL,
                               recording ? kTrayAnimationStart : kTrayAnimationStop, 0) ||
             posted;
  }
  return posted;
}

}  // namespace orvane
