/*
 * Starts programs with posix_spawn and tracks each one as a ChildProcess holding its pid, whether
 * it was reaped and its waitpid status. IsRunning does the non-blocking reap that the destructor,
 * move assignment and WaitForExit rely on, so the status is recorded once and the pid stays
 * reserved until then. Terminate sends SIGKILL and then waits until the child is reaped. Two free
 * helpers test whether any pid exists and read the running executable's path.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/runtime_folder.h"

// Handed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace orvane {

ChildProcess::~ChildProcess() {
  if (valid() && !reaped_) IsRunning();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), status_(other.status_) {
  // A zero pid makes `other` invalid, so its destructor and methods leave the child alone.
  other.pid_ = 0;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child being replaced gets one last non-blocking reap; a running one is simply let go.
    if (valid() && !reaped_) IsRunning();
    pid_ = other.pid_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    other.pid_ = 0;
  }
  return *this;
}

bool ChildProcess::Launch(const std::string& program, const std::vector<std::string>& args,
                          LaunchMode mode, ChildProcess& child, std::string& error) {
  std::string folder = std::filesystem::path(program).parent_path().string();
  // Example: "/opt/app/tool" gives "/opt/app"; a bare "tool" has no parent folder and gives ".".
  if (folder.empty()) folder = ".";

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);

  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (mode == LaunchMode::kHidden) {
    flags |= POSIX_SPAWN_SETSID;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Runs in the child before the exec, so a relative `program` would be looked up from this new
  // folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Signals this process ignores (a broken pipe, for one) must not stay ignored in the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error = ErrnoText(rc);
    return false;
  }
  // Assigning a fresh object first clears any earlier reaped flag and status, and polls a previous
  // child.
  child = ChildProcess();
  child.pid_ = pid;
  return true;
}

bool ChildProcess::IsRunning() {
  if (!valid() || reaped_) return false;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  // Reaped now, or reaped by someone else (ECHILD): either way it has ended.
  reaped_ = true;
  // With ECHILD the exit status is unknown and is recorded as 0.
  status_ = r == pid_ ? st : 0;
  return false;
}

bool ChildProcess::Terminate(std::string* error) {
  if (!valid()) {
    if (error) *error = "no process";
    return false;
  }
  if (!IsRunning()) return true;
  if (kill(pid_, SIGKILL) != 0) {
    if (error) *error = ErrnoText(errno);
    return false;
  }
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, 0);
  } while (r < 0 && errno == EINTR);
  reaped_ = true;
  status_ = r == pid_ ? st : 0;
  return true;
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  // Polls every 10 ms; a zero or negative timeout checks only once.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (IsRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool ProcessExists(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 only checks; EPERM means the process exists but belongs to another user.
  return kill(pid, 0) == 0 || errno == EPERM;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace orvane
