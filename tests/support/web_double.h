#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

extern char** environ;

namespace orvane::test {

// The online-service double (orvane_webdouble) run on a free loopback port for one test, with its
// certificate from a test authority that scripts/make-test-ca creates.
class WebDouble {
 public:
  // The authority the tests trust; made once per test program.
  static const TempDir& TrustedCa() {
    static TempDir folder;
    static bool made = MakeCa(folder);
    (void)made;
    return folder;
  }
  // Creates ca.pem, server.pem and server.key in the folder.
  static bool MakeCa(const TempDir& folder) {
    std::string command =
        std::string(ORVANE_SOURCE_DIR) + "/scripts/make-test-ca '" + folder.str() + "'";
    return std::system(command.c_str()) == 0;
  }
  // Makes the web client of this process trust the test authority.
  static void TrustTestCa() { setenv("ORVANE_CA_FILE", (TrustedCa() / "ca.pem").c_str(), 1); }

  // Starts the double with the given accounts file content and certificate folder.
  explicit WebDouble(const std::string& accountsJson, const TempDir* certs = nullptr) {
    const TempDir& ca = certs ? *certs : TrustedCa();
    files_.write("accounts.json", accountsJson);
    std::string program = std::string(ORVANE_BINARY_DIR) + "/bin/orvane_webdouble";
    std::string cert = (ca / "server.pem").string(), key = (ca / "server.key").string();
    std::string accounts = (files_ / "accounts.json").string();
    const char* argv[] = {program.c_str(),  "--port", "0",         "--cert",
                          cert.c_str(),     "--key",  key.c_str(), "--accounts",
                          accounts.c_str(), nullptr};
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error("cannot start " + program);
    }
    stdout_ = out[0];
    std::string first = ReadLine();
    if (first.rfind("port ", 0) != 0) throw std::runtime_error("double did not start: " + first);
    port_ = std::atoi(first.c_str() + 5);
    if (ReadLine() != "ready") throw std::runtime_error("double not ready");
  }
  ~WebDouble() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  WebDouble(const WebDouble&) = delete;
  WebDouble& operator=(const WebDouble&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string accounts() const { return files_.read("accounts.json"); }

 private:
  // One line of the double's stdout, waiting at most 30 s.
  std::string ReadLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

  TempDir files_;
  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
};

}  // namespace orvane::test
