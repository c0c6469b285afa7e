#pragma once

#include <unistd.h>

#include <pwd.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace orvane::test {

// A PostgreSQL server of a test's own: a fresh cluster in a temporary folder, reached only through
// a Unix socket in that folder (no network port), with the superuser "orvane" trusted without a
// password. Run as root, the server runs as the unprivileged user "postgres" (PostgreSQL refuses
// root). Stopped and removed at the end. Tests skip with skipReason() where PostgreSQL is not
// installed; scripts/setup installs it.
class PostgresServer {
 public:
  // kFast skips writing to disk before a commit returns, as nothing of a test must survive a
  // crash; kDurable commits as an installed server does, for figures that should hold there.
  enum class Durability { kFast, kDurable };

  // The folder of the newest installed server programs; empty when there are none.
  static std::string BinFolder() {
    std::error_code ec;
    std::string best;
    int bestVersion = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string name = entry.path().filename().string();
      int version = std::atoi(name.c_str());
      if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "initdb")) {
        bestVersion = version;
        best = (entry.path() / "bin").string();
      }
    }
    return best;
  }

  // Why a test cannot have a server here; empty when it can.
  static std::string skipReason() {
    if (BinFolder().empty()) {
      return "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); scripts/setup "
             "installs it";
    }
    if (geteuid() == 0 && getpwnam("postgres") == nullptr) {
      return "running as root without the user postgres to run PostgreSQL as";
    }
    return {};
  }

  // Makes the cluster and starts the server; throws when that fails.
  explicit PostgresServer(Durability durability = Durability::kFast) {
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (!user || chown(folder_.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
        throw std::runtime_error("cannot hand the cluster's folder to the user postgres");
      }
    }
    Run("initdb", {"-D", dataFolder(), "-U", "orvane", "--auth=trust", "--no-sync",
                   "--encoding=UTF8", "--locale=C"});
    std::string settings = "listen_addresses = ''\nunix_socket_directories = '" + folder_.str() +
                           "'\nmax_connections = 60\n";
    if (durability == Durability::kFast) {
      settings +=
          "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nshared_buffers = 16MB\n";
    }
    folder_.write("data/conf.d.conf", settings);
    folder_.write("data/postgresql.auto.conf", "include 'conf.d.conf'\n");
    Start();
  }
  ~PostgresServer() {
    if (running_) RunProgram(Command("pg_ctl")[0], Tail(Command("pg_ctl"), StopArguments()));
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  void Start() {
    Run("pg_ctl", {"start", "-w", "-t", "60", "-D", dataFolder(), "-l", logFile()});
    running_ = true;
  }
  // Stops at once, as a crash or a pulled cable would: connections break without goodbye.
  void Stop() {
    Run("pg_ctl", StopArguments());
    running_ = false;
  }

  // A connection URI for the database, for the superuser, through the socket.
  std::string Uri(const std::string& database = "postgres") const {
    return "postgresql://orvane@/" + database + "?host=" + folder_.str();
  }
  // Runs SQL on a database through psql; throws when it fails. Returns psql's unaligned output.
  std::string Sql(const std::string& sql, const std::string& database = "postgres") const {
    ProgramResult result = RunProgram(
        BinFolder() + "/psql",
        {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", Uri(database), "-c", sql});
    if (result.exitCode != 0) throw std::runtime_error("psql failed: " + result.err);
    return result.out;
  }
  // A new empty database; returns its URI.
  std::string CreateDatabase(const std::string& name) const {
    Sql("CREATE DATABASE " + name);
    return Uri(name);
  }
  std::string log() const { return folder_.read("server.log"); }

 private:
  std::string dataFolder() const { return (folder_ / "data").string(); }
  std::string logFile() const { return (folder_ / "server.log").string(); }
  std::vector<std::string> StopArguments() const {
    return {"stop", "-w", "-t", "60", "-m", "immediate", "-D", dataFolder()};
  }

  // The program with what runs it as the user postgres when this process is root.
  static std::vector<std::string> Command(const std::string& program) {
    std::vector<std::string> command;
    if (geteuid() == 0) {
      command = {"setpriv", "--reuid=postgres", "--regid=postgres", "--clear-groups", "--"};
    }
    command.push_back(BinFolder() + "/" + program);
    return command;
  }
  static std::vector<std::string> Tail(std::vector<std::string> command,
                                       const std::vector<std::string>& arguments) {
    command.erase(command.begin());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }
  void Run(const std::string& program, const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = Command(program);
    ProgramResult result = RunProgram(command[0], Tail(command, arguments));
    if (result.exitCode != 0) {
      throw std::runtime_error(program + " failed: " + result.err + result.out + "\n" + log());
    }
  }

  TempDir folder_;
  bool running_ = false;
};

}  // namespace orvane::test
