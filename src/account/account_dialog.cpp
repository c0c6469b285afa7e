/*
 * Shared logic of the account dialogs. It builds web client page addresses and reports failed web
 * service exchanges through IAccountDialogView: status bar text, a log line and, where needed, a
 * message box.
 */
#include "account/account_dialog.h"

#include "account/http_error_text.h"
#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"

namespace orvane {

namespace {

std::string WebClientPage(const WebServiceState& webService, const char* page) {
  // A home installation has no web client, so every page address is empty.
  if (webService.homeService) return {};
  return webService.baseUrl() + "/webclient/en/" + page;
}

}  // namespace

std::string SignUpPage(const WebServiceState& webService) {
  return WebClientPage(webService, "signup");
}

std::string AccountPage(const WebServiceState& webService) {
  return WebClientPage(webService, "account");
}

std::string PasswordRecoveryPage(const WebServiceState& webService) {
  return WebClientPage(webService, "forgot");
}

void ActOnSystemMessage(std::string_view source, const SystemMessage& message,
                        IAccountDialogView& view) {
  switch (message.code) {
    case kSystemMessageInfo:
      // Info is logged as a warning and write2log as an error; only "show" reaches the user, and
      // other codes are ignored.
      WriteLog(source, "System message (info): " + message.message, kLogWarning);
      break;
    case kSystemMessageWrite2Log:
      WriteLog(source, "System message (write2log): " + message.message, kLogError);
      break;
    case kSystemMessageShow:
      WriteLog(source, "System message (show): " + message.message, kLogWarning);
      view.AskUser(message.message, BoxIcon::Warning, BoxButtons::Ok);
      break;
    default:
      break;
  }
}

std::string FailureLogText(const WebServiceState& webService) {
  return HttpErrorText(webService.failedStatus) + " - " + webService.lastErrorText;
}

std::string FailureStatusText(const WebServiceState& webService) {
  // 0 (no HTTP answer) and 401 (refused credentials) get their status text; any other status
  // leaves the status bar empty while the log gets the full text.
  if (webService.failedStatus == 0 || webService.failedStatus == 401) {
    return HttpErrorText(webService.failedStatus);
  }
  return {};
}

void OfferAccountPage(IAccountDialogView& view, const WebServiceState& webService, const char* key,
                      BoxIcon icon) {
  // The account page opens only when the user chooses OK.
  if (view.AskUser(Text(key), icon, BoxButtons::OkCancel)) view.OpenPage(AccountPage(webService));
}

void ReportAccountReadFailure(std::string_view source, int result,
                              const WebServiceState& webService, IAccountDialogView& view,
                              bool statusInLog) {
  // A 201 reply carries a system message, handled before the status is set; with statusInLog the
  // log line begins with that status text.
  if (result == 201) {
    ActOnSystemMessage(source, webService.systemMessage, view);
    std::string status = Text("newreg_status_account_not_found");
    view.SetStatusText(status);
    WriteLog(source, statusInLog ? status + ". Account is not found" : "Account is not found",
             kLogError);
  } else if (result == 404 || result == 409) {
    view.SetStatusText(Text("newreg_status_account_not_found"));
    WriteLog(source, "Account is not found", kLogError);
    OfferAccountPage(view, webService, ORVANE_TEXT_KEY("newreg_msg_account_not_found"),
                     BoxIcon::Error);
  } else {
    view.SetStatusText(FailureStatusText(webService));
    WriteLog(source, FailureLogText(webService), kLogError);
  }
}

bool IsAccountEmail(std::string_view email) {
  return IsValidEmail(email, false);
}

}  // namespace orvane
