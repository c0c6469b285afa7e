#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/poll_planner.h"
#include "servicelink/service_session.h"

namespace orvane {

class PreviewComposer;
class MotionPollPeriod;
class StatusTracker;

// The one conversation with the local service, run on a background thread: keeps the session
// open, decides what to ask next, sends it, dispatches the reply to the status tracker or the
// preview composer and sleeps in 100-ms ticks until the next exchange. Other code reaches the
// service only through Enqueue.
class ServicePoller {
 public:
  // Handler of a text reply whose code the poller does not handle itself (PX, PY).
  using TextReplyHandler = std::function<void(std::string_view argument)>;

  // composer may be nullptr (no preview). The poller sleeps and its stop waits on `clock`.
  ServicePoller(StatusTracker& status, PreviewComposer* composer, uint16_t port,
                Clock& clock = Clock::System());
  ~ServicePoller();
  ServicePoller(const ServicePoller&) = delete;
  ServicePoller& operator=(const ServicePoller&) = delete;

  // Starts the thread and returns once it runs; false with a reason when it could not start.
  bool Start(std::string* error = nullptr);
  // Stops the thread: stop flag, abortive close of the connection, then up to 5000 ms wait.
  // pumpMessages (when given) is called while waiting so that a thread blocked in a synchronous
  // message to the main window can finish. False when the thread did not end in time; it is then
  // left to end by itself and joined by the next Start or by destruction.
  bool Stop(const std::function<void()>& pumpMessages = {});
  bool IsRunning() const;

  // Queues a command text; any thread; never blocks on the service.
  void Enqueue(std::string command);

  // Live pictures are asked for with request type 1 while the main window is visible, else 0.
  void SetMainWindowVisible(bool visible) { visible_ = visible; }
  bool MainWindowVisible() const { return visible_; }
  void SetMotionViewer(std::shared_ptr<MotionPollPeriod> viewer);
  // code is the second letter of the reply code ('X' for PX, 'Y' for PY).
  void SetTextReplyHandler(char code, TextReplyHandler handler);

  // True once a PS reply was handled in the current session.
  bool StatusSeen() const { return statusSeen_; }

 private:
  void Run(std::stop_token wake);
  void PollOnce();
  void Dispatch(const std::string& sent, uint8_t type, const std::string& reply);
  void TextReply(const orvane::TextReply& reply);
  void PendingMessage(std::string_view argument);
  PollInputs Inputs(std::shared_ptr<MotionPollPeriod>& motion);
  void JoinIfEnded(std::chrono::milliseconds wait, const std::function<void()>& pumpMessages);
  // The clock's steady time in milliseconds, as the poll planner counts.
  int64_t NowMs() const;

  StatusTracker& status_;
  PreviewComposer* composer_;
  ServiceSession session_;
  Clock& clock_;
  // Cuts the thread's sleeps short once Stop asks; a fresh one for every Start.
  std::stop_source stopSource_;

  CommandQueue queue_;
  std::atomic<int> waitTicks_{0};
  std::atomic<bool> stopFlag_{false};
  std::atomic<bool> statusSeen_{false};
  std::atomic<bool> visible_{true};
  PollState state_;  // poller thread only

  mutable std::mutex mutex_;  // guards motion_, handlers_, started_, ended_
  std::condition_variable stateChanged_;
  std::shared_ptr<MotionPollPeriod> motion_;
  std::map<char, TextReplyHandler> handlers_;
  bool started_ = false;
  bool ended_ = true;
  std::thread thread_;
};

}  // namespace orvane
