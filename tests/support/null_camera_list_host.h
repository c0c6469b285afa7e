#pragma once

#include <array>
#include <string>

#include "cameras/camera_list_logic.h"

namespace orvane::test {

// The camera list page's surroundings, doing nothing: for tests that look only at what the logic
// makes of the service's texts, or that take over the few calls they need.
class NullCameraListHost : public ICameraListHost {
 public:
  int ipCameraCount = 0;       // what ReadIpCameraCount answers
  bool motionIgnored = false;  // what MotionIgnored answers for every camera

  void QueueCommand(const std::string&) override {}
  void SendPreviewControl(int, int) override {}
  void PostPreviewControl(int, int) override {}
  void CloseInterfaceGate() override {}
  void SetViewButton(int) override {}
  void SetMainButtons(bool, const std::array<bool, 4>&, bool) override {}
  void ShowInformation(const std::string&, const std::string&) override {}
  void SetBusyCursor(bool) override {}
  void FocusList() override {}
  int MotionWindowIndex() override { return -1; }
  void CloseMotionWindow() override {}
  void DestroyCameraSettingsWindow() override {}
  bool CameraFramePassive() override { return false; }
  int ReadIpCameraCount() override { return ipCameraCount; }
  bool MotionIgnored(const std::string&) override { return motionIgnored; }
};

}  // namespace orvane::test
