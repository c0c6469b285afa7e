#pragma once

#include <functional>

namespace orvane {

// The account dialogs of the start-up decision, each shown modally; each returns its outcome.
class IStartupDialogs {
 public:
  virtual ~IStartupDialogs() = default;
  // Start-up account check: 1 sign-in, 2 desktop list, 3 start the link.
  virtual int RunAccountCheck() = 0;
  // Sign-in dialog: 1 desktop list, 2 start the link.
  virtual int RunSignIn() = 0;
  // Desktop list: 2 start the link.
  virtual int RunDesktopList() = 0;
};

// Decides, from the saved e-mail address and the dialogs' outcomes, whether the service link starts
// now: with a valid address the account check runs first, else the sign-in dialog; then, as their
// outcomes say, the desktop list. Any other outcome stops the decision without starting the link
// (the desktop list may start it later). Returns whether startLink was called.
bool RunStartupDecision(bool savedEmailValid, IStartupDialogs& dialogs,
                        const std::function<void()>& startLink);

}  // namespace orvane
