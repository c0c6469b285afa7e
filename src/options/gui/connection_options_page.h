#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "options/account_service_probe.h"
#include "options/connection_options.h"
#include "widgets/options_page_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The connection page of the options dialog: the account service address, with a test of it, and
// the HTTP proxy. Saving another account service address signs the panel out.
class ConnectionOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  explicit ConnectionOptionsPage(const QString& title, QWidget* parent = nullptr);
  ~ConnectionOptionsPage() override;

  // What signs the panel out (the program sets it); called once the dialog has closed after a save
  // that changed the account service address.
  static void SetSignOut(std::function<void()> signOut);

  void ApplyTexts() override;
  void EnableControls() override;
  void DisableControls() override;
  bool Validate(QWidget*& control, QString& message) override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override;

  ConnectionOptions Shown() const;

  QLineEdit* AddressBox() const { return address_; }
  QPushButton* TestButton() const { return test_; }
  // The explanation, or the result of the last test until the address is edited.
  QLabel* Explanation() const { return description_; }
  // The text of a finished test, as the page shows it.
  static QString ProbeText(const AccountServiceProbe& probe, const QString& address);
  QCheckBox* ProxyBox() const { return proxy_; }
  QLineEdit* ProxyHostBox() const { return host_; }
  QLineEdit* ProxyPortBox() const { return port_; }
  QCheckBox* AuthBox() const { return auth_; }
  QLineEdit* UserNameBox() const { return user_; }
  QLineEdit* PasswordBox() const { return password_; }

 private:
  void BuildGroup();
  void ConnectControls();
  void ApplyProxyBoxes();
  void StartTest();
  void StopTest();
  void ShowResult(const QString& text);

  ConnectionOptions loaded_;
  bool proxyChanged_ = false;
  // The edit texts kept while the page is disabled (the common disabling clears them).
  QString keptAddress_, keptHost_, keptPort_;
  QGroupBox* group_;
  QLabel* description_;
  QLabel* addressTitle_;
  QLineEdit* address_;
  QPushButton* test_;
  bool resultShown_ = false;
  std::thread testThread_;
  std::atomic<bool> testAbort_{false};
  QCheckBox* proxy_;
  QLabel* hostTitle_;
  QLineEdit* host_;
  QLabel* portTitle_;
  QLineEdit* port_;
  QCheckBox* auth_;
  QLabel* userTitle_;
  QLineEdit* user_;
  QLabel* passwordTitle_;
  QLineEdit* password_;
};

}  // namespace orvane
