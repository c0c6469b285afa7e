#pragma once

#include <functional>
#include <memory>
#include <string>

#include "account/program_frame.h"
#include "app/gui/desktop_shell.h"
#include "app/process_control.h"
#include "app/service_control.h"
#include "mainwindow/main_window_host.h"
#include "servicelink/interface_gate.h"

namespace orvane {

class MainWindow;
class PreviewComposer;
class ServicePoller;
class StatusTracker;

// The application object of one run of the control panel: owns the process-wide objects (the
// desktop shell, the interface gate, the local service process, the status tracker and the poller)
// and carries out what the main window and the account dialogs ask of the program. Everything runs
// on the window thread.
class PanelApplication : public IMainWindowHost, public IProgramFrame, public IServiceLink {
 public:
  // `instance` holds the single-instance and restart mutexes for the whole run.
  PanelApplication(PanelInstance& instance, std::string firstArgument, std::string serviceProgram);
  ~PanelApplication() override;
  PanelApplication(const PanelApplication&) = delete;
  PanelApplication& operator=(const PanelApplication&) = delete;

  // The program a self-restart starts: this executable unless set otherwise.
  void SetRestartProgram(std::string program) { restartProgram_ = std::move(program); }

  // The main window, once created; the preview composer is made for it.
  void SetMainWindow(MainWindow* window);
  // Called each time the service link objects have been made, to hand them to the pages.
  void SetLinkStartedHandler(std::function<void()> handler) { linkStarted_ = std::move(handler); }

  InterfaceGate& gate() { return gate_; }
  LocalServiceProcess& service() { return service_; }
  StatusTracker* status() const { return status_.get(); }
  PreviewComposer* composer() const { return composer_.get(); }
  ServicePoller* poller() const { return poller_.get(); }
  // True once the program was asked to end (restart or end): no further message loop may run.
  bool ending() const { return ending_; }

  // IMainWindowHost
  void StartLocalService() override;
  void StopLocalService(bool restart) override;
  void StartPoller() override;
  void StopPoller() override;
  void RestartControlPanel() override;
  // Dropped while there is no poller yet.
  void Enqueue(const std::string& command) override;
  // Kept for a poller made later.
  void SetMainWindowVisible(bool visible) override;

  // IProgramFrame
  void RestartProgram() override { RestartControlPanel(); }
  void StartServiceLink() override;
  void EndProgram() override;

  // IServiceLink
  void MarkServicePresent() override;
  bool ServicePresent() const override;
  void SetPopupText(const std::string& text) override;

 private:
  class StatusView;

  PanelInstance& instance_;
  const std::string firstArgument_;
  DesktopShell shell_;
  InterfaceGate gate_;
  LocalServiceProcess service_;
  MainWindow* window_ = nullptr;
  std::unique_ptr<PreviewComposer> composer_;
  std::function<void()> linkStarted_;
  std::unique_ptr<ServiceController> controller_;
  std::unique_ptr<StatusTracker> status_;
  std::unique_ptr<StatusView> statusView_;
  std::unique_ptr<ServicePoller> poller_;
  std::string restartProgram_;
  bool mainWindowVisible_ = false;  // the main window is created hidden
  bool ending_ = false;
};

}  // namespace orvane
