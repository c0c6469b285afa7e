// The main window's handlers of the service link's messages.
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/popup_messenger.h"
#include "mainwindow/gui/tray_icon.h"
#include "mainwindow/popup_text.h"
#include "servicelink/interface_gate.h"
#include "widgets/message_boxes.h"
#include "widgets/page_frame.h"
#include "widgets/tool_dialog.h"
#include "widgets/waiting_panel.h"
#include "widgets/window_helpers.h"

namespace orvane {

// The handlers below that read status_ or gate_ check them for null first. Before this call they
// skip their work, or report the service as absent through ServiceRunning and StartedAtLogon.
void MainWindow::AttachServiceLink(IServiceStatusView* status, InterfaceGate* gate) {
  status_ = status;
  gate_ = gate;
}

// Every code returns 0 except the four preview codes: when the preview hook is set, they return 1
// or 0 from its answer. Codes not listed fall to the default case and are dropped.
intptr_t MainWindow::HandleMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case WM_NULL:
      OnWindowNull(wParam);
      break;
    case WM_CLOSE:
      close();
      break;
    case WM_REGISTRATION_FRAME:
      OnRegistrationFrame();
      break;
    case WM_SERVICE_RUNNING:
      OnServiceRunning();
      break;
    case WM_GATE_STATE:
      OnGateState();
      break;
    case WM_SERVICE_STATE:
      OnServiceState(wParam, lParam);
      break;
    case WM_POPUP:
      OnPopup();
      break;
    case WM_MESSAGE_BOX:
      OnMessageBox();
      break;
    case WM_PICTURE_DONE:
    case WM_PICTURE_TILE:
    case WM_PREVIEW_CONTROL:
    case WM_PREVIEW_TEXT:
      if (hooks_.previewMessage) return hooks_.previewMessage(code, wParam, lParam) ? 1 : 0;
      break;
    case WM_ACCOUNT_RESULT:
      OnAccountResult(wParam);
      break;
    case WM_REGISTRATION_RESULT:
      // A result with wParam 1 is not forwarded. Any other value goes to the registration page,
      // and only if that page exists.
      if (wParam != 1) ForwardToPage(PageKind::kRegistration, code, wParam, lParam);
      break;
    case WM_CAMERA_LISTS:
    case WM_DEVICE_SETTINGS:
    case WM_VIDEO_INPUTS:
      ForwardToPage(PageKind::kCameras, code, wParam, lParam);
      break;
    case WM_RECORD_LIST:
    case WM_RECORD_PARAMETERS:
    case WM_RELIST_RECORDINGS:
      ForwardToPage(PageKind::kRecordings, code, wParam, lParam);
      break;
    // Both codes only open the gate, and their wParam and lParam are ignored.
    case WM_RECORDING_STATE:
    case WM_READY:
      OpenGate();
      break;
    case WM_MOTION_LEVELS:
    case WM_SCHEDULE:
      // The motion detector settings and the schedule viewer are open tool dialogs, if any.
      ToolDialog::Broadcast(code, wParam, lParam);
      break;
    case WM_RESTART_SERVICE:
      // This passes true to StopLocalService, where closeEvent passes false.
      if (host_ != nullptr) host_->StopLocalService(true);
      break;
    case WM_BRING_TO_FRONT:
      ShowFromTray();
      break;
    case WM_NORMAL_CURSOR:
      SetNormalCursor();
      break;
    default:
      // WM_USER+17 has no sender in the panel; anything else is not ours.
      break;
  }
  return 0;
}

// Gives false when the page of that kind is not built, or when its frame does not handle the code.
bool MainWindow::ForwardToPage(PageKind kind, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  PageFrame* frame = Page(kind);
  return frame != nullptr && frame->HandleServiceMessage(code, wParam, lParam);
}

// WM_NULL carries the tray animation switch in wParam. Any other wParam value leaves the tray as
// it is.
void MainWindow::OnWindowNull(uintptr_t wParam) {
  if (wParam == kTrayAnimationStart) {
    tray_->SetAnimated(true);
  } else if (wParam == kTrayAnimationStop) {
    tray_->SetAnimated(false);
  }
}

// Swaps the frame on the registration tab's existing sheet, so the tab keeps its place. ShowPage
// posts this message right after it builds the registration placeholder. The slot is emptied
// before DestroyFrame, so Page() never hands out the frame being destroyed.
void MainWindow::OnRegistrationFrame() {
  PageFrame* old = Page(PageKind::kRegistration);
  if (old == nullptr) return;
  QWidget* sheet = old->parentWidget();
  pages_[static_cast<int>(PageKind::kRegistration)] = nullptr;
  old->DestroyFrame();
  PageFrame* frame = nullptr;
  if (hooks_.createRegistrationFrame) frame = hooks_.createRegistrationFrame(sheet, this);
  // Without the hook, or when the hook returns null, CreateFrame gives the EmptyPage placeholder
  // again.
  if (frame == nullptr) frame = CreateFrame(PageKind::kRegistration, sheet);
  pages_[static_cast<int>(PageKind::kRegistration)] = frame;
  if (!ServiceRunning()) frame->DisableControls();
  ShowTitleKey(ORVANE_TEXT_KEY("reg_2"));
  RefreshTabCaptions();
  ActivatePage(PageKind::kRegistration);
}

