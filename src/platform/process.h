#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvane {

// How a program is started.
enum class LaunchMode {
  // In a new session, standard streams on /dev/null: nothing of it reaches our terminal.
  kHidden,
  // In our session with our standard streams.
  kNormal,
};

// A program this process launched. The child stays unreaped until it is seen to have ended, so its
// process id cannot be reused by another process while this object refers to it.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Reaps the child when it has ended; a running child is left running.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (a full path) with `args`, working folder = the program's folder, the current
  // environment, default signal handling and no inherited descriptors beyond the standard streams.
  // False with `error` set when it cannot be started (missing, not executable, ...).
  static bool Launch(const std::string& program, const std::vector<std::string>& args,
                     LaunchMode mode, ChildProcess& child, std::string& error);

  bool valid() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // True while the child runs; reaps it once it has ended.
  bool IsRunning();
  // Kills the child (SIGKILL) and reaps it. True when it is gone, including when it had already
  // ended; false when there is no child or it cannot be signalled.
  bool Terminate(std::string* error = nullptr);
  // Waits up to timeoutMs for the child to end (reaping it); true when it has ended.
  bool WaitForExit(int timeoutMs);
  // Exit status as waitpid reports it, valid once the child was reaped.
  int status() const { return status_; }
  bool reaped() const { return reaped_; }

 private:
  pid_t pid_ = 0;
  bool reaped_ = false;
  int status_ = 0;
};

// Whether any process with this id exists (for processes that are not our children).
bool ProcessExists(pid_t pid);

// The full path of the running executable.
std::string ExecutablePath();

}  // namespace orvane
