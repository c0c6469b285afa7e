#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cameras/ip_camera_form.h"
#include "widgets/tool_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class CameraTestState;
class IpCameraStore;
class IpCameraTestDialog;

// The network camera window: address (http:// or rtsp://) and port, an rtsp:// camera's optional
// sub-stream, maker and model from the catalogue, login and picture refresh. Its one way to save is
// "Test and save": the service tests the camera while the test window shows progress and the
// picture, and the user then saves or goes back to editing.
class IpCameraWindow : public ToolDialog {
  Q_OBJECT

 public:
  using CommandSender = std::function<void(const std::string& command)>;
  // Runs the test window modally; returns whether it closed with Save. Tests replace it.
  using TestRunner = std::function<bool(IpCameraTestDialog& dialog)>;

  IpCameraWindow(QWidget* owner, NetcamCatalogue catalogue, CameraTestState& state,
                 IpCameraStore& store, CommandSender send);
  ~IpCameraWindow() override;

  void ApplyTexts() override;
  void SetSlotTag(int slot) { form_.SetSlotTag(slot); }
  void SetNewCamera();
  void SetListIndex(int index) { listIndex_ = index; }
  IpCameraRecord GetRecord() const;
  void LoadRecord(const IpCameraRecord& record);
  void SetTestRunner(TestRunner runner) { runTest_ = std::move(runner); }
  // Told the record just saved, and whether it is a new camera.
  void SetSavedListener(std::function<void(const IpCameraRecord&, bool added)> listener) {
    saved_ = std::move(listener);
  }

  void TestAndSave();

  QLineEdit* AddressEdit() const { return address_; }
  QLineEdit* PortEdit() const { return port_; }
  QComboBox* ManufacturerList() const { return manufacturer_; }
  QComboBox* ModelList() const { return model_; }
  QCheckBox* AuthorizationBox() const { return authorization_; }
  QLineEdit* LoginEdit() const { return login_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QComboBox* RefreshList() const { return refresh_; }
  QLineEdit* SubStreamEdit() const { return subStream_; }
  QLabel* CameraName() const { return cameraName_; }
  QLabel* FoundPathLabel() const { return foundPath_; }
  QPushButton* TestButton() const { return test_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The camera's name and the form's fields, then Test and save and Cancel.
  void BuildFields(QVBoxLayout* layout);
  void BuildButtons(QVBoxLayout* layout);
  void FillChoices();
  IpCameraFields Fields() const;
  void ShowFields(const IpCameraFields& fields);
  void ShowCameraName();
  void FillModels(const std::string& manufacturer);
  void ManufacturerChosen();
  void AuthorizationClicked();
  // Port and sub-stream hints follow the address, maker and model.
  void ShowHints();

  IpCameraForm form_;
  CameraTestState& state_;
  IpCameraStore& store_;
  CommandSender send_;
  TestRunner runTest_;
  std::function<void(const IpCameraRecord&, bool added)> saved_;
  int listIndex_ = -1;
  int loadedRefresh_ = IpCameraRecord::kDefaultRefreshMs;
  bool loading_ = false;

  QLabel* cameraName_ = nullptr;
  QLabel* addressTitle_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLabel* addressNote_ = nullptr;
  QLabel* portTitle_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLabel* subStreamTitle_ = nullptr;
  QLineEdit* subStream_ = nullptr;
  QLabel* manufacturerTitle_ = nullptr;
  QComboBox* manufacturer_ = nullptr;
  QLabel* modelTitle_ = nullptr;
  QComboBox* model_ = nullptr;
  QCheckBox* authorization_ = nullptr;
  QLabel* loginTitle_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLabel* passwordTitle_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* refreshTitle_ = nullptr;
  QComboBox* refresh_ = nullptr;
  QLabel* foundPath_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orvane
