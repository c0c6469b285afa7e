#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/product.h"
#include "mainwindow/service_control_view.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "servicelink/service_port.h"

namespace orvane {

using Sleeper = std::function<void(std::chrono::milliseconds)>;
void RealSleep(std::chrono::milliseconds ms);

// Whether a main window title names one of our panels (a fragment, ignoring case).
bool IsPanelTitle(std::string_view title);

// The first running control panel: a window of class "MainWindow" with one of our titles.
std::optional<WindowInfo> FindRunningPanel();

// Asks every running control panel to close, each through its normal closing (which may ask the
// user): up to 11 rounds of find, post WM_CLOSE, sleep 500 ms. Returns the requests posted.
int CloseRunningPanels(const Sleeper& sleep = RealSleep);

// The single-instance rule and the hand-over of a self-restart.
class PanelInstance {
 public:
  PanelInstance();

  // Takes the single-instance mutex. When another panel holds it (or the mutex cannot be taken),
  // asks that panel to come to the front and returns false: this process must end.
  bool ClaimSingleInstance();
  // Waits without limit for the restart mutex and keeps it until the process ends, so a panel
  // started by a self-restart goes on only once the old one is gone.
  bool WaitForRestartHandOver();
  // Lets a new copy take the single-instance mutex; the restart mutex stays held.
  void ReleaseSingleInstance();

  bool ownsSingleInstance() const { return single_.held(); }
  const std::string& error() const { return error_; }

 private:
  NamedMutex single_;
  NamedMutex restart_;
  std::string error_;
};

enum class ServiceStopResult {
  kNotRunning,       // no service window to close
  kClosed,           // the service closed its window by itself
  kTerminated,       // it did not close in time and was killed
  kTerminateFailed,  // it did not close in time and could not be killed (not launched by us)
  kLeftRunning,      // a system service, which runs on when the panel ends
};

// The local service process as this panel sees it: its window in the registry and, when this
// panel launched it, the process.
//
// Where the computer runs the service as a system service (started at boot by the system for
// every member of the data folder's group), the panel uses that one: it finds its window in the
// system runtime folder, never launches a service of its own nor closes that one, and restarts it
// by asking it to restart itself, after which the system starts it again.
class LocalServiceProcess {
 public:
  explicit LocalServiceProcess(std::string program, Sleeper sleep = RealSleep);

  const std::string& program() const { return program_; }
  // Whether the computer runs the service as a system service (running or restarting).
  static bool SystemService();
  // Whether the service's window exists: the system service's when there is one, else the user's.
  static bool WindowExists();

  // Launches the program hidden from its own folder and keeps the process. False with the
  // system's message in `error` when it cannot be started.
  bool Launch(std::string& error);

  // Posts WM_CLOSE to the service window, if any, without waiting; nothing for a system service.
  static bool PostClose();

  // Posts WM_CLOSE and waits in passes of three 330-ms sleeps, each followed by message
  // processing, until the window is gone. From pass 5 the view shows the countdown (12 seconds
  // left at pass 5, 1 at pass 16); after pass 16 the kept process is killed. A system service is
  // left running when the panel ends (not `restart`); for a restart it is asked to restart itself
  // over the session on `port`, and the wait ends once its window is gone (its next run's window
  // is another one); it is never killed.
  ServiceStopResult Stop(IStopWaitView& view, bool restart = false, uint16_t port = ServicePort());

  ChildProcess& process() { return child_; }

 private:
  std::string program_;
  Sleeper sleep_;
  ChildProcess child_;
};

}  // namespace orvane
