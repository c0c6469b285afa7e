#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/port_announcing_process.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace orvane::test {

// The real orvane_accountd for one test: its database, self-made certificate and log in a folder of
// their own, its admin commands run as processes, and the service on a free loopback port.
class AccountService {
 public:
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

  // Serves on a free port with a self-made certificate; the log goes to log().
  void Start() {
    process_ = std::make_unique<PortAnnouncingProcess>(
        Program(), std::vector<std::string>{"serve", "--port", "0", "--db", database()},
        (folder_ / "accountd.log").string());
  }
  // Ends the service as SIGTERM does; its exit status.
  int Stop() { return process_ ? process_->Stop() : -1; }

  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port()); }
  uint16_t port() const { return static_cast<uint16_t>(process_->port()); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  // What serve printed before its port: the certificate and its fingerprint.
  const std::string& announcement() const { return process_->output(); }
  std::string certificate() const { return (folder_ / "orvane_accountd.pem").string(); }
  std::string database() const { return (folder_ / "accounts.db").string(); }
  std::string log() const { return folder_.read("accountd.log"); }
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_;
  std::unique_ptr<PortAnnouncingProcess> process_;
};

}  // namespace orvane::test
