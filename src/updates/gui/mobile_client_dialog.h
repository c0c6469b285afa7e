#pragma once

#include <QDialog>
#include <string>

#include "updates/viewer_access.h"

class QLabel;
class QPushButton;
class QTextBrowser;

namespace orvane {

class QrCodeView;

// How to watch the cameras from a phone or another computer: the addresses of this computer at
// which the service's viewer listens, with a QR code of one of them, the user to sign in as and the
// certificate's fingerprint to compare; or, while nobody can get in, why and how to change it.
class MobileClientDialog : public QDialog {
  Q_OBJECT

 public:
  // The result when the user followed the link to the viewer password.
  static constexpr int kSetPassword = 2;

  explicit MobileClientDialog(QWidget* parent = nullptr);
  void ApplyTexts();
  // Reads what the page shows again.
  void Refresh();
  // Puts the address with this index into the QR code.
  void ShowAddress(size_t index);

  const ViewerAccess& Access() const { return access_; }
  QTextBrowser* Page() const { return page_; }
  QrCodeView* Code() const { return code_; }
  QLabel* CodeAddress() const { return codeAddress_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ViewerAccess access_;
  QLabel* title_;
  QWidget* codeColumn_;
  QrCodeView* code_;
  QLabel* codeAddress_;
  QTextBrowser* page_;
  QPushButton* close_;
};

}  // namespace orvane
