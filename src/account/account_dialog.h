#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "account/web_service_state.h"

namespace orvane {

enum class BoxIcon { Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };

// What the logic of an account dialog asks of its window.
class IAccountDialogView {
 public:
  virtual ~IAccountDialogView() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void ShowBusy(bool on) = 0;
  // A message box captioned with the application title; true when OK or Yes was chosen.
  virtual bool AskUser(const std::string& text, BoxIcon icon, BoxButtons buttons) = 0;
  virtual void OpenPage(const std::string& address) = 0;
  // Closes the window; its close handling runs as for the close button.
  virtual void CloseDialog() = 0;
  // Called on a worker thread as its last act: hands the result to the window thread, which then
  // calls the logic's OnWorkerResult.
  virtual void PostToDialog(uint32_t code, int result, int outcome) = 0;
};

// Web client pages, on the host of the web service; empty when the service is a home installation,
// which has none.
std::string SignUpPage(const WebServiceState& webService);
std::string AccountPage(const WebServiceState& webService);
std::string PasswordRecoveryPage(const WebServiceState& webService);

// Logs a system message of the service and, for code "show", shows it.
void ActOnSystemMessage(std::string_view source, const SystemMessage& message,
                        IAccountDialogView& view);

// The log line of a failed exchange: the status text, " - ", the transport or HTTP error.
std::string FailureLogText(const WebServiceState& webService);
// The status bar text of a failed exchange: only no answer and refused credentials have one.
std::string FailureStatusText(const WebServiceState& webService);

// Shows the message of the language key with OK and Cancel; OK opens the account page.
void OfferAccountPage(IAccountDialogView& view, const WebServiceState& webService, const char* key,
                      BoxIcon icon);

// Reports an account read that did not give 200 (system message, unknown account, failure) in the
// status bar, the log and, for an unknown account, a box offering the account page. The log line
// of a system message starts with the status text when statusInLog.
void ReportAccountReadFailure(std::string_view source, int result,
                              const WebServiceState& webService, IAccountDialogView& view,
                              bool statusInLog);

// The e-mail check of the account dialogs: a dot is required in the domain.
bool IsAccountEmail(std::string_view email);

}  // namespace orvane
