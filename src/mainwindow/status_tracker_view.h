/*
 * Declares an adapter that shows the program's StatusTracker to the main window only through
 * IServiceStatusView.
 */
#pragma once

#include "mainwindow/service_status_view.h"

namespace orvane {

// A forward declaration is enough here because the class stores only a reference; the .cpp file
// includes the tracker's header.
class StatusTracker;

// The main window's view of the program's status tracker.
class StatusTrackerView : public IServiceStatusView {
 public:
  explicit StatusTrackerView(StatusTracker& status) : status_(status) {}

  bool ServicePresent() const override;
  bool StartedAtLogon() const override;
  bool Offline() const override;
  bool GateShown() const override;
  bool CameraFramePassive() const override;
  bool FailurePopup() const override;
  void ClearFailurePopup() override;
  std::string TakePopupText() override;
  std::string TakeNoticeText() override;
  void SetPopupText(const std::string& text) override;

 private:
  // This reference is not owned, so the tracker must outlive the view. The view cannot be reseated
  // or copy-assigned.
  StatusTracker& status_;
};

}  // namespace orvane
