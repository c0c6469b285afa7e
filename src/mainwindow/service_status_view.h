#pragma once

#include <string>

namespace orvane {

// What the main window reads from and hands to the status tracker: its flags, and the popup and
// message box texts waiting to be shown (taking a text clears it).
class IServiceStatusView {
 public:
  virtual ~IServiceStatusView() = default;
  virtual bool ServicePresent() const = 0;
  virtual bool StartedAtLogon() const = 0;
  virtual bool Offline() const = 0;
  virtual bool GateShown() const = 0;
  virtual bool CameraFramePassive() const = 0;
  virtual bool FailurePopup() const = 0;
  virtual void ClearFailurePopup() = 0;
  virtual std::string TakePopupText() = 0;
  virtual std::string TakeNoticeText() = 0;
  // Queues a popup (shown when the tracker's popup message arrives).
  virtual void SetPopupText(const std::string& text) = 0;
};

}  // namespace orvane
