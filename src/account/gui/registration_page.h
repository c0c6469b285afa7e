#pragma once

#include <functional>
#include <string>

#include "widgets/page_frame.h"

class QLineEdit;
class QPushButton;

namespace orvane {

// The page the main window shows while the service reports this computer as not registered: the
// user's name and e-mail address (typed twice), checked here and sent to the service with PR. The
// service's RG answer arrives as the registration-result message; a failure enables the form again,
// a success makes the main window remove the page.
class RegistrationPage : public PageFrame {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  using UsableCheck = std::function<bool()>;

  RegistrationPage(QWidget* sheet, IMainWindowLink* owner, UsableCheck usable, CommandSink enqueue);

  void ApplyTexts() override;
  void EnableControls() override;
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

  QLineEdit* NameBox() const { return name_; }
  QLineEdit* EmailBox() const { return email_; }
  QLineEdit* RetypedEmailBox() const { return retyped_; }
  QPushButton* RegisterButton() const { return register_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void UpdateRegisterButton();
  void Register();
  void SetInputEnabled(bool enabled);

  UsableCheck usable_;
  CommandSink enqueue_;
  QLabel* intro_;
  QLabel* nameLabel_;
  QLabel* emailLabel_;
  QLabel* retypedLabel_;
  QLineEdit* name_;
  QLineEdit* email_;
  QLineEdit* retyped_;
  QPushButton* register_;
};

}  // namespace orvane
