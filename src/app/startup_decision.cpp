/*
 * Runs the start-up account dialogs as a small state machine. RunStartupDecision shows the dialog
 * of the current step, and Next maps that dialog's outcome to the following step, until the link
 * starts or the decision stops.
 */
#include "app/startup_decision.h"

namespace orvane {

namespace {

enum class Step { kAccountCheck, kSignIn, kDesktopList, kStartLink, kStop };

// Any outcome not listed for a step leads to kStop; for example, sign-in returning 3 or the
// desktop list returning 1.
Step Next(Step step, int outcome) {
  switch (step) {
    case Step::kAccountCheck:
      return outcome == 1   ? Step::kSignIn
             : outcome == 2 ? Step::kDesktopList
             : outcome == 3 ? Step::kStartLink
                            : Step::kStop;
    case Step::kSignIn:
      return outcome == 1 ? Step::kDesktopList : outcome == 2 ? Step::kStartLink : Step::kStop;
    case Step::kDesktopList:
      return outcome == 2 ? Step::kStartLink : Step::kStop;
    case Step::kStartLink:
    case Step::kStop:
      break;
  }
  // The loop handles kStartLink and kStop without calling Next, so they only reach this fallback.
  return Step::kStop;
}

}  // namespace

bool RunStartupDecision(bool savedEmailValid, IStartupDialogs& dialogs,
                        const std::function<void()>& startLink) {
  Step step = savedEmailValid ? Step::kAccountCheck : Step::kSignIn;
  // Steps only move forward (account check, sign-in, desktop list), so the loop ends after at most
  // three dialogs.
  while (true) {
    switch (step) {
      case Step::kAccountCheck:
        step = Next(step, dialogs.RunAccountCheck());
        break;
      case Step::kSignIn:
        step = Next(step, dialogs.RunSignIn());
        break;
      case Step::kDesktopList:
        step = Next(step, dialogs.RunDesktopList());
        break;
      case Step::kStartLink:
        startLink();
        return true;
      case Step::kStop:
        return false;
    }
  }
}

}  // namespace orvane
