#pragma once

#include <QDialog>
#include <functional>

#include "account/account_dialog.h"

class QLabel;
class QProgressBar;
class QStatusBar;

namespace orvane {

// What the three account windows share: the application title as caption, a status bar, the busy
// animation, message boxes, web pages and the hand-over of worker results to the window thread.
class AccountDialogBase : public QDialog, public virtual IAccountDialogView {
 public:
  explicit AccountDialogBase(QWidget* parent = nullptr);

  void SetStatusText(const std::string& text) override;
  void ShowBusy(bool on) override;
  bool AskUser(const std::string& text, BoxIcon icon, BoxButtons buttons) override;
  void OpenPage(const std::string& address) override;
  void PostToDialog(uint32_t code, int result, int outcome) override;

  QString statusText() const;
  bool busyShown() const;

  // Runs the window's close handling once, then closes it.
  void done(int result) override;

  // Replaces the browser for tests: pages are handed to the function instead.
  static void SetPageOpener(std::function<void(const QString&)> opener);
  // What opens the connection settings (the program sets it); without it the link is not shown.
  static void SetConnectionOpener(std::function<void()> opener);

 protected:
  // Runs on the window thread for each result a worker posted.
  virtual void OnWorkerMessage(uint32_t code, int result, int outcome) = 0;

  // The close handling of the window (close button, Escape or a result).
  virtual void OnClosing() {}
  void showEvent(QShowEvent* event) override;

  QStatusBar* statusBar() const { return statusBar_; }
  QProgressBar* busy() const { return busy_; }
  // A label showing a link with the text of the language key that opens the address.
  QLabel* MakeLink(const char* key, std::function<std::string()> address);
  // A link to the connection settings, where the account service address is set.
  QLabel* MakeConnectionLink();

 private:
  QStatusBar* statusBar_;
  QProgressBar* busy_;
  bool closing_ = false;
};

QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace orvane
