#pragma once

#include "options/connection_options.h"
#include "widgets/options_page_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace orvane {

// The connection page of the options dialog: the online service address and the HTTP proxy.
class ConnectionOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  explicit ConnectionOptionsPage(const QString& title, QWidget* parent = nullptr);

  void ApplyTexts() override;
  void EnableControls() override;
  void DisableControls() override;
  bool Validate(QWidget*& control, QString& message) override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override;

  ConnectionOptions Shown() const;

  QLineEdit* AddressBox() const { return address_; }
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

  ConnectionOptions loaded_;
  bool proxyChanged_ = false;
  // The edit texts kept while the page is disabled (the common disabling clears them).
  QString keptAddress_, keptHost_, keptPort_;
  QGroupBox* group_;
  QLabel* description_;
  QLabel* addressTitle_;
  QLineEdit* address_;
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
