#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cameras/camera_settings_logic.h"
#include "widgets/tool_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace orvane {

// The camera settings window: one row per device property (a track bar, or a check box for an
// on/off property, each with an Auto box when the device has an automatic mode), the video input
// list, and Default, Save, Cancel (and the driver's dialog, for a device that has one). Every
// change goes to the service at once; closing without Save puts the device back. Frees itself
// when closed.
class CameraSettingsDialog : public ToolDialog, private ICameraSettingsHost {
  Q_OBJECT

 public:
  using Queue = std::function<void(const std::string&)>;

  CameraSettingsDialog(QWidget* owner, Queue queue, uint64_t mainWindowId);
  ~CameraSettingsDialog() override;

  void LoadDeviceSettings(const std::string& text, int slot);
  void LoadCrossbar(const std::string& text);
  void ApplyTexts() override;

  const CameraSettingsLogic& Logic() const { return logic_; }
  QSlider* TrackBar(int propertyId) const;
  QCheckBox* SwitchBox(int propertyId) const;
  QCheckBox* AutoBox(int propertyId) const;
  QComboBox* InputList() const { return inputs_; }
  QPushButton* SaveButton() const { return save_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct RowControls {
    QWidget* frame = nullptr;
    QLabel* title = nullptr;
    QSlider* trackBar = nullptr;
    QCheckBox* switchBox = nullptr;
    QCheckBox* autoBox = nullptr;
  };

  void QueueCommand(const std::string& command) override;
  std::string WriteSetting(const std::string& section, const std::string& key,
                           const std::string& value) override;
  void AddRow(size_t row);
  void ShowRowValues();
  void RowChanged(size_t row);
  void SaveClicked();

  CameraSettingsLogic logic_{*this};
  Queue queue_;
  uint64_t mainWindowId_;
  bool showing_ = false;  // controls are being set from the logic: no commands
  bool closed_ = false;
  std::vector<RowControls> rows_;
  QLabel* cameraName_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QGroupBox* inputGroup_ = nullptr;
  QComboBox* inputs_ = nullptr;
  QPushButton* default_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* driverDialog_ = nullptr;
};

}  // namespace orvane
