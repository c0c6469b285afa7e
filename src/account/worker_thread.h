#pragma once

#include <functional>
#include <thread>

#include "account/web_client.h"

namespace orvane {

// One worker of an account dialog: a thread running one request on the dialog's web client. It is
// never killed: stopping aborts its transfer so that it ends by itself, then joins it.
class WorkerThread {
 public:
  explicit WorkerThread(WebClient& client) : client_(client) {}
  ~WorkerThread() { Stop(true); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // A worker stays recorded from its start until it is stopped, also after it has finished.
  bool Recorded() const { return thread_.joinable(); }

  // Runs job on a new thread; false (and nothing started) when a worker is recorded.
  bool Start(std::function<void()> job) {
    if (Recorded()) return false;
    client_.Rearm();
    thread_ = std::thread(std::move(job));
    return true;
  }

  // Forgets the recorded worker after it has ended; abortTransfer makes a request still running end
  // at once. False when no worker was recorded.
  bool Stop(bool abortTransfer) {
    if (!Recorded()) return false;
    if (abortTransfer) client_.Abort();
    thread_.join();
    return true;
  }

 private:
  WebClient& client_;
  std::thread thread_;
};

}  // namespace orvane
