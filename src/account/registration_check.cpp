/*
 * Runs the start-up account check: the constructor chooses the credentials, OnShow starts a worker
 * that runs RunRegistrationCheck on a copy of them and posts WM_REGCHECK_RESULT to the dialog, and
 * OnWorkerResult, on the window thread, sets checkResult_ and then closes the window or leaves a
 * status. Shutdown, the destructor and a confirmed quit stop the worker with its transfer aborted;
 * result handling stops it without aborting.
 */
#include "account/registration_check.h"

#include "account/remembered_password.h"
#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"

namespace orvane {

namespace {

void Log(std::string_view message, int level = kLogInformation) {
  WriteLog(RegistrationCheck::kLogSource, message, level);
}

}  // namespace

RegistrationCheck::RegistrationCheck(WebServiceState& webService, IAccountDialogView& view,
                                     IProgramFrame& frame)
    : webService_(webService), view_(view), frame_(frame) {
  Log("Run application");
  // The guest credentials stay unless all three hold: saving is on, the saved e-mail passes
  // IsAccountEmail, and a password is remembered.
  input_.user = kServiceUser;
  input_.password = kGuestAccessCode;
  Log("Load config");
  input_.boundDesktop = ReadSetting(cfg::kBoundDesktopId);
  bool passwordSaved = ReadSetting(cfg::kSaveAccountPassword);
  input_.email = ReadSetting(cfg::kEmail);
  input_.savedPassword = LoadRememberedPassword();
  if (passwordSaved && IsAccountEmail(input_.email) && !input_.savedPassword.empty()) {
    input_.user = input_.email;
    input_.password = input_.savedPassword;
    input_.ownCredentials = true;
  }
}

// Stopping in the destructor body ends the worker while client_ and view_, which it uses through
// this, still exist.
RegistrationCheck::~RegistrationCheck() {
  Shutdown();
}

void RegistrationCheck::Shutdown() {
  worker_.Stop(true);
}

void RegistrationCheck::OnShow() {
  view_.ShowBusy(true);
  view_.SetStatusText(Text("newreg_status_connecting"));
  // A later showing redisplays the busy state but starts no second check while one is recorded.
  if (worker_.Recorded()) return;
  Log("Start checking account");
  RegistrationCheckInput input = input_;
  // The input is captured by copy, so the thread does not read input_.
  worker_.Start([this, input] {
    WorkerResult r = RunRegistrationCheck(webService_, client_, input);
    view_.PostToDialog(WM_REGCHECK_RESULT, r.result, r.outcome);
  });
}

void RegistrationCheck::StopWorker() {
  if (worker_.Stop(false)) Log("Stop checking account");
}

void RegistrationCheck::Finish(uint8_t result, const char* logLine) {
  checkResult_ = result;
  Log(logLine);
  view_.CloseDialog();
}

void RegistrationCheck::OnWorkerResult(int result, int outcome) {
  view_.SetStatusText({});
  if (result == 200) {
    // The worker has posted its last act; forget it so that nothing stays recorded.
    worker_.Stop(false);
    // For example, outcome 5 saves the service data, sets kNeedDesktopList and closes. Outcome 1
    // leaves the window open with busy off, and an unlisted outcome only clears the status.
    switch (outcome) {
      case 1:
        view_.SetStatusText(Text("newreg_status_account_inactive"));
        view_.ShowBusy(false);
        Log("Account is inactive");
        return;
      case 2:
        return Finish(kNeedSignIn, "Have to enter password");
      case 4:
        return Finish(kNeedDesktopList, "Have to show server list");
      case 5:
        SaveServiceData();
        return Finish(kNeedDesktopList, "Have to show server list");
      case 6:
        SaveServiceData();
        return Finish(kDesktopAttached, "Server is attached. Run main form");
      default:
        return;
    }
  }
  // For non-200 results the window closes with kNeedSignIn only on outcome 3 of 201, outcomes 0
  // and 3 of 404 or 409, and a failed status of 401; in every other case it stays open.
  StopWorker();
  view_.ShowBusy(false);
  if (result == 201) {
    ActOnSystemMessage(kLogSource, webService_.systemMessage, view_);
    if (outcome == 0) {
      std::string status = Text("newreg_status_account_not_found");
      view_.SetStatusText(status);
      Log(status + ". Account not found", kLogError);
    } else if (outcome == 3) {
      checkResult_ = kNeedSignIn;
      view_.CloseDialog();
    }
  } else if (result == 404 || result == 409) {
    if (outcome == 0) {
      Log("Account is not found: " + webService_.errorPage.errorText, kLogError);
      view_.SetStatusText(Text("newreg_status_account_not_found"));
      OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_account_not_found"),
                       BoxIcon::Error);
      checkResult_ = kNeedSignIn;
      view_.CloseDialog();
    } else if (outcome == 3) {
      checkResult_ = kNeedSignIn;
      Log("Cannot read account. Have to enter the password again", kLogError);
      view_.CloseDialog();
    }
  } else {
    view_.SetStatusText(FailureStatusText(webService_));
    Log(FailureLogText(webService_), kLogError);
    if (webService_.failedStatus == 401) {
      view_.AskUser(Text("newreg_msg_auth_error"), BoxIcon::Error, BoxButtons::Ok);
      checkResult_ = kNeedSignIn;
      view_.CloseDialog();
    }
  }
}

// Nothing is written, not even the base URL, unless the bound desktop id is among the account's
// desktops. The name is written only after the URL write succeeds.
void RegistrationCheck::SaveServiceData() {
  const DesktopInfo* desktop = webService_.account.desktops.FindDesktop(input_.boundDesktop);
  if (!desktop) return;
  Log("Update config");
  std::string error = WriteSetting(cfg::kRegService, webService_.baseUrl());
  if (error.empty()) error = WriteSetting(cfg::kBoundDesktopName, desktop->desktopName);
  if (!error.empty()) Log("Update config", kLogError);
}

void RegistrationCheck::OnQuitRequest() {
  if (!view_.AskUser(Text("newreg_msg_quit_promt"), BoxIcon::Question, BoxButtons::YesNo)) return;
  worker_.Stop(true);
  Log("Close application");
  frame_.EndProgram();
}

}  // namespace orvane
