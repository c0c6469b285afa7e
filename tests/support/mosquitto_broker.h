#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/loopback_socket.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane::test {

// Debian's Mosquitto as a real MQTT broker of a test's own on a free loopback port: no anonymous
// clients, a password file and an ACL. The service's user may use only the topics under its base
// topic and the discovery prefix; the hub's user may use every topic. With TLS the broker
// presents a certificate for 127.0.0.1 made by the test's own authority (caFile()). Nothing is
// kept on disc, so a restart forgets every retained message. Stopped at the end.
class MosquittoBroker {
 public:
  static constexpr const char* kServiceUser = "orvane";
  static constexpr const char* kServicePassword = "service secret";
  static constexpr const char* kHubUser = "hub";
  static constexpr const char* kHubPassword = "hub secret";

  // Why a test cannot have a broker here; empty when it can.
  static std::string skipReason() {
    return access("/usr/sbin/mosquitto", X_OK) == 0 &&
                   access("/usr/bin/mosquitto_passwd", X_OK) == 0
               ? std::string()
               : "Mosquitto is not installed; scripts/setup installs it";
  }

  explicit MosquittoBroker(bool tls = false, const std::string& baseTopic = "orvane")
      : port_(FreePort()), tls_(tls) {
    folder_.write("passwords", "");
    for (const auto& [user, password] :
         {std::pair{kServiceUser, kServicePassword}, std::pair{kHubUser, kHubPassword}}) {
      Run("/usr/bin/mosquitto_passwd", {"-b", path("passwords"), user, password});
    }
    folder_.write("acl", std::string("user ") + kServiceUser + "\ntopic readwrite " + baseTopic +
                             "/#\ntopic readwrite homeassistant/#\n\nuser " + kHubUser +
                             "\ntopic readwrite #\n");
    std::string conf =
        "per_listener_settings false\nallow_anonymous false\npersistence false\n"
        "password_file " +
        path("passwords") + "\nacl_file " + path("acl") + "\nlog_dest file " + path("broker.log") +
        "\nlog_type all\n" + "listener " + std::to_string(port_) + " 127.0.0.1\n";
    // Started by root, the broker would switch to a user of its own, who cannot read the test's
    // private folder.
    if (geteuid() == 0) conf += "user root\n";
    if (tls) {
      MakeCertificates();
      conf += "cafile " + path("ca.pem") + "\ncertfile " + path("server.pem") + "\nkeyfile " +
              path("server.key") + "\n";
    }
    folder_.write("mosquitto.conf", conf);
    Start();
  }
  ~MosquittoBroker() { Stop(); }
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Starts the broker (again) on its port; throws when it does not listen.
  void Start() {
    const int err = open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = StartProgram("/usr/sbin/mosquitto", {"-c", path("mosquitto.conf")}, {}, std::nullopt, -1,
                        err);
    if (err >= 0) close(err);
    if (pid_ <= 0 || !WaitFor([this] { return CanConnect(port_); }))
      throw std::runtime_error("mosquitto did not start:\n" + folder_.read("stderr") + log());
  }
  // Ends the broker at once, as a crash or a pulled cable would.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  uint16_t port() const { return port_; }
  std::string url() const {
    return std::string(tls_ ? "mqtts" : "mqtt") + "://127.0.0.1:" + std::to_string(port_);
  }
  std::string caFile() const { return path("ca.pem"); }
  std::string log() const { return folder_.read("broker.log"); }

 private:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  static void Run(const std::string& program, const std::vector<std::string>& arguments) {
    const ProgramResult result = RunProgram(program, arguments);
    if (result.exitCode != 0) throw std::runtime_error(program + " failed: " + result.err);
  }
  void MakeCertificates() {
    Run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=Test authority", "-keyout", path("ca.key"), "-out", path("ca.pem")});
    Run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                    path("server.key"), "-out", path("server.csr")});
    folder_.write("san.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    Run("openssl",
        {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
         "-CAcreateserial", "-days", "2", "-extfile", path("san.ext"), "-out", path("server.pem")});
  }

  TempDir folder_;
  uint16_t port_;
  bool tls_;
  pid_t pid_ = -1;
};

}  // namespace orvane::test
