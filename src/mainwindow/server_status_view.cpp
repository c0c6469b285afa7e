/*
 * Forwards each query and action unchanged to the wrapped status object. It keeps no copies of its
 * own, so every answer is read from that object at the moment of the call.
 */
#include "mainwindow/server_status_view.h"

#include "servicelink/server_status.h"

namespace orvane {

bool TServerStatusView::ServicePresent() const {
  return status_.ServicePresent();
}
bool TServerStatusView::StartedAtLogon() const {
  return status_.StartedAtLogon();
}
bool TServerStatusView::Offline() const {
  return status_.Offline();
}
bool TServerStatusView::GateShown() const {
  return status_.GateShown();
}
bool TServerStatusView::CameraFramePassive() const {
  return status_.CameraFramePassive();
}
bool TServerStatusView::FailurePopup() const {
  return status_.FailurePopup();
}
void TServerStatusView::ClearFailurePopup() {
  status_.ClearFailurePopup();
}
std::string TServerStatusView::TakePopupText() {
  return status_.TakePopupText();
}
std::string TServerStatusView::TakeNoticeText() {
  return status_.TakeNoticeText();
}
void TServerStatusView::SetPopupText(const std::string& text) {
  status_.SetPopupText(text);
}

}  // namespace orvane
