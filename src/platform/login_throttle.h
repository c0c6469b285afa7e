#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "platform/clock.h"

namespace orvane {

// Slows down password guessing per network address. The first kFreeFailures wrong passwords in a
// row cost nothing; after that the address must wait before its next credentials are even checked,
// 1 s after the next failure and twice as long after each further one, up to kLongestWait. An
// address is forgotten after kForgetAfter without a wrong password. A thousand guesses from one
// address so take days. While an address may go on, its check is admitted one at a time once past
// the free failures, so guesses sent in parallel do not slip through together.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::seconds kLongestWait{300};
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr size_t kMaxAddresses = 10000;

  explicit LoginThrottle(const Clock& clock = Clock::System());

  // Zero when the address may have its credentials checked now, else how long it must still wait
  // (whole seconds, rounded up).
  std::chrono::seconds Admit(const std::string& address);
  // A wrong password from the address; returns its wrong passwords in a row.
  int Failed(const std::string& address);
  // Right credentials: the next check of the address may follow at once.
  void Succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    std::chrono::steady_clock::time_point notBefore;
    std::chrono::steady_clock::time_point lastFailure;
  };
  static std::chrono::seconds WaitAfter(int failures);
  void Forget(std::chrono::steady_clock::time_point now);

  const Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace orvane
