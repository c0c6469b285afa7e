#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/self_signed_certificate.h"
#include "support/port_announcing_process.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace orvane::test {

// The real orvane_accountd for one test: its database, self-made certificate and log in a folder of
// their own, its admin commands run as processes, and the service on a free loopback port.
class AccountService {
 public:
  AccountService() = default;
  // On a database that others share (a PostgreSQL connection URI), serving with the certificate
  // and key given, or with a pair made here when none is given.
  explicit AccountService(std::string database, std::string certFile = {}, std::string keyFile = {})
      : database_(std::move(database)),
        certFile_(certFile.empty() ? (folder_ / "orvane_accountd.pem").string() : certFile),
        keyFile_(keyFile.empty() ? (folder_ / "orvane_accountd.key").string() : keyFile) {
    bool made = false;
    std::string error;
    if (!EnsureSelfSignedCertificate(certFile_, keyFile_, {"localhost", "127.0.0.1"}, made,
                                     error)) {
      throw std::runtime_error("cannot make a certificate: " + error);
    }
  }

  static std::string Program() { return ORVANE_BINARY_DIR "/bin/orvane_accountd"; }

  // An admin command on this service's database.
  ProgramResult Admin(std::vector<std::string> arguments,
                      const std::optional<std::string>& input = std::nullopt) const {
    arguments.insert(arguments.end(), {"--db", database()});
    return RunProgram(Program(), arguments, {}, input);
  }
  // Adds an account whose password comes on standard input; false when the command failed.
  bool AddAccount(const std::string& email, const std::string& password) const {
    return Admin({"add-account", email, "--password-stdin"}, password + "\n").exitCode == 0;
  }
  bool AddDesktop(const std::string& email, const std::string& name) const {
    return Admin({"add-desktop", email, name}).exitCode == 0;
  }

  // Serves on a free port with a self-made certificate, with the serve options given; the log goes
  // to log().
  void Start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments{"serve", "--port", "0", "--db", database()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!database_.empty())
      arguments.insert(arguments.end(), {"--cert", certFile_, "--key", keyFile_});
    process_ = std::make_unique<PortAnnouncingProcess>(Program(), arguments,
                                                       (folder_ / "accountd.log").string());
  }
  // Ends the service as SIGTERM does; its exit status.
  int Stop() { return process_ ? process_->Stop() : -1; }

  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port()); }
  uint16_t port() const { return static_cast<uint16_t>(process_->port()); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  // What serve printed before its port: the certificate and its fingerprint.
  const std::string& announcement() const { return process_->output(); }
  std::string certificate() const {
    return certFile_.empty() ? (folder_ / "orvane_accountd.pem").string() : certFile_;
  }
  std::string key() const { return (folder_ / "orvane_accountd.key").string(); }
  std::string database() const {
    return database_.empty() ? (folder_ / "accounts.db").string() : database_;
  }
  std::string log() const { return folder_.read("accountd.log"); }
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_;
  std::string database_;  // empty: a SQLite file in folder_
  std::string certFile_, keyFile_;
  std::unique_ptr<PortAnnouncingProcess> process_;
};

}  // namespace orvane::test
