#include "platform/login_throttle.h"

#include <algorithm>

namespace orvane {

using std::chrono::seconds;

LoginThrottle::LoginThrottle(const Clock& clock) : clock_(clock) {}

seconds LoginThrottle::WaitAfter(int failures) {
  if (failures <= kFreeFailures) return seconds(0);
  int doublings = std::min(failures - kFreeFailures - 1, 16);
  return std::min(seconds(int64_t(1) << doublings), kLongestWait);
}

void LoginThrottle::Forget(std::chrono::steady_clock::time_point now) {
  std::erase_if(entries_, [&](const auto& item) {
    return now - item.second.lastFailure > kForgetAfter && now >= item.second.notBefore;
  });
}

seconds LoginThrottle::Admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto now = clock_.Now();
  auto it = entries_.find(address);
  if (it == entries_.end()) return seconds(0);
  Entry& entry = it->second;
  if (now < entry.notBefore) {
    return std::chrono::ceil<seconds>(entry.notBefore - now);
  }
  if (now - entry.lastFailure > kForgetAfter) {
    entries_.erase(it);
    return seconds(0);
  }
  // Past the free failures this check is taken as failing until it is known to succeed.
  entry.notBefore = now + WaitAfter(entry.failures + 1);
  return seconds(0);
}

int LoginThrottle::Failed(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto now = clock_.Now();
  if (entries_.size() >= kMaxAddresses && !entries_.contains(address)) {
    Forget(now);
    // Still full: the address that failed longest ago makes room.
    if (entries_.size() >= kMaxAddresses) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a.second.lastFailure < b.second.lastFailure;
      }));
    }
  }
  Entry& entry = entries_[address];
  if (entry.failures > 0 && now - entry.lastFailure > kForgetAfter) entry = Entry{};
  entry.failures = std::min(entry.failures + 1, 1 << 20);
  entry.lastFailure = now;
  entry.notBefore = std::max(entry.notBefore, now + WaitAfter(entry.failures));
  return entry.failures;
}

void LoginThrottle::Succeeded(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(address);
  if (it != entries_.end()) it->second.notBefore = clock_.Now();
}

}  // namespace orvane
