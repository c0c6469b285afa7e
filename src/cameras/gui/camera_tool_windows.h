#pragma once

#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace orvane {

class CameraSettingsDialog;
class CameraTestState;
class IpCameraStore;
class IpCameraWindow;
class MotionSettingsDialog;

// The cameras page's three tool windows, each owned by the main window: the network camera window
// (made anew for every opening and freed with the page at the latest), the camera settings (made
// with the service's first answer) and the motion settings (made on first need). The last two free
// themselves when they close; an open one is brought to the front instead of made again.
class CameraToolWindows {
 public:
  using Queue = std::function<void(const std::string& command)>;

  // page: whose main window owns the windows; queue: the local service's command queue.
  CameraToolWindows(QWidget* page, Queue queue) : page_(page), queue_(std::move(queue)) {}
  ~CameraToolWindows();
  CameraToolWindows(const CameraToolWindows&) = delete;
  CameraToolWindows& operator=(const CameraToolWindows&) = delete;

  IpCameraWindow* IpCamera() const;
  CameraSettingsDialog* CameraSettings() const;
  MotionSettingsDialog* MotionSettings() const;

  // A network camera window with the camera models catalogue in place of the open one; the caller
  // fills it in and shows it.
  IpCameraWindow& NewIpCamera(CameraTestState& state, IpCameraStore& store);

  // Brings an open camera settings window to the front; false when none is open.
  bool RaiseCameraSettings();
  // The camera settings window, made when none is open, with the device settings text of the camera
  // in `slot`, in front.
  void ShowCameraSettings(const std::string& settingsText, int slot);
  // The service's video inputs, for an open camera settings window.
  void LoadVideoInputs(const std::string& inputsText);
  void CloseCameraSettings();

  // The motion settings window, made by `make` (given its owner) when none is open, in front.
  void ShowMotionSettings(const std::function<MotionSettingsDialog*(QWidget* owner)>& make);
  // The camera list index of the open motion settings window, -1 when none is open.
  int MotionListIndex() const;
  void CloseMotionSettings();

 private:
  QWidget* page_;
  Queue queue_;
  QPointer<IpCameraWindow> ipCamera_;
  QPointer<CameraSettingsDialog> cameraSettings_;
  QPointer<MotionSettingsDialog> motionSettings_;
};

}  // namespace orvane