void MainWindow::OnServiceRunning() {
  if (host_ != nullptr) host_->StartLocalService();
  UpdateFramesByServiceState();
}

void MainWindow::OnGateState() {
  if (status_ == nullptr) return;
  if (status_->GateShown()) {
    // Registered: the "not registered" title of the registration state gives way to the desktop.
    ShowTitleKey(ORVANE_TEXT_KEY("sta_1"));
    const std::string desktopId = ReadSetting(cfg::kBoundDesktopId);
    std::optional<std::string> name;
    if (!desktopId.empty() && hooks_.findDesktopName) name = hooks_.findDesktopName(desktopId);
    if (name) regNum_->setText(Q(*name));
    regNum_->show();
    // removed is true only when a registration page existed and was taken down.
    const bool removed = RemovePage(PageKind::kRegistration);
    SetNormalCursor();
    const bool signIn = hooks_.localUserNeedsSignIn && hooks_.localUserNeedsSignIn();
    if (!signIn) {
      SetRegistrationState(RegistrationState::kWorking);
      return;
    }
    // After a fresh registration the state is left as it is and the reg_4 popup is queued.
    // Otherwise the current status text is queued and the account pages state is entered. Either
    // way the sign-in page is shown.
    if (removed) {
      QueuePopup(Text("reg_4"));
    } else {
      QueuePopup(ServiceStateText());
      SetRegistrationState(RegistrationState::kAccountPages);
    }
    ShowPage(PageKind::kAccount);
  } else {
    // ShowPage only builds the registration page when it is absent, so a repeated not-shown state
    // does not duplicate the tab.
    ShowTitleKey(ORVANE_TEXT_KEY("reg_2"));
    regNum_->hide();
    SetRegistrationState(RegistrationState::kAccountPages);
    ShowPage(PageKind::kRegistration);
  }
}

void MainWindow::OnServiceState(uintptr_t state, intptr_t clients) {
  const bool failurePopup = status_ != nullptr && status_->FailurePopup();
  // The decision compares the new state with the previous one, so reportedState_ must be
  // overwritten only after this call.
  const ServiceStateDisplay d =
      DecideServiceStateDisplay(state, reportedState_, failurePopup, registration_);
  reportedState_ = state;
  if (d.queueFailurePopup && status_ != nullptr) {
    // The flag is cleared as the popup is queued, so one failure yields one popup.
    status_->ClearFailurePopup();
    QueuePopup("icoE" + Text("sta_4"));
  }
  stateKey_ = d.statusKey;
  stateViewers_ = clients;
  ShowStateTexts();
  // While the button is disabled it keeps its current online look and only turns grey.
  SetOnOffButton(d.buttonEnabled ? d.buttonOnline : onOffState_.Online(), d.buttonEnabled);
  if (d.closePopup) messenger_->Close();
  if (d.normalCursor) SetNormalCursor();
  // The cameras page gets the same state and viewer count unless the status view marks it passive.
  if (Page(PageKind::kCameras) != nullptr && status_ != nullptr && !status_->CameraFramePassive()) {
    ForwardToPage(PageKind::kCameras, WM_SERVICE_STATE, state, clients);
  }
}

void MainWindow::ShowStateTexts() {
  // An empty key gives an empty status. The panel text is trimmed and then given one leading
  // space.
  const std::string status = stateKey_.empty() ? std::string() : Text(stateKey_);
  statusPanels_[0]->setText(" " + Q(status).trimmed());
  statusPanels_[1]->setText(Q(ViewerCountText(
      stateViewers_, [](std::string_view key) { return Text(key); }, L10n().Locale())));
  // ShowServiceStarting and SetServiceStatusText clear this flag again.
  stateTextsShown_ = true;
}

void MainWindow::SetOnOffButton(bool online, bool enabled) {
  // When Set returns false, icon, caption, hint and enabled state are all left untouched.
  if (!onOffState_.Set(online, enabled)) return;
  onOff_->setIcon(onOffImages_.value(onOffState_.ImageIndex()));
  onOff_->setText(Q(Text(onOffState_.CaptionKey())));
  // An empty hint key keeps the previous tooltip.
  if (!onOffState_.HintKey().empty()) onOff_->setToolTip(Q(Text(onOffState_.HintKey())));
  onOff_->setEnabled(enabled);
}

void MainWindow::OnOffClick() {
  if (host_ == nullptr || status_ == nullptr) return;
  // The command is chosen from the service's current offline flag, so a click toggles the state.
  host_->Enqueue(OnOffButtonState::ClickCommand(status_->Offline()));
}

