// orvane_accountd: the self-hosted account service of Orvane and its admin commands.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "admin_commands.h"
#include "command_line.h"
#include "migrate_command.h"
#include "password_prompt.h"
#include "platform/user_folders.h"
#include "serve_command.h"
#include "storage_choice.h"

using namespace orvane;
using namespace orvane::accountd;

int main(int argc, char** argv) {
  CommandLine line;
  std::string error = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line);
  if (!error.empty()) {
    std::cerr << "orvane_accountd: " << error << "\n\n";
    PrintUsage(std::cerr);
    return 2;
  }
  if (line.command == "help") {
    PrintUsage(std::cout);
    return 0;
  }
  // The database holds password hashes and the key is secret: what this program makes is its
  // owner's only (the certificate is opened up explicitly).
  umask(077);
  if (line.command == "migrate") return RunMigrate(line, std::cout, std::cerr);
  std::string database = line.database;
  // The self-made certificate lies beside a database file; a database server's users keep it in
  // the service's own folder.
  std::string certificateFolder;
  if (database.empty() || IsDatabaseUri(database)) {
    // A folder of its own, not the shared data folder, where others could swap the files.
    const std::string folder = UserSubFolder(UserDataHome(), kDefaultFolderName, error);
    if (folder.empty()) {
      std::cerr << "orvane_accountd: " << error << " (give the database with --db)\n";
      return 1;
    }
    if (database.empty()) database = folder + kDefaultDatabaseName;
    certificateFolder = folder;
  } else {
    certificateFolder = std::filesystem::absolute(database).parent_path().string();
  }
  auto storage = OpenAccountStorage(database, error);
  if (!storage) {
    std::cerr << "orvane_accountd: " << error << '\n';
    return 1;
  }
  PasswordHasher hasher;
  if (line.command == "serve") {
    return RunServe(line, database, certificateFolder, *storage, hasher, std::cout, std::cerr);
  }
  AdminContext context{*storage, hasher, std::cout, std::cerr,
                       [&](const std::string& email, std::string& password, std::string& why) {
                         return ReadNewPassword(line.passwordStdin, email, password, why);
                       }};
  return RunAdminCommand(line, context);
}
