#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait_for.h"

extern char** environ;

namespace orvane::test {

struct OrvanectlResult {
  int exitCode = -1;  // -1 when it did not end by itself within the deadline
  std::string out;
  std::string err;
};

inline const std::string kOrvanectlProgram = ORVANE_BINARY_DIR "/bin/orvanectl";

// Runs `command` (a program, found on PATH unless it names a path, and its arguments; no shell in
// between) with this process's environment, in which the "NAME=value" entries of `environment`
// replace or add variables. Collects its standard output and error until it ends; past the
// deadline it is killed.
inline OrvanectlResult RunCommand(const std::vector<std::string>& command,
                                  const std::vector<std::string>& environment = {},
                                  std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& own : environment) replaced = replaced || nameOf(own) == nameOf(*entry);
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& own : environment) envp.push_back(const_cast<char*>(own.c_str()));
  envp.push_back(nullptr);

  OrvanectlResult result;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);

  // Both outputs until the program closes them or the deadline passes.
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  while (spawned == 0 && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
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
  if (spawned != 0) return result;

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

// Runs build/bin/orvanectl with `arguments` as RunCommand does.
inline OrvanectlResult RunOrvanectl(std::vector<std::string> arguments,
                                    const std::vector<std::string>& environment = {},
                                    std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  arguments.insert(arguments.begin(), kOrvanectlProgram);
  return RunCommand(arguments, environment, deadline);
}

// The same against the service on `port`, named with --port ahead of `arguments`.
inline OrvanectlResult RunOrvanectlOn(uint16_t port, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
  return RunOrvanectl(arguments);
}

// The same as the user nobody (group nogroup, no other groups), through setpriv; needs root. The
// program runs from a copy in a folder that user can reach, since the build folder may not be.
inline OrvanectlResult RunOrvanectlOnAsNobody(uint16_t port, std::vector<std::string> arguments) {
  TempDir folder;
  const auto program = folder / "orvanectl";
  std::error_code error;
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755), error);
  std::filesystem::copy_file(kOrvanectlProgram, program, error);
  arguments.insert(arguments.begin(),
                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    program.string(), "--port", std::to_string(port)});
  return RunCommand(arguments);
}

}  // namespace orvane::test
