#pragma once

#include <functional>
#include <string>

#include "widgets/options_page_base.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace orvane {

class ViewerAccount;

// The Accounts page of the options dialog: a new password for mobile clients, typed twice. Saving
// sends its digest to the service with PA; the service's answer needs no restart.
class ViewerPasswordOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  static constexpr int kMaxPasswordLength = 25;

  ViewerPasswordOptionsPage(const QString& title, ViewerAccount& account, CommandSink enqueue,
                            QWidget* parent = nullptr);

  void ApplyTexts() override;
  bool Validate(QWidget*& control, QString& message) override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override { return modified_; }

  QLineEdit* PasswordBox() const { return password_; }
  QLineEdit* RetypeBox() const { return retype_; }

 private:
  ViewerAccount& account_;
  CommandSink enqueue_;
  bool modified_ = false;
  QGroupBox* group_;
  QLabel* intro_;
  QLabel* passwordLabel_;
  QLabel* retypeLabel_;
  QLineEdit* password_;
  QLineEdit* retype_;
};

}  // namespace orvane
