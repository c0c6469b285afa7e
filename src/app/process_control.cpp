/*
 * Finds and controls other running copies of the panel and the local service through their
 * top-level windows and named mutexes. CloseRunningPanels posts close messages to panel windows
 * recognised by class and title, and PanelInstance holds the single-instance and restart mutexes.
 * LocalServiceProcess launches, closes or stops the service, waiting in timed passes that report
 * to a view, and it kills only a child it launched itself and that still runs. Waits go through an
 * injected sleeper, so the timing can be replaced.
 */
#include "app/process_control.h"

#include <thread>

#include "base/window_messages.h"
#include "platform/runtime_folder.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"

namespace orvane {

namespace {

// At most 11 close rounds with a 500 ms pause after each, about 5.5 s in all.
constexpr int kCloseRounds = 11;
constexpr auto kCloseRoundPause = std::chrono::milliseconds(500);

// Stopping waits up to 16 passes of three 330 ms sleeps, about 1 s per pass and 15.8 s in all; the
// view is first shown on pass 5.
constexpr int kStopPasses = 16;
constexpr int kFirstVisiblePass = 5;
constexpr int kSleepsPerPass = 3;
constexpr auto kStopSleep = std::chrono::milliseconds(330);

char Lower(char c) {
  // Only ASCII letters are folded, so other characters must match exactly.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && Lower(text[i + k]) == Lower(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

}  // namespace

void RealSleep(std::chrono::milliseconds ms) {
  std::this_thread::sleep_for(ms);
}

bool IsPanelTitle(std::string_view title) {
  for (auto fragment : kPanelTitleFragments) {
    if (ContainsIgnoringCase(title, fragment)) return true;
  }
  return false;
}

std::optional<WindowInfo> FindRunningPanel() {
  for (auto& w : EnumerateWindows(kMainWindowClass)) {
    if (IsPanelTitle(w.title)) return std::move(w);
  }
  return std::nullopt;
}

int CloseRunningPanels(const Sleeper& sleep) {
  int posted = 0;
  // Each round closes the first panel found and pauses, ending early once none is left; the count
  // is of messages posted, and a slow window can be sent several.
  for (int round = 0; round < kCloseRounds; ++round) {
    auto panel = FindRunningPanel();
    if (!panel) break;
    if (PostWindowMessage(*panel, WM_CLOSE, 0, 0)) ++posted;
    sleep(kCloseRoundPause);
  }
  return posted;
}

PanelInstance::PanelInstance() : single_(kSingleInstanceMutexName), restart_(kRestartMutexName) {}

bool PanelInstance::ClaimSingleInstance() {
  // When another copy holds the mutex, its error is kept and that copy's window is asked to come
  // to the front, so the caller can simply exit.
  if (single_.TryAcquire()) return true;
  error_ = single_.error();
  if (auto panel = FindRunningPanel()) PostWindowMessage(*panel, WM_BRING_TO_FRONT, 0, 0);
  return false;
}

bool PanelInstance::WaitForRestartHandOver() {
  if (restart_.Acquire(std::chrono::milliseconds(-1))) return true;
  error_ = restart_.error();
  return false;
}

void PanelInstance::ReleaseSingleInstance() {
  single_.Release();
}

LocalServiceProcess::LocalServiceProcess(std::string program, Sleeper sleep)
    : program_(std::move(program)), sleep_(std::move(sleep)) {}

namespace {

WindowScope ServiceScope() {
  return LocalServiceProcess::SystemService() ? WindowScope::kSystem : WindowScope::kUser;
}

// Whether the very window found earlier is still registered (not merely one of its class).
bool SameWindowAlive(const WindowInfo& window, WindowScope scope) {
  for (const WindowInfo& now : EnumerateWindows(kServiceWindowClass, scope)) {
    if (now.pid == window.pid && now.socketPath == window.socketPath) return true;
  }
  return false;
}

// Asks the system service to restart itself; false when it could not be asked or refused.
bool AskSystemServiceToRestart(uint16_t port) {
  // True only when the session opens and the reply is the restart command followed by " 1".
  ServiceSession session(port);
  if (!session.Open()) return false;
  std::string reply;
  uint8_t type = kRequestCommand;
  const bool asked = session.Execute(std::string(cmd::kRestartService), reply, type) &&
                     reply == std::string(cmd::kRestartService) + " 1";
  session.Disconnect();
  return asked;
}

}  // namespace

bool LocalServiceProcess::SystemService() {
  return SystemServiceActive();
}

bool LocalServiceProcess::WindowExists() {
  return orvane::WindowExists(kServiceWindowClass, ServiceScope());
}

bool LocalServiceProcess::Launch(std::string& error) {
  ChildProcess child;
  // child_ is replaced only after a successful launch, so a failed launch keeps any earlier child.
  if (!ChildProcess::Launch(program_, {}, LaunchMode::kHidden, child, error)) return false;
  child_ = std::move(child);
  return true;
}

bool LocalServiceProcess::PostClose() {
  // A system service is never closed by a window message.
  if (SystemService()) return false;
  auto window = FindWindow(kServiceWindowClass);
  return window && PostWindowMessage(*window, WM_CLOSE, 0, 0);
}

ServiceStopResult LocalServiceProcess::Stop(IStopWaitView& view, bool restart, uint16_t port) {
  const WindowScope scope = ServiceScope();
  auto window = FindWindow(kServiceWindowClass, {}, scope);
  if (!window) return ServiceStopResult::kNotRunning;
  const bool system = scope == WindowScope::kSystem;
  // A system service that is not being restarted is left alone and reported as still running.
  if (system && !restart) return ServiceStopResult::kLeftRunning;
  if (system) {
    // A service that cannot be asked cannot be ended either: it is not ours to kill.
    if (!AskSystemServiceToRestart(port)) return ServiceStopResult::kTerminateFailed;
  } else {
    PostWindowMessage(*window, WM_CLOSE, 0, 0);
  }
  for (int pass = 1; pass <= kStopPasses; ++pass) {
    if (pass >= kFirstVisiblePass) {
      // The phase cycles 0 to 3, and the count falls from 12 on pass 5 to 1 on pass 16.
      view.ShowStopWaiting((pass - kFirstVisiblePass) % 4, kStopPasses + 1 - pass);
    }
    for (int i = 0; i < kSleepsPerPass; ++i) {
      sleep_(kStopSleep);
      // Messages are handled between sleeps so that the waiting view stays responsive.
      view.ProcessMessages();
    }
    // Matching on pid and socket path means a new service window of the same class does not count
    // as the old one still running.
    if (!SameWindowAlive(*window, scope)) {
      child_.IsRunning();  // reap it if it has ended
      return ServiceStopResult::kClosed;
    }
  }
  // After a timeout a system service is reported as failed rather than killed.
  if (system) return ServiceStopResult::kTerminateFailed;
  // Only a process we launched can be killed, and only while it still runs: a service started by
  // someone else after ours ended must not be reported as terminated.
  if (child_.valid() && child_.IsRunning() && child_.Terminate())
    return ServiceStopResult::kTerminated;
  return ServiceStopResult::kTerminateFailed;
}

}  // namespace orvane
