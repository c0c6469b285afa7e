/*
 * Implements the Check handle and both throttles behind it. An admitted Check holds a pointer to
 * its throttle, and whichever comes first of Failed, destruction or being overwritten by a move
 * calls the throttle's Ended for it; owner_ is cleared with std::exchange before that call, so
 * each check ends once. ProcessThrottle keeps each LoginThrottle::Check in a map under a numeric
 * id that the handle carries. DatabaseThrottle instead changes the address's storage row, once in
 * Admit and once in Ended, each in its own ChangeThrottle transaction.
 */
#include "address_throttle.h"

#include <algorithm>
#include <utility>

namespace orvane::accountd {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Taking owner_ leaves the source not admitted, so its destructor does not end the check a second
// time.
AddressThrottle::Check::Check(Check&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      address_(std::move(other.address_)),
      id_(other.id_),
      wait_(other.wait_),
      failure_(std::move(other.failure_)) {}

AddressThrottle::Check& AddressThrottle::Check::operator=(Check&& other) noexcept {
  if (this != &other) {
    // A check being overwritten is ended as not failed first, so its running count is released
    // rather than lost.
    if (owner_) std::exchange(owner_, nullptr)->Ended(address_, id_, false);
    owner_ = std::exchange(other.owner_, nullptr);
    address_ = std::move(other.address_);
    id_ = other.id_;
    wait_ = other.wait_;
    failure_ = std::move(other.failure_);
  }
  return *this;
}

AddressThrottle::Check::~Check() {
  if (owner_) std::exchange(owner_, nullptr)->Ended(address_, id_, false);
}

// Returns 0 on a check that was never admitted or has already ended.
int AddressThrottle::Check::Failed() {
  if (!owner_) return 0;
  return std::exchange(owner_, nullptr)->Ended(address_, id_, true);
}

AddressThrottle::Check AddressThrottle::Admitted(std::string address, uint64_t id) {
  Check check;
  check.owner_ = this;
  check.address_ = std::move(address);
  check.id_ = id;
  return check;
}

AddressThrottle::Check AddressThrottle::Refused(seconds wait) {
  Check check;
  check.wait_ = wait;
  return check;
}

AddressThrottle::Check AddressThrottle::Unchecked(StoreStatus failure) {
  Check check;
  check.failure_ = std::move(failure);
  return check;
}

// LoginThrottle::Admit runs outside the mutex; only the hand-off into checks_ is locked. The
// handle carries just the id, by which Ended finds the real check again.
AddressThrottle::Check ProcessThrottle::Admit(const std::string& address) {
  LoginThrottle::Check check = throttle_.Admit(address);
  if (!check.admitted()) return Refused(check.wait());
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  checks_.emplace(id, std::move(check));
  return Admitted(address, id);
}

// An unknown id returns 0. The check is moved out under the lock, and Failed or its destruction
// happens after the lock is released.
int ProcessThrottle::Ended(const std::string&, uint64_t id, bool failed) {
  LoginThrottle::Check check;
  {
    std::lock_guard lock(mutex_);
    auto it = checks_.find(id);
    if (it == checks_.end()) return 0;
    check = std::move(it->second);
    checks_.erase(it);
  }
  return failed ? check.Failed() : 0;
}

namespace {

constexpr int64_t Ms(milliseconds duration) {
  return duration.count();
}

// LoginThrottle's rule, in the milliseconds the rows keep.
int64_t WaitAfter(int failures) {
  return Ms(LoginThrottle::WaitAfter(failures));
}

// Rounds up to whole seconds, at least one: 1500 ms gives 2 s, and 0 ms gives 1 s.
seconds WholeSeconds(int64_t ms) {
  return seconds(std::max<int64_t>((ms + 999) / 1000, 1));
}

}  // namespace

DatabaseThrottle::DatabaseThrottle(AccountStorage& storage, Now now)
    : storage_(storage), now_(std::move(now)) {
  if (!now_) {
    now_ = [] {
      return std::chrono::duration_cast<milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

AddressThrottle::Check DatabaseThrottle::Admit(const std::string& address) {
  const int64_t now = now_();
  const int64_t forgetAfter = Ms(LoginThrottle::kForgetAfter);
  int64_t forgetBefore = 0;
  {
    std::lock_guard lock(mutex_);
    // At most once per 60 000 ms in this process; lastCleanup_ starts at 0, so the first Admit
    // cleans. A forgetBefore of 0 asks ChangeThrottle for no cleanup.
    if (now - lastCleanup_ >= 60'000) {
      lastCleanup_ = now;
      forgetBefore = now - forgetAfter;
    }
  }
  bool admitted = false;
  int64_t wait = 0;
  StoreStatus status = storage_.ChangeThrottle(address, forgetBefore, [&](ThrottleRow& row) {
    // Checks counted by a process that stopped midway are dropped once the row has been unchanged
    // for kCheckLease.
    if (row.inFlight > 0 && now - row.lastChange > Ms(kCheckLease)) row.inFlight = 0;
    if (now < row.notBefore) {
      wait = row.notBefore - now;
      return;
    }
    if (now - row.lastFailure > forgetAfter) row.failures = 0;
    // Past the free failures, checks go one at a time; the others wait as long as they would
    // after all of those running had failed.
    const int pending = row.failures + row.inFlight;
    // With no check running, one more is admitted even past the free failures. If failures 2 and
    // one running make pending 3 and that reaches kFreeFailures, the next is refused for
    // WaitAfter(3).
    if (row.inFlight > 0 && pending >= LoginThrottle::kFreeFailures) {
      wait = WaitAfter(pending);
      return;
    }
    ++row.inFlight;
    row.lastChange = now;
    admitted = true;
  });
  if (!status.ok()) return Unchecked(status);
  if (!admitted) return Refused(WholeSeconds(wait));
  // The row is found by address, so the id is unused here and given as 0.
  return Admitted(address, 0);
}

int DatabaseThrottle::Ended(const std::string& address, uint64_t, bool failed) {
  const int64_t now = now_();
  int failures = 0;
  // The storage status is not checked: the result is whatever the callback last set, 0 if it did
  // not run.
  storage_.ChangeThrottle(address, 0, [&](ThrottleRow& row) {
    // The lease reset in Admit may already have cleared inFlight, so it is held at zero.
    row.inFlight = std::max(row.inFlight - 1, 0);
    if (failed) {
      if (now - row.lastFailure > Ms(LoginThrottle::kForgetAfter)) row.failures = 0;
      // The cap keeps the count within an int however long the failures go on.
      row.failures = std::min(row.failures + 1, 1 << 20);
      row.lastFailure = now;
      // std::max keeps a longer wait that another process may have set.
      row.notBefore = std::max(row.notBefore, now + WaitAfter(row.failures));
    }
    row.lastChange = now;
    failures = row.failures;
  });
  return failures;
}

}  // namespace orvane::accountd
