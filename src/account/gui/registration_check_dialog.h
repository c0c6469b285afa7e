#pragma once

#include <memory>

#include "account/gui/account_dialog_base.h"
#include "account/registration_check.h"

class QPushButton;

namespace orvane {

// The start-up account check: a small borderless window with the busy animation, a sign-up link, a
// Close button and a status line, closed by its logic with the check result.
class RegistrationCheckDialog : public AccountDialogBase {
 public:
  RegistrationCheckDialog(WebServiceState& webService, IProgramFrame& frame,
                          QWidget* parent = nullptr);
  ~RegistrationCheckDialog() override;

  uint8_t checkResult() const { return logic_->checkResult(); }

  void CloseDialog() override;
  // Escape anywhere in the window asks whether to quit, as the Close button does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void OnWorkerMessage(uint32_t code, int result, int outcome) override;

 private:
  WebServiceState& webService_;
  std::unique_ptr<RegistrationCheck> logic_;
  QPushButton* close_;
};

}  // namespace orvane
