#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gateway_server.h"

namespace orvane::accountd {

// The database file used without --db, in the service's own folder under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), made 0700.
inline constexpr const char* kDefaultFolderName = "orvane_accountd";
inline constexpr const char* kDefaultDatabaseName = "orvane_accounts.db";
// The self-made certificate and its key, beside the database.
inline constexpr const char* kSelfMadeCertificateName = "orvane_accountd.pem";
inline constexpr const char* kSelfMadeKeyName = "orvane_accountd.key";

// One command of orvane_accountd with its arguments and options.
struct CommandLine {
  std::string command;                 // "help" for --help
  std::vector<std::string> arguments;  // after the command: EMAIL, NAME, DESKTOP
  std::string database;                // --db; empty: the default one
  std::optional<std::string> name;     // --name
  std::string description;             // --description
  bool passwordStdin = false;          // --password-stdin
  ServeOptions serve;                  // --listen, --port, --cert, --key
  std::vector<std::string> hosts;      // --host, repeatable
  std::string migrateFrom;             // migrate --from FILE
  std::string migrateTo;               // migrate --to URI
  bool merge = false;                  // migrate --merge
};

// Empty when the arguments (without the program name) form a command; else what is wrong.
std::string ParseCommandLine(const std::vector<std::string>& args, CommandLine& line);

void PrintUsage(std::ostream& out);

}  // namespace orvane::accountd
