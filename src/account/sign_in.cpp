/*
 * Drives the sign-in window. The first OnShow fills the boxes from the account and configuration,
 * and OnEdit keeps OK enabled only while both boxes hold text. OnOk starts a worker that reads the
 * account and posts WM_AUTH_RESULT back, and OnWorkerResult sets result_ and may close the window.
 * OnClose then either ends the program or, after a sign-in, saves the e-mail and the password
 * choice.
 */
#include "account/sign_in.h"

#include "account/remembered_password.h"
#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"

namespace orvane {

namespace {

void Log(std::string_view message, int level = kLogInformation) {
  WriteLog(SignIn::kLogSource, message, level);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

bool HasText(const std::string& text) {
  return text.find_first_not_of(' ') != std::string::npos;
}

SignIn::SignIn(WebServiceState& webService, ISignInView& view, IProgramFrame& frame)
    : webService_(webService), view_(view), frame_(frame) {
  Log("Run authorization dialog");
  view_.ShowBusy(false);
  view_.SetOkEnabled(false);
  view_.SetStatusText({});
}

SignIn::~SignIn() {
  Shutdown();
}

void SignIn::Shutdown() {
  worker_.Stop(true);
}

void SignIn::OnShow() {
  if (firstShowing_) {
    previousAccount_ = webService_.account.userUniqueId;
    view_.SetEmail(previousAccount_);
  }
  view_.FocusEmail();
  // The configuration is loaded once; later showings only refocus the e-mail box and keep what the
  // user typed.
  if (!firstShowing_) return;
  Log("Load config");
  boundDesktop_ = ReadSetting(cfg::kBoundDesktopId);
  bool remember = ReadSetting(cfg::kGate, cfg::kSaveAccountPassword.key, true);
  view_.SetRememberPassword(remember);
  if (remember) view_.SetPassword(LoadRememberedPassword());
  firstShowing_ = false;
  // Sets the OK state for the boxes just filled.
  OnEdit();
}

void SignIn::OnEdit() {
  view_.SetOkEnabled(HasText(view_.Email()) && HasText(view_.Password()));
}

void SignIn::StopWorker(bool abortTransfer) {
  if (worker_.Stop(abortTransfer)) Log("Stop reading account");
}

void SignIn::OnOk() {
  std::string email = Trim(view_.Email());
  // The trimmed e-mail is put back in the box, so SaveSignIn later saves the trimmed form. The
  // password is used exactly as typed.
  view_.SetEmail(email);
  if (!IsAccountEmail(email)) {
    view_.AskUser(Text("newreg_msg_valid_email"), BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  view_.SetOkEnabled(false);
  // Any earlier read is stopped, with its transfer aborted, before the new worker starts.
  StopWorker(true);
  view_.ShowBusy(true);
  Log("Start read account");
  std::string password = view_.Password();
  std::string bound = boundDesktop_;
  worker_.Start([this, email, password, bound] {
    WorkerResult r = RunAccountRead(webService_, client_, email, password, bound);
    view_.PostToDialog(WM_AUTH_RESULT, r.result, r.outcome);
  });
}

void SignIn::OnWorkerResult(int result, int outcome) {
  view_.SetStatusText({});
  view_.ShowBusy(false);
  view_.SetOkEnabled(true);
  // This is reset on each result, so any result other than the closing outcomes leaves
  // kNotSignedIn.
  result_ = kNotSignedIn;
  if (result == 200) {
    worker_.Stop(false);
    switch (outcome) {
      case 1:
        view_.SetStatusText(Text("newreg_status_account_inactive"));
        Log("Your account was deactivated");
        OfferAccountPage(view_, webService_, ORVANE_TEXT_KEY("newreg_msg_account_deactivated"),
                         BoxIcon::Warning);
        return;
      case 2:
      case 3:
        SaveServiceData();
        result_ = kShowDesktopList;
        Log("Have to show server list");
        view_.CloseDialog();
        return;
      case 4:
        SaveServiceData();
        result_ = kRunMainForm;
        Log("Server is binding. Run main form");
        view_.CloseDialog();
        return;
      default:
        return;
    }
  }
  StopWorker(false);
  ReportAccountReadFailure(kLogSource, result, webService_, view_, true);
}

void SignIn::SaveServiceData() {
  Log("Update config");
  std::string error = WriteSetting(cfg::kRegService, webService_.baseUrl());
  // Unlike the start-up check, this writes the base URL even when the bound desktop is not among
  // the account's desktops; only the desktop name depends on finding it.
  if (const DesktopInfo* desktop = webService_.account.desktops.FindDesktop(boundDesktop_)) {
    if (error.empty()) error = WriteSetting(cfg::kBoundDesktopName, desktop->desktopName);
  }
  if (!error.empty()) Log("Update config", kLogError);
}

void SignIn::OnClose() {
  StopWorker(true);
  Log("Close dialog");
  // Without a sign-in, closing the window ends the program and nothing is saved.
  if (result_ == kNotSignedIn) {
    frame_.EndProgram();
    return;
  }
  SaveSignIn();
}

void SignIn::SaveSignIn() {
  Log("Save config");
  bool ok = true;
  // A change of account clears the old account's configuration first. A failure there is only
  // logged and does not stop the saves below, each of which runs only after the previous one
  // succeeded.
  if (!previousAccount_.empty() && previousAccount_ != webService_.account.userUniqueId) {
    ok = ClearAccountConfig();
  }
  std::string error = WriteSetting(cfg::kEmail, view_.Email());
  if (error.empty()) error = WriteSetting(cfg::kSaveAccountPassword, view_.RememberPassword());
  if (error.empty()) {
    error =
        view_.RememberPassword() ? RememberPassword(view_.Password()) : ForgetRememberedPassword();
  }
  if (!ok || !error.empty()) Log("Save config", kLogError);
}

}  // namespace orvane