void MainWindow::OnPopup() {
  if (status_ == nullptr) return;
  // QueuePopup only stores text with the status view; this takes it back out. Empty text shows
  // nothing.
  const std::string text = status_->TakePopupText();
  if (!text.empty()) messenger_->Show(text, PreviewVisible());
}

void MainWindow::OnMessageBox() {
  if (status_ == nullptr) return;
  // The notice's icon prefix picks the box icon. A notice without a warning or error prefix shows
  // as information.
  const IconText box = SplitIconPrefix(status_->TakeNoticeText());
  QMessageBox::Icon icon = QMessageBox::Information;
  if (box.icon == NoticeIcon::kWarning) icon = QMessageBox::Warning;
  if (box.icon == NoticeIcon::kError) icon = QMessageBox::Critical;
  MessageBoxes::Show(this, Q(box.message), icon, QMessageBox::Ok, Q(Text("applicationTitle")));
}

void MainWindow::OnAccountResult(uintptr_t accepted) {
  // The account page hears the result before it is removed. Only an accepted value of exactly 1
  // removes it and enters the working state.
  ForwardToPage(PageKind::kAccount, WM_ACCOUNT_RESULT, accepted, 0);
  if (accepted != 1) return;
  RemovePage(PageKind::kAccount);
  SetRegistrationState(RegistrationState::kWorking);
}

void MainWindow::OpenGate() {
  if (gate_ != nullptr) gate_->SetOpen(true);
}

bool MainWindow::ServiceRunning() const {
  return status_ != nullptr && status_->ServicePresent();
}

bool MainWindow::StartedAtLogon() const {
  return status_ != nullptr && status_->StartedAtLogon();
}

std::string MainWindow::ServiceStateText() const {
  // Reads back whatever the panel shows, from ShowStateTexts, ShowServiceStarting or
  // SetServiceStatusText.
  return statusPanels_[0]->text().trimmed().toStdString();
}

void MainWindow::QueuePopup(const std::string& text) {
  if (status_ != nullptr) status_->SetPopupText(text);
}

// ---- the service start and stop procedures' view ----

void MainWindow::ShowServiceStarting(const std::string& status) {
  // Closing the gate makes PageChanged refuse user tab changes until WM_READY or
  // WM_RECORDING_STATE opens it.
  if (gate_ != nullptr) gate_->SetOpen(false);
  SetWaitCursor();
  stateTextsShown_ = false;
  // Zero makes the next WM_SERVICE_STATE get compared against no earlier state.
  reportedState_ = 0;
  statusPanels_[0]->setText(Q(status));
  statusPanels_[1]->clear();
}

void MainWindow::ShowServicePresentNotice() {
  messenger_->CloseIfTagged("RN");
}

void MainWindow::UpdateServiceState() {
  UpdateFramesByServiceState();
}

void MainWindow::BeginServiceStop(bool restart) {
  // The flag picks the restart or stop wording in ShowStopWaiting.
  stopWaitingForRestart_ = restart;
  if (restart) {
    ActivatePage(PageKind::kCameras);
    messenger_->Close();
    repaint();
  } else {
    SetWaitCursor();
    ToolDialog::CloseAll();
  }
}

void MainWindow::ServiceGoingAway() {
  for (auto& page : pages_) {
    if (page) page->DisableControls();
  }
  ToolDialog::CloseAll();
}

void MainWindow::DisablePageArea() {
  pageControl_->setEnabled(false);
  repaint();
}

void MainWindow::ShowStopWaiting(int dots, int secondsLeft) {
  // dots is clamped to 0..3, so 5 gives three dots and -1 none. With secondsLeft 12, the second
  // line reads the app_11 text, then ": 12".
  const std::string waiting =
      Text(stopWaitingForRestart_ ? ORVANE_TEXT_KEY("app_10") : ORVANE_TEXT_KEY("app_9")) +
      std::string(std::clamp(dots, 0, 3), '.');
  const std::string countdown = Text("app_11") + ": " + std::to_string(secondsLeft);
  waitingPanel_->SetTexts(Q(waiting), Q(countdown));
  waitingPanel_->ShowOver(pageControl_);
}

void MainWindow::HideStopWaiting() {
  waitingPanel_->hide();
}

void MainWindow::SetServiceStatusText(const std::string& text) {
  stateTextsShown_ = false;
  reportedState_ = 0;
  // Unlike ShowServiceStarting, this leaves the gate, the cursor and the viewer panel alone.
  statusPanels_[0]->setText(Q(text));
}

void MainWindow::ShowErrorBox(const std::string& text) {
  MessageBoxes::Show(this, Q(text), QMessageBox::Critical, QMessageBox::Ok,
                     Q(Text("applicationTitle")));
}

void MainWindow::ProcessMessages() {
  // Runs pending events inside the caller, so any handler above may run before this returns.
  QApplication::processEvents();
}

}  // namespace orvane
