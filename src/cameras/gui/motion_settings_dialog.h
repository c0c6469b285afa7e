#pragma once

#include <QImage>

#include <array>
#include <functional>
#include <string>

#include "cameras/motion_settings_logic.h"
#include "widgets/tool_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QVBoxLayout;

namespace orvane {

// What the motion windows use of the panel around them.
struct MotionWindowLinks {
  std::function<void(const std::string&)> queue;
  // The motion levels of the four slots the service last reported.
  std::function<std::array<int, 4>()> levels;
  // The live preview picture while it is shown, else a null image.
  std::function<QImage()> livePicture;
  // The slot's motion detection was switched on or off.
  std::function<void(int slot, bool on)> setMotionSlot;
};

// The motion detector settings of one camera: detection on or off, the threshold with the live
// level, the areas (edited in the area editor), and the actions on motion for all cameras. Shows
// what the settings file holds and sends the new values to the service as one "M" command.
class MotionSettingsDialog : public ToolDialog {
  Q_OBJECT

 public:
  MotionSettingsDialog(QWidget* owner, int listIndex, std::string cameraName, int slot,
                       MotionWindowLinks links);

  void ApplyTexts() override;
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  void RefreshMotionLevel();
  // The area editor's preview: the slot, the areas and preview-only.
  void SendAreaPreview(const std::string& areaText);

  int ListIndex() const { return listIndex_; }
  MotionWindowValues Values() const;
  const std::string& AreaText() const { return areaText_; }
  void SetAreaText(const std::string& text);
  QPushButton* SaveButton() const { return save_; }
  QCheckBox* DetectionBox() const { return detection_; }
  QCheckBox* RecordBox() const { return record_; }
  QCheckBox* MailBox() const { return mail_; }
  QLineEdit* AddressEdit() const { return address_; }
  QSlider* ThresholdBar() const { return threshold_; }
  QComboBox* StopList() const { return stopAfter_; }
  QLabel* LevelPicture() const { return levelPicture_; }
  QPushButton* AreaButton() const { return areaButton_; }
  // Save as the button does; false when it stayed open.
  bool SaveClicked();

 protected:
  // Closing without Save after area previews puts the stored areas back in use.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Top to bottom: detection and threshold with the live level, the action tabs, the buttons.
  void BuildDetection(QVBoxLayout* layout);
  void BuildActionTabs(QVBoxLayout* layout);
  void BuildButtons(QVBoxLayout* layout);
  void ConnectControls();
  void Load();
  void UpdateDependants();
  void Modified();
  void OpenAreaEditor();

  int listIndex_;
  std::string cameraName_;
  int slot_;
  MotionWindowLinks links_;
  std::string areaText_;
  std::string storedAreaText_;
  bool previewSent_ = false;
  bool saved_ = false;
  bool loading_ = false;

  QLabel* cameraLabel_ = nullptr;
  QCheckBox* detection_ = nullptr;
  QLabel* thresholdTitle_ = nullptr;
  QSlider* threshold_ = nullptr;
  QLabel* thresholdValue_ = nullptr;
  QLabel* levelPicture_ = nullptr;
  QLabel* levelValue_ = nullptr;
  QPushButton* areaButton_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QCheckBox* record_ = nullptr;
  QLabel* stopTitle_ = nullptr;
  QComboBox* stopAfter_ = nullptr;
  QCheckBox* mail_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLabel* intervalTitle_ = nullptr;
  QComboBox* interval_ = nullptr;
  QLabel* pictureTitle_ = nullptr;
  QComboBox* picture_ = nullptr;
  QLabel* formatTitle_ = nullptr;
  QComboBox* format_ = nullptr;
  QCheckBox* firstOnly_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orvane
