/*
 * Parses the service's arguments into CommandLine in two stages. The loop walks the arguments
 * once, storing each option's value or flag in line, recording every option given and collecting
 * the positional words. Only then are the command name, its argument count and its options checked
 * against the forms table (--db goes with any command), followed by the rules that join options.
 * The result is empty on success, else the first problem as a message; --help or -h returns at
 * once with the command "help".
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>

namespace orvane::accountd {

namespace {

struct CommandForm {
  const char* name;
  size_t arguments;
  // The options one command accepts, flags included.
  std::vector<std::string> options;  // besides --db
};

const std::vector<CommandForm>& Forms() {
  // A function-local static, built on the first call and shared by later ones.
  static const std::vector<CommandForm> forms = {
      {"add-account", 1, {"--name", "--password-stdin"}},
      {"passwd", 1, {"--password-stdin"}},
      {"remove-account", 1, {}},
      {"add-desktop", 2, {"--description"}},
      {"remove-desktop", 2, {}},
      {"release-desktop", 2, {}},
      {"list", 0, {}},
      {"serve", 0, {"--listen", "--port", "--cert", "--key", "--host", "--trust-proxy"}},
      {"migrate", 0, {"--from", "--to", "--merge"}},
  };
  return forms;
}

// Options that consume the next argument as their value; any other argument starting with "--"
// except the two flags is unknown.
const std::vector<std::string> kValueOptions = {"--db",   "--name", "--description", "--listen",
                                                "--port", "--cert", "--key",         "--host",
                                                "--from", "--to",   "--trust-proxy"};

bool ParsePort(const std::string& text, int& port) {
  // The whole text must be a number: "80x" and "+80" fail, and "-1" parses but fails the range.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, CommandLine& line) {
  std::vector<std::string> given;  // options, in order
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Stops parsing at once, unless an earlier argument already returned an error.
    if (arg == "--help" || arg == "-h") {
      line.command = "help";
      return {};
    }
    if (arg == "--password-stdin" || arg == "--merge") {
      (arg == "--merge" ? line.merge : line.passwordStdin) = true;
      given.push_back(arg);
      continue;
    }
    bool takesValue =
        std::find(kValueOptions.begin(), kValueOptions.end(), arg) != kValueOptions.end();
    if (!takesValue) {
      // Only a leading "--" marks an option, so "-v" becomes a positional word.
      if (arg.starts_with("--")) return "unknown option " + arg;
      positional.push_back(arg);
      continue;
    }
    // A value option as the last argument is an error. The value is taken as it stands, so "--name
    // --port" names the account "--port".
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    given.push_back(arg);
    // A repeated option keeps its last value; --host alone collects every one.
    if (arg == "--db") {
      line.database = value;
    } else if (arg == "--name") {
      line.name = value;
    } else if (arg == "--description") {
      line.description = value;
    } else if (arg == "--listen") {
      line.serve.listen = value;
    } else if (arg == "--port") {
      if (!ParsePort(value, line.serve.port)) return "--port needs a number from 0 to 65535";
    } else if (arg == "--cert") {
      line.serve.certFile = value;
    } else if (arg == "--key") {
      line.serve.keyFile = value;
    } else if (arg == "--host") {
      line.hosts.push_back(value);
    } else if (arg == "--from") {
      line.migrateFrom = value;
    } else if (arg == "--to") {
      line.migrateTo = value;
    } else if (arg == "--trust-proxy") {
      line.serve.trustedProxy = value;
    }
  }
  // The first positional word is the command, so options may come before it: "--db FILE list".
  if (positional.empty()) return "no command given";
  line.command = positional.front();
  line.arguments.assign(positional.begin() + 1, positional.end());
  auto form = std::find_if(Forms().begin(), Forms().end(),
                           [&](const CommandForm& f) { return line.command == f.name; });
  if (form == Forms().end()) return "unknown command " + line.command;
  if (line.arguments.size() != form->arguments) {
    return line.command + " takes " + std::to_string(form->arguments) + " argument" +
           (form->arguments == 1 ? "" : "s") + ", not " + std::to_string(line.arguments.size());
  }
  // Options are checked only here, as they may precede the command that decides which are allowed.
  for (const std::string& option : given) {
    if (option != "--db" &&
        std::find(form->options.begin(), form->options.end(), option) == form->options.end()) {
      return option + " is not an option of " + line.command;
    }
  }
  if (line.command == "migrate") {
    // The one command --db does not go with; its two databases come from --from and --to.
    if (!line.database.empty()) return "migrate takes --from FILE and --to URI, not --db";
    if (line.migrateFrom.empty() || line.migrateTo.empty()) {
      return "migrate needs --from FILE and --to URI";
    }
    // Only the prefix is checked; the rest of the URI is left to the connection.
    if (!line.migrateTo.starts_with("postgresql://") &&
        !line.migrateTo.starts_with("postgres://")) {
      return "--to needs a PostgreSQL connection URI (postgresql://USER@HOST/DATABASE)";
    }
  }
  // --cert and --key get this far only with serve, as the option check above refuses them
  // elsewhere.
  if (line.serve.certFile.empty() != line.serve.keyFile.empty()) {
    return "--cert and --key go together";
  }
  // --host names the hosts for the certificate the service makes itself, so it is refused with
  // --cert.
  if (!line.serve.certFile.empty() && !line.hosts.empty()) {
    return "--host names the hosts of a self-made certificate; it does not go with --cert";
  }
  return {};
}

void PrintUsage(std::ostream& out) {
  // The usage text written for help; its commands and options follow the forms table above.
  out << R"(Usage: orvane_accountd COMMAND [--db FILE|URI] ...
The self-hosted account service of Orvane: the accounts and desktops that the control panel signs in
to, kept in one SQLite file (default: orvane_accounts.db in ~/.local/share/orvane_accountd/, or
$XDG_DATA_HOME/orvane_accountd/, a folder for this user only), or in a PostgreSQL database that
several service processes share: --db postgresql://USER@HOST/DATABASE (any libpq connection URI;
its password comes from ~/.pgpass, PGPASSFILE or passfile=, never from the URI).

Accounts and desktops:
  add-account EMAIL [--name NAME] [--password-stdin]
                              add an account; its password is asked on the terminal, or read
                              as one line from standard input with --password-stdin
  passwd EMAIL [--password-stdin]
                              change the password of an account
  remove-account EMAIL        remove an account with its desktops
  add-desktop EMAIL NAME [--description TEXT]
                              add a desktop, to which one computer can be bound
  remove-desktop EMAIL DESKTOP
                              remove a desktop (DESKTOP: its name or id)
  release-desktop EMAIL DESKTOP
                              free a desktop from its computer, so that another one can bind it
  list                        the accounts with their desktops and bound computers

Service:
  serve [--listen ADDRESS] [--port N] [--cert FILE --key FILE] [--host NAME]...
                              answer the panel over HTTPS on ADDRESS (default 127.0.0.1; 0.0.0.0
                              for every network) and port N (default 8443) until stopped. Without
                              --cert and --key it makes a certificate of its own beside the
                              database on first start, for localhost, 127.0.0.1, ::1, this
                              computer's name and each --host, and prints its fingerprint. The
                              log goes to standard error; it never holds a password.
      --trust-proxy ADDRESS   a reverse proxy at ADDRESS answers for the service: requests from
                              it are counted against the address in its X-Forwarded-For header
                              (its last entry), so that wrong passwords slow the right computer
                              down. Without it the header is ignored.

Databases:
  migrate --from FILE --to URI [--merge]
                              copy the accounts, desktops and bindings of a SQLite file into a
                              PostgreSQL database, all or nothing, and check the counts; a
                              database that holds accounts already is refused unless --merge
)";
}

}  // namespace orvane::accountd
