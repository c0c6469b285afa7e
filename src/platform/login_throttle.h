#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/clock.h"

namespace orvane {

// Slows down password guessing per network address. The first kFreeFailures wrong passwords in a
// row cost nothing; after that the address must wait before its next credentials are even checked,
// 1 s after the next failure and twice as long after each further one, up to kLongestWait. An
// address is forgotten after kForgetAfter without a wrong password. A thousand guesses from one
// address so take days. Checks still running count as failures until they end: an address has at
// most kFreeFailures minus its failures checked at once, and once past the free failures one at a
// time, so that guesses sent in parallel get no further than guesses sent one after another.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::seconds kLongestWait{300};
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr size_t kMaxAddresses = 10000;

  // One admitted check of an address's credentials, holding its place among the address's checks
  // in flight until it ends: with Failed, or without an outcome when it goes out of scope (right
  // credentials, or a request that ended before the password was known right or wrong). Not
  // admitted when the address must wait first.
  class Check {
   public:
    Check() = default;
    Check(Check&& other) noexcept;
    Check& operator=(Check&& other) noexcept;
    ~Check();

    bool admitted() const { return throttle_ != nullptr; }
    // Zero when admitted, else how long the address must still wait (whole seconds, rounded up).
    std::chrono::seconds wait() const { return wait_; }
    // A wrong password: ends the check and returns the address's wrong passwords in a row (0 when
    // the check was not admitted or had ended).
    int Failed();

   private:
    friend class LoginThrottle;
    Check(LoginThrottle* throttle, std::string address, std::chrono::seconds wait)
        : throttle_(throttle), address_(std::move(address)), wait_(wait) {}
    void End();

    LoginThrottle* throttle_ = nullptr;  // set while admitted and running
    std::string address_;
    std::chrono::seconds wait_{0};
  };

  explicit LoginThrottle(const Clock& clock = Clock::System());

  // An admitted check when the address may have its credentials checked now, else one saying how
  // long it must wait. The throttle must outlive its checks.
  Check Admit(const std::string& address);

  // The wait after this many wrong passwords in a row: nothing for the free ones, then 1 s doubling
  // up to the longest wait. The account service's shared throttle keeps the same rule.
  static std::chrono::seconds WaitAfter(int failures);

 private:
  struct Entry {
    int failures = 0;
    int inFlight = 0;
    std::chrono::steady_clock::time_point notBefore;
    std::chrono::steady_clock::time_point lastFailure;
  };
  // Room for one more address; false when every entry has a check in flight.
  bool MakeRoom(std::chrono::steady_clock::time_point now);
  int Ended(const std::string& address, bool failed);

  const Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace orvane
