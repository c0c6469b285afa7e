/*
 * Keeps at most one of each camera tool window, each parented to the page's top-level window. The
 * QPointer fields turn null when a window is destroyed, which tells each method whether a window
 * is open. The network camera window is deleted and made again by every NewIpCamera call, and
 * deleted in the destructor at the latest. The settings and motion windows are only made, raised
 * or closed here.
 */
#include "cameras/gui/camera_tool_windows.h"

#include "base/event_log.h"
#include "base/netcam_catalogue.h"
#include "cameras/gui/camera_settings_dialog.h"
#include "cameras/gui/ip_camera_window.h"
#include "cameras/gui/motion_settings_dialog.h"

namespace orvane {

namespace {

// show followed by raise brings a hidden window up, and an open one that lies behind another in
// front.
void ShowInFront(QWidget* window) {
  window->show();
  window->raise();
}

}  // namespace

CameraToolWindows::~CameraToolWindows() {
  // Deleting a null QPointer does nothing, so this also covers a window that has already gone.
  delete ipCamera_;
}

IpCameraWindow* CameraToolWindows::IpCamera() const {
  return ipCamera_;
}

CameraSettingsDialog* CameraToolWindows::CameraSettings() const {
  return cameraSettings_;
}

MotionSettingsDialog* CameraToolWindows::MotionSettings() const {
  return motionSettings_;
}

IpCameraWindow& CameraToolWindows::NewIpCamera(CameraTestState& state, IpCameraStore& store) {
  // The previous window goes before the new one is made, so two network camera windows never exist
  // together.
  delete ipCamera_;
  NetcamCatalogue catalogue;
  // A catalogue that fails to load is logged and does not stop the window; it gets whatever the
  // catalogue holds.
  if (const std::string error = catalogue.Load(NetcamCataloguePath()); !error.empty()) {
    WriteLog("Cameras", error, 1);
  }
  ipCamera_ = new IpCameraWindow(page_->window(), std::move(catalogue), state, store, queue_);
  return *ipCamera_;
}

bool CameraToolWindows::RaiseCameraSettings() {
  if (!cameraSettings_) return false;
  ShowInFront(cameraSettings_);
  return true;
}

void CameraToolWindows::ShowCameraSettings(const std::string& settingsText, int slot) {
  if (!cameraSettings_) {
    // The main window's native id is passed so the settings dialog can hand it to the driver
    // dialog.
    cameraSettings_ = new CameraSettingsDialog(page_->window(), queue_,
                                               static_cast<uint64_t>(page_->window()->winId()));
  }
  cameraSettings_->LoadDeviceSettings(settingsText, slot);
  ShowInFront(cameraSettings_);
}

void CameraToolWindows::LoadVideoInputs(const std::string& inputsText) {
  if (cameraSettings_) cameraSettings_->LoadCrossbar(inputsText);
}

void CameraToolWindows::CloseCameraSettings() {
  if (cameraSettings_) cameraSettings_->close();
}

void CameraToolWindows::ShowMotionSettings(
    const std::function<MotionSettingsDialog*(QWidget* owner)>& make) {
  // make is called only when no motion window is open; otherwise the open one is raised unchanged.
  if (!motionSettings_) motionSettings_ = make(page_->window());
  ShowInFront(motionSettings_);
}

int CameraToolWindows::MotionListIndex() const {
  // An open motion window reports its own list index; with none open the answer is -1.
  return motionSettings_ ? motionSettings_->ListIndex() : -1;
}

void CameraToolWindows::CloseMotionSettings() {
  if (motionSettings_) motionSettings_->close();
}

}  // namespace orvane
