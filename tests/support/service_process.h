#pragma once

#include <signal.h>
#include <spawn.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile_file.h"
#include "support/loopback_socket.h"
#include "support/program_runner.h"
#include "support/wait_for.h"

extern char** environ;

namespace orvane::test {

// The real orvane_server, started with this process's environment (the caller isolates it and sets
// ORVANE_SERVICE_PORT) and killed at the end if it is still running.
class ServiceProcess {
 public:
  explicit ServiceProcess(uint16_t port) : port_(port) { Start(); }
  ~ServiceProcess() { Kill(); }

  void Start() {
    KeepViewerOnLoopback();
    setenv("ORVANE_SERVICE_PORT", std::to_string(port_).c_str(), 1);
    const std::string path = ORVANE_BINARY_DIR "/bin/orvane_server";
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    listening_ = pid_ > 0 && WaitFor([this] { return CanConnect(port_); });
  }

  // True once the process has ended by itself within the deadline.
  bool WaitExit(std::chrono::milliseconds deadline) {
    return WaitFor(
        [this] {
          if (pid_ <= 0) return true;
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
          }
          return pid_ <= 0;
        },
        deadline);
  }

  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  bool listening() const { return listening_; }
  int exitCode() const { return exitCode_; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // User and system time the process has used so far, in seconds.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // A viewer password that a test sets opens the service's viewer endpoint: unless the test chose
  // otherwise, on 127.0.0.1 and a free port only, so tests never listen on the network and never
  // share a port.
  static void KeepViewerOnLoopback() {
    const char* appdata = std::getenv("ORVANE_COMMON_APPDATA");
    if (appdata == nullptr) return;
    const std::filesystem::path folder = std::filesystem::path(appdata) / "Orvane" / "Orvane";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string settings = (folder / "orvane_server.ini").string();
    if (!ProfileRead(settings, "Viewer", "Listen")) {
      ProfileWrite(settings, "Viewer", "Listen", "127.0.0.1");
      ProfileWrite(settings, "Viewer", "Port", std::to_string(FreePort()));
    }
  }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
  bool listening_ = false;
  int exitCode_ = -1;
};

// The service as the system runs it: `command` (the program and its arguments, e.g. setpriv and
// orvane_server --system) started with ORVANE_SERVICE_PORT=port and started again each time it
// ends, as a unit with Restart=always is, until the object goes. Stopping it (SIGTERM, then
// waiting) joins the supervising thread.
class SupervisedService {
 public:
  SupervisedService(uint16_t port, std::vector<std::string> command)
      : command_(std::move(command)), port_(port) {
    ServiceProcess::KeepViewerOnLoopback();
    thread_ = std::thread([this] { Run(); });
  }
  ~SupervisedService() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (pid_ > 0) kill(pid_, SIGTERM);
    }
    thread_.join();
  }
  SupervisedService(const SupervisedService&) = delete;
  SupervisedService& operator=(const SupervisedService&) = delete;

  // How many runs have started, and the exit statuses of those that ended (-1: killed).
  int runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  std::vector<int> exits() const {
    std::lock_guard lock(mutex_);
    return exits_;
  }
  pid_t pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
  }

 private:
  void Run() {
    const std::vector<std::string> environment{"ORVANE_SERVICE_PORT=" + std::to_string(port_)};
    while (true) {
      pid_t pid = -1;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        pid = StartProgram(command_.front(), {command_.begin() + 1, command_.end()}, environment,
                           std::nullopt, -1, -1);
        pid_ = pid;
        if (pid <= 0) return;
        ++runs_;
      }
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      std::lock_guard lock(mutex_);
      pid_ = -1;
      exits_.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
  }

  std::vector<std::string> command_;
  uint16_t port_;
  mutable std::mutex mutex_;  // guards what follows
  bool stopping_ = false;
  pid_t pid_ = -1;
  int runs_ = 0;
  std::vector<int> exits_;
  std::thread thread_;
};

}  // namespace orvane::test
