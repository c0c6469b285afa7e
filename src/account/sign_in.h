#pragma once

#include <cstdint>
#include <string>

#include "account/account_dialog.h"
#include "account/account_workers.h"
#include "account/program_frame.h"
#include "account/worker_thread.h"

namespace orvane {

// The sign-in window's controls as its logic sees them.
class ISignInView : public virtual IAccountDialogView {
 public:
  virtual std::string Email() const = 0;
  virtual void SetEmail(const std::string& email) = 0;
  virtual std::string Password() const = 0;
  virtual void SetPassword(const std::string& password) = 0;
  virtual bool RememberPassword() const = 0;
  virtual void SetRememberPassword(bool on) = 0;
  virtual void SetOkEnabled(bool on) = 0;
  virtual void FocusEmail() = 0;
};

// The logic of the sign-in dialog: reads the account with the e-mail and password typed, remembers
// them, and closes with what the program shows next.
class SignIn {
 public:
  static constexpr const char* kLogSource = "Check Auth Dialog";

  enum Result : uint8_t { kNotSignedIn = 0, kShowDesktopList = 1, kRunMainForm = 2 };

  SignIn(WebServiceState& webService, ISignInView& view, IProgramFrame& frame);
  ~SignIn();

  void OnShow();
  // Either box changed.
  void OnEdit();
  void OnOk();
  void OnWorkerResult(int result, int outcome);
  // The window closes (close button or a result): ends the program without a sign-in, else saves
  // it.
  void OnClose();
  void Shutdown();

  uint8_t result() const { return result_; }

 private:
  void StopWorker(bool abortTransfer);
  void SaveServiceData();
  void SaveSignIn();

  WebServiceState& webService_;
  ISignInView& view_;
  IProgramFrame& frame_;
  WebClient client_;
  WorkerThread worker_{client_};
  uint8_t result_ = kNotSignedIn;
  std::string boundDesktop_;
  std::string previousAccount_;
  bool firstShowing_ = true;
};

// True when the text holds something other than blanks.
bool HasText(const std::string& text);

}  // namespace orvane
