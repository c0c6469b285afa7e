/*
 * Implements the main window's status interface by forwarding every call, unchanged and in the
 * same order, to the StatusTracker it was built with. The window can then read the service flags
 * and take the queued popup and notice texts without including the tracker's own header.
 */
#include "mainwindow/status_tracker_view.h"

#include "servicelink/status_tracker.h"

namespace orvane {

bool StatusTrackerView::ServicePresent() const {
  return status_.ServicePresent();
}
bool StatusTrackerView::StartedAtLogon() const {
  return status_.StartedAtLogon();
}
bool StatusTrackerView::Offline() const {
  return status_.Offline();
}
bool StatusTrackerView::GateShown() const {
  return status_.GateShown();
}
bool StatusTrackerView::CameraFramePassive() const {
  return status_.CameraFramePassive();
}
bool StatusTrackerView::FailurePopup() const {
  return status_.FailurePopup();
}
void StatusTrackerView::ClearFailurePopup() {
  status_.ClearFailurePopup();
}
std::string StatusTrackerView::TakePopupText() {
  return status_.TakePopupText();
}
std::string StatusTrackerView::TakeNoticeText() {
  return status_.TakeNoticeText();
}
void StatusTrackerView::SetPopupText(const std::string& text) {
  status_.SetPopupText(text);
}

}  // namespace orvane
