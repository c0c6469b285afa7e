#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// Service states that the status tracker reports to the main window (wParam of its state message).
enum class ServiceState : uintptr_t { kFailure = 1, kOffline = 2, kOnline = 3, kNotConnected = 4 };

// Registration states of the main window.
enum class RegistrationState { kStarting = 0, kAccountPages = 1, kWorking = 2 };

// What one service state report changes on the main window.
struct ServiceStateDisplay {
  std::string statusKey;  // language key for status panel 0; empty clears the panel
  bool buttonEnabled = false;
  bool buttonOnline = false;       // the on/off button shows on-line (only meaningful when enabled)
  bool queueFailurePopup = false;  // clear the tracker's failure-popup flag and queue the popup
  bool closePopup = false;
  bool normalCursor = false;
};

// `previous` is the state of the report before (0 before the first). The service reports its state
// after every status reply, so a pop-up is closed only when the state changes to on-line or to not
// connected, not at every report: a message stays readable while the service runs on.
ServiceStateDisplay DecideServiceStateDisplay(uintptr_t state, uintptr_t previous,
                                              bool failurePopup, RegistrationState registration);

using TextLookup = std::function<std::string(std::string_view key)>;

// Status panel 1: how many mobile clients watch; a negative count means unknown (empty text). The
// words after the number are chosen by the plural form of the count in the language of `locale`.
std::string ViewerCountText(intptr_t clients, const TextLookup& text, std::string_view locale);

// The on/off button: it is repainted only when the shown state or the enabled state changes.
class OnOffButtonState {
 public:
  // Returns true when the button must be repainted.
  bool Set(bool online, bool enabled);
  bool Online() const { return online_; }
  bool Enabled() const { return enabled_; }
  // Picture index: 0 on-line, 1 off-line, 2 disabled.
  int ImageIndex() const;
  std::string_view CaptionKey() const;
  std::string_view HintKey() const;  // empty: keep the hint
  // The command a click sends: going on-line while the service is off-line, else off-line.
  static std::string ClickCommand(bool serviceOffline);

 private:
  bool online_ = false;
  bool enabled_ = false;  // the button starts disabled
};

}  // namespace orvane
