#pragma once

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/loopback_socket.h"
#include "support/port_announcing_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::test {

// The IP camera double (orvane_ipcamdouble) on a free loopback port for one test: a moving JPEG
// scene at snapshot paths and an MJPEG stream, with an optional Basic or Digest login. Its
// behaviour can be switched while it runs.
class IpCameraDouble {
 public:
  // Extra arguments as the double takes them ("--auth", "digest", "--snapshot", "img/a.jpg" ...).
  explicit IpCameraDouble(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    process_ = std::make_unique<PortAnnouncingProcess>(
        std::string(ORVANE_BINARY_DIR) + "/bin/orvane_ipcamdouble", arguments);
  }

  int port() const { return process_->port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }

  // normal, slow, html, truncated, huge, headers or gone.
  bool SetMode(const std::string& mode) {
    httplib::Client client("127.0.0.1", port());
    const auto result = client.Get("/control?mode=" + mode);
    return result && result->status == 200;
  }
  // The snapshots the double has served so far, or -1 when it does not answer.
  int PicturesServed() {
    httplib::Client client("127.0.0.1", port());
    const auto result = client.Get("/control?served");
    if (!result || result->status != 200 || result->body.rfind("served ", 0) != 0) return -1;
    return std::atoi(result->body.c_str() + 7);
  }
  // Ends the double: the camera is gone for good.
  void Stop() { process_.reset(); }

 private:
  std::unique_ptr<PortAnnouncingProcess> process_;
};

// Debian's tinyproxy as an HTTP proxy on a free loopback port, optionally asking for a login.
class HttpProxy {
 public:
  explicit HttpProxy(const std::string& user = {}, const std::string& password = {}) {
    port_ = FreePort();
    const std::string config = (folder_ / "tinyproxy.conf").string();
    std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
                          << "Timeout 30\nLogLevel Critical\nMaxClients 20\n"
                          << (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n");
    std::vector<char*> argv{const_cast<char*>("tinyproxy"), const_cast<char*>("-d"),
                            const_cast<char*>("-c"), const_cast<char*>(config.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "tinyproxy", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ready_ = pid_ > 0 && WaitFor([this] { return CanConnect(port_); });
  }
  ~HttpProxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }

 private:
  TempDir folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  bool ready_ = false;
};

}  // namespace orvane::test
