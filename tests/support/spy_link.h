#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/window_messages.h"
#include "support/wait_for.h"

namespace orvane::test {

// A main window stand-in that records every message. A test may install a handler that runs inside
// Send (on the sending thread, like the window's handler would run while the sender waits), for
// instance to read a stored tile before the next one replaces it.
class SpyLink : public IMainWindowLink {
 public:
  struct Message {
    uint32_t code;
    uintptr_t wParam;
    intptr_t lParam;
    bool sent;
  };
  using Handler = std::function<intptr_t(const Message&)>;

  intptr_t Send(uint32_t code, uintptr_t wParam, intptr_t lParam) override {
    Message m{code, wParam, lParam, true};
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    intptr_t result = handler ? handler(m) : 0;
    Record(m);
    return result;
  }
  void Post(uint32_t code, uintptr_t wParam, intptr_t lParam) override {
    Record({code, wParam, lParam, false});
  }

  void SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  std::vector<Message> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<uint32_t> Codes() const {
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> codes;
    for (const auto& m : messages_) codes.push_back(m.code);
    return codes;
  }
  size_t Count(uint32_t code) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& m : messages_) n += m.code == code;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  // Waits until at least n messages with this code were recorded; false after the deadline.
  bool WaitFor(uint32_t code, size_t n = 1, std::chrono::milliseconds deadline = kDeadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      size_t count = 0;
      for (const auto& m : messages_) count += m.code == code;
      return count >= n;
    });
  }

 private:
  void Record(const Message& m) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(m);
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Message> messages_;
  Handler handler_;
};

}  // namespace orvane::test
