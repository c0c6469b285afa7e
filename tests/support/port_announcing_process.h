#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wait_for.h"

extern char** environ;

namespace orvane::test {

// A server program run for one test on a loopback port it chooses: once it accepts connections it
// writes "port N" and then "ready" as lines on its standard output (the lines before them are
// kept). Its standard error goes to `errorFile` when one is named. Stop (or the end of the object)
// ends it with SIGTERM. Throws when it does not announce itself within 30 s. With `input`, its
// standard input is a pipe that WriteLine feeds (and that closes with the object).
class PortAnnouncingProcess {
 public:
  PortAnnouncingProcess(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& errorFile = {}, bool input = false) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    int in[2] = {-1, -1};
    if (input) {
      if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    }
    if (!errorFile.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (input) {
      close(in[0]);
      stdin_ = in[1];
    }
    if (rc != 0) {
      close(out[0]);
      if (stdin_ >= 0) close(stdin_);
      stdin_ = -1;
      pid_ = -1;
      throw std::runtime_error("cannot start " + program);
    }
    stdout_ = out[0];
    std::string line;
    while ((line = ReadLine()).rfind("port ", 0) != 0) {
      // The announcing programs write no empty lines: this is the end of the output or the time.
      if (line.empty()) Fail(program + " did not start");
      output_ += line + "\n";
    }
    port_ = std::atoi(line.c_str() + 5);
    if (ReadLine() != "ready") Fail(program + " is not ready");
  }
  ~PortAnnouncingProcess() {
    Stop();
    if (stdout_ >= 0) close(stdout_);
    if (stdin_ >= 0) close(stdin_);
  }
  PortAnnouncingProcess(const PortAnnouncingProcess&) = delete;
  PortAnnouncingProcess& operator=(const PortAnnouncingProcess&) = delete;

  // Ends the program with SIGTERM; its exit status (-1 when a signal ended it, or it had ended).
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes a line to the program's standard input; false without an input pipe.
  bool WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    return stdin_ >= 0 &&
           write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  int port() const { return port_; }
  // -1 once it has been stopped.
  pid_t pid() const { return pid_; }
  // What the program wrote before its port.
  const std::string& output() const { return output_; }

 private:
  // The destructor does not run when the constructor throws: end the program first.
  [[noreturn]] void Fail(const std::string& why) {
    Stop();
    close(stdout_);
    stdout_ = -1;
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    throw std::runtime_error(why);
  }

  // One line of the program's output, waiting at most kDeadline; empty at its end.
  std::string ReadLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      if (read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  std::string output_;
};

}  // namespace orvane::test
