/*
 * Holds the display decisions for the service status area. DecideServiceStateDisplay maps the
 * state, whether it changed, the failure-popup setting and the registration to one display record.
 * ViewerCountText builds the viewer count with the locale's plural form. OnOffButtonState keeps
 * the on/off button's state and derives its image index, caption and hint keys from it.
 */
#include "mainwindow/service_state_view.h"

#include "base/l10n.h"
#include "base/plural.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

ServiceStateDisplay DecideServiceStateDisplay(uintptr_t state, uintptr_t previous,
                                              bool failurePopup, RegistrationState registration) {
  ServiceStateDisplay d;
  const bool working = registration == RegistrationState::kWorking;
  const bool changed = state != previous;
  switch (static_cast<ServiceState>(state)) {
    case ServiceState::kFailure:
      // On failure, either a popup is queued or the status text is set, never both; the cursor is
      // restored in both cases.
      if (failurePopup) {
        d.queueFailurePopup = true;
      } else {
        d.statusKey = ORVANE_TEXT_KEY("sta_4a");
      }
      d.normalCursor = true;
      break;
    case ServiceState::kOffline:
      d.statusKey = ORVANE_TEXT_KEY("sta_9");
      // The button is enabled only with a kWorking registration, and only in the offline and
      // online states; other states keep the record's defaults.
      d.buttonEnabled = working;
      break;
    case ServiceState::kOnline:
      d.statusKey = ORVANE_TEXT_KEY("sta_6");
      d.buttonEnabled = working;
      d.buttonOnline = true;
      // The popup closes only on the change into online, so one shown while the service was
      // already online stays open.
      d.closePopup = changed;
      break;
    case ServiceState::kNotConnected:
      d.statusKey = ORVANE_TEXT_KEY("sta_5");
      // The popup closes on the change into not-connected too, except when failure popups are on.
      d.closePopup = changed && !failurePopup;
      break;
    default:
      // Any value outside the four named states falls through to here.
      d.statusKey = ORVANE_TEXT_KEY("sta_2");
  }
  return d;
}

std::string ViewerCountText(intptr_t clients, const TextLookup& text, std::string_view locale) {
  std::string result;
  // A negative count leaves the result empty, so the return value is a single space.
  if (clients == 0) {
    result = text(ORVANE_TEXT_KEY("cli_1"));
  } else if (clients > 0) {
    // The words after the number take the language's plural form of it: Russian has one form for
    // 1 and 21, another for 2-4 and 22, and a third for 5-20 and 25.
    const std::string form = PluralCategory(locale, clients);
    const char* key = form == "one"   ? ORVANE_TEXT_KEY("cli_2")
                      : form == "few" ? ORVANE_TEXT_KEY("cli_few")
                                      : ORVANE_TEXT_KEY("cli_3");
    // The text always starts with a space: 5 clients gives " 5 " followed by the word for the
    // plural form of 5.
    result = std::to_string(clients) + " " + text(key);
  }
  return " " + result;
}

bool OnOffButtonState::Set(bool online, bool enabled) {
  // This returns false when nothing changed, so callers can skip redrawing the button.
  if (online == online_ && enabled == enabled_) return false;
  online_ = online;
  enabled_ = enabled;
  return true;
}

int OnOffButtonState::ImageIndex() const {
  // Disabled wins over online: index 2 whatever the online state, otherwise 0 online and 1
  // offline.
  if (!enabled_) return 2;
  return online_ ? 0 : 1;
}

std::string OnOffButtonState::ClickCommand(bool serviceOffline) {
  // This asks for the opposite of the current mode: an offline service gets OfflineMode(false), an
  // online one OfflineMode(true).
  return OfflineMode(!serviceOffline);
}

std::string_view OnOffButtonState::CaptionKey() const {
  // A disabled button shows the offline caption even while the service is online.
  return enabled_ && online_ ? ORVANE_TEXT_KEY("sta_6") : ORVANE_TEXT_KEY("sta_9");
}

std::string_view OnOffButtonState::HintKey() const {
  // A disabled button has no hint: the key is an empty view.
  if (!enabled_) return {};
  return online_ ? ORVANE_TEXT_KEY("sta_13") : ORVANE_TEXT_KEY("sta_14");
}

}  // namespace orvane
