#pragma once

#include "base/mqtt_settings.h"
#include "widgets/options_page_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The MQTT page of the options dialog: whether the service publishes its events to a
// home-automation hub, and the broker it publishes to. Saving a change restarts the service,
// which reads these settings only when it starts.
class MqttOptionsPage : public OptionsPageBase {
  Q_OBJECT

 public:
  explicit MqttOptionsPage(const QString& title, QWidget* parent = nullptr);

  void ApplyTexts() override;
  void EnableControls() override;
  bool Validate(QWidget*& control, QString& message) override;
  bool Save(bool& restartNeeded, QString& error) override;
  bool IsModified() override;

  // What the controls show now.
  MqttSettings Shown() const;

  QCheckBox* EnabledBox() const { return enabled_; }
  QLineEdit* UrlBox() const { return url_; }
  QLineEdit* CaFileBox() const { return caFile_; }
  QPushButton* CaFileButton() const { return caFileButton_; }
  QLineEdit* UserBox() const { return user_; }
  QLineEdit* PasswordBox() const { return password_; }
  QLineEdit* TopicBox() const { return topic_; }
  QLineEdit* DiscoveryBox() const { return discovery_; }
  QLineEdit* ClientIdBox() const { return clientId_; }

 private:
  void ApplyEnabled();
  void BrowseCaFile();

  MqttSettings loaded_;
  QGroupBox* group_;
  QLabel* description_;
  QCheckBox* enabled_;
  QLabel* urlTitle_;
  QLineEdit* url_;
  QLabel* caFileTitle_;
  QLineEdit* caFile_;
  QPushButton* caFileButton_;
  QLabel* userTitle_;
  QLineEdit* user_;
  QLabel* passwordTitle_;
  QLineEdit* password_;
  QLabel* topicTitle_;
  QLineEdit* topic_;
  QLabel* discoveryTitle_;
  QLineEdit* discovery_;
  QLabel* clientIdTitle_;
  QLineEdit* clientId_;
};

}  // namespace orvane
