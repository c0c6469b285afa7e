#pragma once

#include <functional>
#include <string>

#include "widgets/page_frame.h"

class QLineEdit;
class QPushButton;

namespace orvane {

class ViewerAccount;

// The page the main window shows when this computer is registered but the viewer account has no
// password yet: the password for mobile clients, typed twice, goes to the service as a digest with
// PA. The account-result message commits it (and the main window removes the page) or enables the
// form again. It also shows the fingerprint of the service's viewer certificate, when the service
// has written one, so a user can compare it with what a browser shows.
class ViewerPasswordPage : public PageFrame {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  static constexpr int kMaxPasswordLength = 25;

  ViewerPasswordPage(QWidget* sheet, IMainWindowLink* owner, ViewerAccount& account,
                     CommandSink enqueue);

  void ApplyTexts() override;
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

  QLineEdit* PasswordBox() const { return password_; }
  QLineEdit* RetypeBox() const { return retype_; }
  QPushButton* OkButton() const { return ok_; }
  QLabel* FingerprintLabel() const { return fingerprint_; }

 private:
  void Confirm();
  void SetInputEnabled(bool enabled);

  ViewerAccount& account_;
  CommandSink enqueue_;
  QLabel* firstStep_;  // that the cameras show once the password is set
  QLabel* intro_;
  QLabel* passwordLabel_;
  QLabel* retypeLabel_;
  QLineEdit* password_;
  QLineEdit* retype_;
  QPushButton* ok_;
  QLabel* fingerprint_;  // the viewer certificate's fingerprint, [Viewer] Fingerprint
};

}  // namespace orvane
