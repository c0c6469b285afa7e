#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/wait_for.h"

namespace orvane::test {

// The kernel's identifier of the calling thread.
inline pid_t CurrentThreadId() {
  return ::gettid();
}

// Waits until a thread of this process sleeps in a blocking call (state S in its /proc entry), so
// that a test can act on a call that is really waiting rather than one that is about to start.
// False when the deadline passes first.
inline bool WaitUntilBlocked(pid_t thread, std::chrono::milliseconds deadline = kDeadline) {
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  return WaitFor(
      [&] {
        std::ifstream in(path);
        std::string stat;
        std::getline(in, stat);
        // "tid (name) state ...": the name may hold spaces and parentheses, the state follows the
        // last ')'.
        const size_t name = stat.rfind(')');
        return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
      },
      deadline);
}

}  // namespace orvane::test
