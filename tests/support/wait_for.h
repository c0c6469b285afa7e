#pragma once

#include <chrono>
#include <thread>

namespace orvane::test {

// How long a test waits for something that should happen: generous, as sanitizer builds on a busy
// machine are slow, and only a failing test waits that long.
inline constexpr std::chrono::milliseconds kDeadline{30000};
// The same for Qt's waits, which count milliseconds in an int.
inline constexpr int kDeadlineMs = static_cast<int>(kDeadline.count());

// Polls a condition until it holds or the deadline passes; false when it never held.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace orvane::test
