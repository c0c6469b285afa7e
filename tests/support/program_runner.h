#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/wait_for.h"

extern char** environ;

namespace orvane::test {

// This process's environment in which the "NAME=value" entries of `environment` replace or add
// variables, as posix_spawn takes it (the strings stay those of environ and `environment`).
inline std::vector<char*> EnvironmentWith(const std::vector<std::string>& environment) {
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& own : environment) replaced = replaced || nameOf(own) == nameOf(*entry);
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& own : environment) envp.push_back(const_cast<char*>(own.c_str()));
  envp.push_back(nullptr);
  return envp;
}

// Starts `program` (found on PATH unless it names a path) with `arguments` (no shell in between)
// and the environment EnvironmentWith(`environment`) gives. Its standard input is `input`
// (written whole, then closed), or /dev/null without one; its standard output and error go to the
// descriptors `out` and `err`, or to /dev/null where they are -1. The process id, or -1.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::optional<std::string>& input, int out = -1, int err = -1) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp = EnvironmentWith(environment);
  int in[2] = {-1, -1};
  if (input && pipe2(in, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  const int targets[2] = {STDOUT_FILENO, STDERR_FILENO};
  const int sources[2] = {out, err};
  for (int i = 0; i < 2; ++i) {
    if (sources[i] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
    } else {
      posix_spawn_file_actions_addopen(&actions, targets[i], "/dev/null", O_WRONLY, 0);
    }
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (input) {
    // Inputs of tests are small: they fit the pipe, so writing them first cannot block.
    close(in[0]);
    if (pid > 0) {
      // A program that ends before reading it all says why in its output.
      [[maybe_unused]] const ssize_t written = write(in[1], input->data(), input->size());
    }
    close(in[1]);
  }
  return pid;
}

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not end by itself within the deadline
  std::string out;
  std::string err;
};

// Runs `program` as StartProgram does, collecting its standard output and error until it ends;
// past the deadline it is killed.
inline ProgramResult RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment = {},
                                const std::optional<std::string>& input = std::nullopt,
                                std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  ProgramResult result;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
    return result;
  }
  const pid_t pid = StartProgram(program, arguments, environment, input, out[1], err[1]);
  const bool spawned = pid > 0;
  close(out[1]);
  close(err[1]);

  // Both outputs until the program closes them or the deadline passes.
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  while (spawned && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int ready = poll(streams, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (!(got < 0 && errno == EINTR)) {
        streams[i].fd = -1;  // ended
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (!spawned) return result;

  int status = 0;
  const bool ended = WaitFor(
      [&] { return waitpid(pid, &status, WNOHANG) == pid; },
      std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace orvane::test
