#pragma once

#include <functional>
#include <string>

#include "widgets/options_page_base.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace orvane {

// The log page of the options dialog: how much the service writes to its log.
class LogOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  LogOptionsPage(const QString& title, CommandSink sendCommand, QWidget* parent = nullptr);

  void ApplyTexts() override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override;

  int Chosen() const;
  QRadioButton* Button(int level) const { return buttons_[level]; }

 private:
  CommandSink sendCommand_;
  int loaded_ = 0;
  QGroupBox* group_;
  QLabel* description_;
  QRadioButton* buttons_[3];
  QLabel* expandedNote_;
  QLabel* detailedNote_;
  QLabel* note_;
};

}  // namespace orvane
