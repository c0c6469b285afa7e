#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::test {

// A freedesktop Secret Service for one test: GNOME's keyring daemon with an unlocked login keyring
// in a folder of its own, on a D-Bus session bus of its own on which nothing is started on demand
// (a name is there only while the test put it there). Both end with the object. The keyring client
// library keeps one connection per process and ends the process (GLib raises SIGTERM) when its
// session bus goes away: a test runs its part with this bus in a process of its own and ends that
// process before any event loop runs again.
class PrivateSecretService {
 public:
  PrivateSecretService() {
    const std::string socket = (folder_ / "bus").string();
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << socket
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
           "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
           "own=\"*\"/></policy></busconfig>\n";
    address_ = "unix:path=" + socket;
    bus_ = Spawn({"dbus-daemon", "--nofork", "--nopidfile",
                  "--config-file=" + (folder_ / "bus.conf").string()},
                 {}, nullptr);
    started_ = bus_ > 0 && WaitFor([&] { return std::filesystem::exists(socket); });
  }
  ~PrivateSecretService() {
    for (pid_t pid : {keyring_, bus_}) {
      if (pid <= 0) continue;
      kill(pid, SIGCONT);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  bool started() const { return started_; }
  // The value for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Starts the keyring daemon and waits until it answers on the bus; false when it does not.
  bool StartKeyring() {
    const std::string password = "keyring of the test";
    std::filesystem::create_directories(folder_ / "data");
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    keyring_ = Spawn({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
                     {"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + folder_.str(),
                      "XDG_DATA_HOME=" + (folder_ / "data").string(),
                      "XDG_RUNTIME_DIR=" + (folder_ / "run").string()},
                     &password);
    return keyring_ > 0 && WaitFor([&] { return NameOwned("org.freedesktop.secrets"); });
  }
  // Stops and resumes the keyring daemon as SIGSTOP and SIGCONT do: stopped, it answers nothing.
  void PauseKeyring(bool paused) {
    if (keyring_ > 0) kill(keyring_, paused ? SIGSTOP : SIGCONT);
  }

 private:
  bool NameOwned(const std::string& name) const {
    const ProgramResult reply =
        RunProgram("dbus-send", {"--bus=" + address_, "--print-reply",
                                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    return reply.exitCode == 0 && reply.out.find("boolean true") != std::string::npos;
  }

  // Starts `argv` (found on PATH) with this process's environment and the "NAME=value" entries of
  // `environment` in place of its own; its standard input is `input`, else /dev/null; its output
  // goes to /dev/null. The process id, or -1.
  static pid_t Spawn(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment, const std::string* input) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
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
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
      close(in[0]);
      // A password fits the pipe: writing it before the reader runs cannot block.
      if (pid > 0 && write(in[1], input->data(), input->size()) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
      close(in[1]);
    }
    return pid;
  }

  TempDir folder_;
  std::string address_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  bool started_ = false;
};

}  // namespace orvane::test
