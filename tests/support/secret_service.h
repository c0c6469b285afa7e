#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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
    bus_ = StartProgram(
        "dbus-daemon",
        {"--nofork", "--nopidfile", "--config-file=" + (folder_ / "bus.conf").string()}, {},
        std::nullopt);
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
    keyring_ =
        StartProgram("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"},
                     {"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + folder_.str(),
                      "XDG_DATA_HOME=" + (folder_ / "data").string(),
                      "XDG_RUNTIME_DIR=" + (folder_ / "run").string()},
                     password);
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

  TempDir folder_;
  std::string address_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  bool started_ = false;
};

}  // namespace orvane::test
