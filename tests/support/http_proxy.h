/*
 * Runs an HTTP proxy child process for one test. The constructor writes a config file into a
 * temporary folder, starts the program in the foreground with that file, and blocks until its
 * loopback port accepts connections, throwing otherwise. The destructor stops the proxy and reaps
 * it. Tests use port() to point a client at it and log() to check what it forwarded.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

extern char** environ;

namespace orvane::test {

// Debian's tinyproxy as a real HTTP proxy on a free loopback port for one test, optionally asking
// for Basic authentication. Its log shows every request it passed on (CONNECT host:port).
class HttpProxy {
 public:
  explicit HttpProxy(const std::string& user = {}, const std::string& password = {})
      : port_(FreePort()) {
    std::ofstream conf(folder_.str() + "/tinyproxy.conf");
    conf << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\n"
         << "LogFile \"" << folder_.str() << "/tinyproxy.log\"\nLogLevel Info\n"
         << "Allow 127.0.0.1\n";
    // With a user given, every request must carry these Basic credentials. An empty user leaves
    // the proxy open to any loopback client.
    if (!user.empty()) conf << "BasicAuth " << user << " " << password << "\n";
    conf.close();
    const std::string program = "/usr/bin/tinyproxy";
    const std::string config = folder_.str() + "/tinyproxy.conf";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-d"),
                    const_cast<char*>("-c"), const_cast<char*>(config.c_str()), nullptr};
    // A failed spawn leaves pid_ at -1, so the check below throws.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    if (pid_ <= 0 || !WaitFor([this] { return CanConnect(port_); }))
      throw std::runtime_error("tinyproxy did not start");
  }
  ~HttpProxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // waitpid returns only once the proxy has exited. The destructor body runs before folder_ is
      // destroyed, so the folder goes only after the process is gone.
      waitpid(pid_, nullptr, 0);
    }
  }
  HttpProxy(const HttpProxy&) = delete;
  HttpProxy& operator=(const HttpProxy&) = delete;

  uint16_t port() const { return port_; }
  std::string log() const { return folder_.read("tinyproxy.log"); }

 private:
  TempDir folder_;
  uint16_t port_;
  pid_t pid_ = -1;
};

}  // namespace orvane::test
