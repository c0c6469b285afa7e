#include "app/gui/panel_application.h"

#include <QCoreApplication>

#include "base/event_log.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/service_status_view.h"
#include "platform/process.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/service_port.h"
#include "servicelink/status_tracker.h"

namespace orvane {

// The main window's reading of the status tracker.
class PanelApplication::StatusView : public IServiceStatusView {
 public:
  explicit StatusView(StatusTracker& status) : status_(status) {}

  bool ServicePresent() const override { return status_.ServicePresent(); }
  bool StartedAtLogon() const override { return status_.StartedAtLogon(); }
  bool Offline() const override { return status_.Offline(); }
  bool GateShown() const override { return status_.GateShown(); }
  bool CameraFramePassive() const override { return status_.CameraFramePassive(); }
  // The tracker's flag follows every status reply; a failure pop-up the window has taken stays
  // taken until the service clears the flag.
  bool FailurePopup() const override {
    if (!status_.FailurePopup()) failurePopupTaken_ = false;
    return status_.FailurePopup() && !failurePopupTaken_;
  }
  void ClearFailurePopup() override { failurePopupTaken_ = true; }
  std::string TakePopupText() override { return status_.TakePopupText(); }
  std::string TakeNoticeText() override { return status_.TakeNoticeText(); }
  void SetPopupText(const std::string& text) override { status_.SetPopupText(text); }

 private:
  StatusTracker& status_;
  mutable bool failurePopupTaken_ = false;
};

PanelApplication::PanelApplication(PanelInstance& instance, std::string firstArgument,
                                   std::string serviceProgram)
    : instance_(instance),
      firstArgument_(std::move(firstArgument)),
      service_(std::move(serviceProgram)),
      restartProgram_(ExecutablePath()) {
  // Help pages, mail addresses and the gallery folder open in the user's own programs.
  SetShell(&shell_);
}

PanelApplication::~PanelApplication() {
  StopPoller();
  if (Shell() == &shell_) SetShell(nullptr);
}

void PanelApplication::SetMainWindow(MainWindow* window) {
  window_ = window;
  // The motion record of the picture stream reaches the status tracker on the poller thread,
  // which runs only once the tracker exists.
  composer_ = std::make_unique<PreviewComposer>(
      *window, [this](const std::string& command) { Enqueue(command); },
      [this](std::string_view record) {
        if (status_) status_->SetMotionRecord(record);
      });
  controller_ = std::make_unique<ServiceController>(*window, *this, service_);
}

void PanelApplication::StartLocalService() {
  if (controller_) controller_->StartLocalService();
}

void PanelApplication::StopLocalService(bool restart) {
  if (controller_) controller_->StopLocalService(restart);
}

void PanelApplication::StartServiceLink() {
  // Once a run: the desktop list may already have started it.
  if (status_ || !window_) return;
  status_ = std::make_unique<StatusTracker>(
      *window_, gate_, [] { return LocalServiceProcess::WindowExists(); }, firstArgument_);
  status_->SetRecordingFromStatus([] { return LocalServiceProcess::SystemService(); });
  statusView_ = std::make_unique<StatusView>(*status_);
  window_->AttachServiceLink(statusView_.get(), &gate_);
  StartPoller();
  if (linkStarted_) linkStarted_();
}

void PanelApplication::StartPoller() {
  if (!status_) return;
  if (!poller_) {
    poller_ = std::make_unique<ServicePoller>(*status_, composer_.get(), ServicePort());
    poller_->SetMainWindowVisible(mainWindowVisible_);
  }
  std::string error;
  if (!poller_->Start(&error))
    status_->SetPopupText("icoECould not start the connection to the camera service: " + error);
}

void PanelApplication::StopPoller() {
  if (!poller_ || !poller_->IsRunning()) return;
  // The poller thread may be waiting for the window thread to handle a message.
  poller_->Stop([] { QCoreApplication::processEvents(); });
}

void PanelApplication::Enqueue(const std::string& command) {
  if (poller_) poller_->Enqueue(command);
}

void PanelApplication::SetMainWindowVisible(bool visible) {
  mainWindowVisible_ = visible;
  if (poller_) poller_->SetMainWindowVisible(visible);
}

void PanelApplication::RestartControlPanel() {
  LocalServiceProcess::PostClose();
  StopPoller();
  // The new copy must find the single-instance mutex free, or it would take us for a running
  // panel and end; it then waits on the restart mutex, which we hold until this process ends.
  instance_.ReleaseSingleInstance();
  ChildProcess next;
  std::string error;
  if (!ChildProcess::Launch(restartProgram_, {}, LaunchMode::kNormal, next, error)) {
    WriteLog("Main App", "Cannot start the control panel again: " + error, kLogError);
  }
  EndProgram();
}

void PanelApplication::EndProgram() {
  StopPoller();
  ending_ = true;
  // Leaves every running event loop, a modal dialog's included, without closing windows.
  QCoreApplication::exit(0);
}

void PanelApplication::MarkServicePresent() {
  if (status_) status_->MarkServicePresent();
}

bool PanelApplication::ServicePresent() const {
  return status_ && status_->ServicePresent();
}

void PanelApplication::SetPopupText(const std::string& text) {
  if (status_) status_->SetPopupText(text);
}

}  // namespace orvane
