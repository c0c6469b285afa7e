#pragma once

#include <memory>

#include "account/gui/account_dialog_base.h"
#include "account/sign_in.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orvane {

// The sign-in dialog: e-mail, password and remember-password, links to password recovery and
// sign-up, and OK. Closing it without a sign-in ends the program.
class SignInDialog : public AccountDialogBase, public ISignInView {
 public:
  SignInDialog(WebServiceState& webService, IProgramFrame& frame, QWidget* parent = nullptr);
  ~SignInDialog() override;

  uint8_t signInResult() const { return logic_->result(); }
  // The password box, read by the desktop list.
  std::string PasswordBoxText() const { return Password(); }

  // ISignInView
  std::string Email() const override;
  void SetEmail(const std::string& email) override;
  std::string Password() const override;
  void SetPassword(const std::string& password) override;
  bool RememberPassword() const override;
  void SetRememberPassword(bool on) override;
  void SetOkEnabled(bool on) override;
  void FocusEmail() override;
  void CloseDialog() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void OnClosing() override;
  void OnWorkerMessage(uint32_t code, int result, int outcome) override;

 private:
  WebServiceState& webService_;
  QLineEdit* email_;
  QLineEdit* password_;
  QCheckBox* remember_;
  QPushButton* ok_;
  std::unique_ptr<SignIn> logic_;
};

}  // namespace orvane
