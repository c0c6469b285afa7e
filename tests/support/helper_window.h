#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/window_registry.h"
#include "support/wait_for.h"

namespace orvane::test {

// Collects what a window registered in this process receives.
class MessageInbox {
 public:
  WindowRegistration::Handler handler() {
    return [this](const WindowMessage& m) {
      std::lock_guard g(lock_);
      messages_.push_back(m);
    };
  }
  std::vector<WindowMessage> messages() {
    std::lock_guard g(lock_);
    return messages_;
  }
  std::vector<uint32_t> codes() {
    std::vector<uint32_t> out;
    for (const auto& m : messages()) out.push_back(m.code);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<WindowMessage> messages_;
};

inline std::string TestWindowProgram() {
  return ORVANE_BINARY_DIR "/bin/orvane_testwindow";
}

// Starts the stand-in window program (tools/orvane_testwindow) and waits until its window of
// `className` is registered. Returns an invalid process when it did not come up.
inline ChildProcess StartTestWindow(const std::string& className,
                                    std::vector<std::string> extraArgs = {}) {
  std::vector<std::string> args = {"--class", className};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  ChildProcess child;
  std::string error;
  if (!ChildProcess::Launch(TestWindowProgram(), args, LaunchMode::kHidden, child, error))
    return {};
  pid_t pid = child.pid();
  bool up = WaitFor([&] {
    for (const auto& w : EnumerateWindows(className))
      if (w.pid == pid) return true;
    return !child.IsRunning();
  });
  if (!up || !child.IsRunning()) {
    child.Terminate();
    return {};
  }
  return child;
}

}  // namespace orvane::test
