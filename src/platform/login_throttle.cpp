#include "platform/login_throttle.h"

#include <algorithm>
#include <utility>

namespace orvane {

using std::chrono::seconds;

LoginThrottle::Check::Check(Check&& other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      address_(std::move(other.address_)),
      wait_(other.wait_) {}

LoginThrottle::Check& LoginThrottle::Check::operator=(Check&& other) noexcept {
  if (this != &other) {
    End();
    throttle_ = std::exchange(other.throttle_, nullptr);
    address_ = std::move(other.address_);
    wait_ = other.wait_;
  }
  return *this;
}

LoginThrottle::Check::~Check() {
  End();
}

int LoginThrottle::Check::Failed() {
  if (!throttle_) return 0;
  return std::exchange(throttle_, nullptr)->Ended(address_, true);
}

void LoginThrottle::Check::End() {
  if (throttle_) std::exchange(throttle_, nullptr)->Ended(address_, false);
}

LoginThrottle::LoginThrottle(const Clock& clock) : clock_(clock) {}

seconds LoginThrottle::WaitAfter(int failures) {
  if (failures <= kFreeFailures) return seconds(0);
  int doublings = std::min(failures - kFreeFailures - 1, 16);
  return std::min(seconds(int64_t(1) << doublings), kLongestWait);
}

bool LoginThrottle::MakeRoom(std::chrono::steady_clock::time_point now) {
  // An address with a check in flight is never forgotten: its check's end must find it.
  std::erase_if(entries_, [&](const auto& item) {
    const Entry& e = item.second;
    return e.inFlight == 0 && now - e.lastFailure > kForgetAfter && now >= e.notBefore;
  });
  if (entries_.size() < kMaxAddresses) return true;
  // Still full: the address that failed longest ago makes room.
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.inFlight == 0 &&
        (oldest == entries_.end() || it->second.lastFailure < oldest->second.lastFailure)) {
      oldest = it;
    }
  }
  if (oldest == entries_.end()) return false;
  entries_.erase(oldest);
  return true;
}

LoginThrottle::Check LoginThrottle::Admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto now = clock_.Now();
  auto it = entries_.find(address);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxAddresses && !MakeRoom(now)) return Check(nullptr, {}, seconds(1));
    it = entries_.emplace(address, Entry{}).first;
  }
  Entry& entry = it->second;
  if (now < entry.notBefore) {
    return Check(nullptr, {}, std::chrono::ceil<seconds>(entry.notBefore - now));
  }
  if (now - entry.lastFailure > kForgetAfter) entry.failures = 0;
  // Every check in flight may still fail: past the free failures they go one at a time, and the
  // others wait as long as they would after all of them had failed.
  const int pending = entry.failures + entry.inFlight;
  if (entry.inFlight > 0 && pending >= kFreeFailures) {
    return Check(nullptr, {}, std::max(WaitAfter(pending), seconds(1)));
  }
  ++entry.inFlight;
  return Check(this, address, seconds(0));
}

int LoginThrottle::Ended(const std::string& address, bool failed) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(address);
  if (it == entries_.end()) return 0;
  Entry& entry = it->second;
  entry.inFlight = std::max(entry.inFlight - 1, 0);
  if (failed) {
    const auto now = clock_.Now();
    if (now - entry.lastFailure > kForgetAfter) entry.failures = 0;
    entry.failures = std::min(entry.failures + 1, 1 << 20);
    entry.lastFailure = now;
    entry.notBefore = std::max(entry.notBefore, now + WaitAfter(entry.failures));
  }
  const int failures = entry.failures;
  // Only addresses with failures are remembered.
  if (failures == 0 && entry.inFlight == 0) entries_.erase(it);
  return failures;
}

}  // namespace orvane
