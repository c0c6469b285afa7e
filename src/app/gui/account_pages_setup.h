#pragma once

#include <functional>
#include <string>

namespace orvane {

class StatusTracker;
struct MainWindowHooks;

// Joins the registration page and the viewer password page to the main window: fills the hooks
// that create them and the one that tells whether the viewer account still needs a password. The
// viewer account belongs to the status tracker, which exists once the service link has started.
class AccountPagesSetup {
 public:
  using CommandSink = std::function<void(const std::string&)>;
  using StatusSource = std::function<StatusTracker*()>;

  // enqueue queues a command for the local service (dropped while there is no poller).
  AccountPagesSetup(MainWindowHooks& hooks, StatusSource status, CommandSink enqueue);

 private:
  StatusSource status_;
  CommandSink enqueue_;
};

}  // namespace orvane
