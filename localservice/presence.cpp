/*
 * Keeps a registered window of the service's class for the panel to find and close, and posts
 * recording notices to the panel's windows.
 */
#include "presence.h"

#include "base/product.h"
#include "base/window_messages.h"

namespace orvane {

Presence::Presence() : registration_(std::make_unique<WindowRegistration>()) {}

Presence::~Presence() {
  Stop();
}

bool Presence::Start(std::function<void()> onClose, std::string& error, WindowScope scope) {
  const bool ok = registration_->Register(
      kServiceWindowClass, kWindowTitle,
      [onClose = std::move(onClose)](const WindowMessage& message) {
        // Only WM_CLOSE is acted on, and only when an onClose was given; any other message is
        // ignored.
        if (message.code == WM_CLOSE && onClose) onClose();
      },
      scope);
  if (!ok) error = registration_->error();
  return ok;
}

void Presence::Stop() {
  registration_->Unregister();
}

bool Presence::NotifyPanel(bool recording) {
  bool posted = false;
  for (const WindowInfo& window : EnumerateWindows(kMainWindowClass)) {
    // Every window gets the post even after an earlier one failed; posted ends true if any post
    // succeeded.
    posted = PostWindowMessage(window, WM_NULL,
                               recording ? kTrayAnimationStart : kTrayAnimationStop, 0) ||
             posted;
  }
  return posted;
}

}  // namespace orvane
