/*
 * Carries out the admin commands on AccountStorage. RunAdminCommand builds an Admin over the
 * parsed line; Run dispatches on the command name, loading the named account into account_ first
 * for every command but add-account and list, and finding the desktop among that account's
 * desktops for remove-desktop and release-desktop. Each command prints one result line on out and
 * returns 0, or writes a reason on err through Fail and returns 1. Names, descriptions and
 * passwords are measured in UTF-8 characters by the shared helpers.
 */
#include "admin_commands.h"

#include <chrono>

#include "base/product.h"
#include "base/settings.h"
#include "platform/no_case.h"
#include "random_ids.h"

namespace orvane::accountd {

namespace {

constexpr size_t kMaxNameCharacters = 256;

// Characters of UTF-8 text: bytes that do not continue a sequence.
size_t Characters(std::string_view text) {
  size_t count = 0;
  // Counts every byte whose top two bits are not 10, that is ASCII and lead bytes: "é" in two
  // bytes counts as 1. Malformed sequences are not detected.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

bool HasControl(std::string_view text) {
  for (unsigned char c : text) {
    // Tab and newline fall below 0x20 and count; bytes from 0x80 up pass, so UTF-8 letters are
    // allowed.
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A name or description as stored: not empty when required, no control characters, not too long.
std::string CheckText(std::string_view what, std::string_view text, bool required) {
  // Text of spaces only, or none, counts as empty; a text that is not required may be empty.
  if (required && text.find_first_not_of(' ') == std::string_view::npos) {
    return std::string(what) + " is empty";
  }
  if (HasControl(text)) return std::string(what) + " holds control characters";
  if (Characters(text) > kMaxNameCharacters) {
    return std::string(what) + " is longer than " + std::to_string(kMaxNameCharacters) +
           " characters";
  }
  return {};
}

class Admin {
 public:
  Admin(const CommandLine& line, AdminContext& c) : line_(line), c_(c) {}

  // Relies on the caller passing only the admin commands with argument counts as the forms in
  // command_line.cpp require: arguments[0] for every command after list, arguments[1] for the
  // desktop ones. Whatever reaches the end is treated as release-desktop.
  int Run() {
    const std::string& command = line_.command;
    if (command == "add-account") return AddAccount();
    if (command == "list") return List();
    if (!FindAccount(line_.arguments[0])) return 1;
    if (command == "passwd") return ChangePassword();
    if (command == "remove-account") return RemoveAccount();
    if (command == "add-desktop") return AddDesktop();
    DesktopRecord desktop;
    if (!FindDesktop(line_.arguments[1], desktop)) return 1;
    if (command == "remove-desktop") return RemoveDesktop(desktop);
    return ReleaseDesktop(desktop);
  }

 private:
  int Fail(const std::string& why) {
    c_.err << "orvane_accountd: " << why << '\n';
    return 1;
  }
  // Reports a storage failure, as opposed to a refusal, with the storage's error text.
  int Failed(const StoreStatus& status) { return Fail("the database failed: " + status.error); }

  bool FindAccount(const std::string& email) {
    // Fills account_, which the later commands read; the storage matches the e-mail without regard
    // to case, or the id.
    StoreStatus found = c_.storage.FindAccount(email, account_);
    if (found.ok()) return true;
    if (found.result == StoreResult::kNotFound) {
      Fail("there is no account " + email);
    } else {
      Failed(found);
    }
    return false;
  }

  // By name (without regard to case) or id.
  bool FindDesktop(const std::string& nameOrId, DesktopRecord& desktop) {
    std::vector<DesktopRecord> desktops;
    StoreStatus listed = c_.storage.ListDesktops(account_.userUniqueId, desktops);
    if (!listed.ok()) {
      Failed(listed);
      return false;
    }
    for (const DesktopRecord& d : desktops) {
      // The first desktop in added order whose name matches without regard to case, or whose id
      // matches exactly, wins.
      if (EqualNoCase(d.serverName, nameOrId) || d.serverId == nameOrId) {
        desktop = d;
        return true;
      }
    }
    Fail(account_.email + " has no desktop " + nameOrId);
    return false;
  }

  // Reads, checks and hashes a new password.
  bool NewPasswordHash(const std::string& email, std::string& hash) {
    std::string password, error;
    if (!c_.readPassword(email, password, error)) {
      Fail(error);
      return false;
    }
    error = CheckNewPassword(password);
    // The hasher runs only when CheckNewPassword found nothing; either one's error is reported.
    if (error.empty() && c_.hasher.Hash(password, hash, error)) return true;
    Fail(error);
    return false;
  }

  int AddAccount() {
    const std::string& email = line_.arguments[0];
    if (!IsValidEmail(email)) {
      return Fail(email + " is not an e-mail address the panel can sign in with");
    }
    AccountRecord account;
    account.userUniqueId = RandomId("u-");
    account.email = email;
    account.userName = line_.name.value_or(email.substr(0, email.find('@')));
    std::string problem = CheckText("the name", account.userName, false);
    if (!problem.empty()) return Fail(problem);
    account.creationDate = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    AccountRecord existing;
    // Checked before the password is read, so none is asked for an e-mail already taken;
    // AddAccount's kConflict still covers an account added in between.
    if (c_.storage.FindAccount(email, existing).ok()) {
      return Fail("there is already an account " + existing.email);
    }
    if (!NewPasswordHash(email, account.passwordHash)) return 1;
    StoreStatus added = c_.storage.AddAccount(account);
    if (added.result == StoreResult::kConflict) {
      return Fail("there is already an account " + email);
    }
    if (!added.ok()) return Failed(added);
    c_.out << "Added the account " << email << " (" << account.userName << "), id "
           << account.userUniqueId << '\n';
    return 0;
  }

  int ChangePassword() {
    std::string hash;
    if (!NewPasswordHash(account_.email, hash)) return 1;
    StoreStatus changed = c_.storage.SetPasswordHash(account_.userUniqueId, hash);
    if (!changed.ok()) return Failed(changed);
    c_.out << "Changed the password of " << account_.email << '\n';
    return 0;
  }

  int RemoveAccount() {
    StoreStatus removed = c_.storage.RemoveAccount(account_.userUniqueId);
    if (!removed.ok()) return Failed(removed);
    c_.out << "Removed the account " << account_.email << " with its desktops\n";
    return 0;
  }

  int AddDesktop() {
    DesktopRecord desktop;
    desktop.serverId = RandomId("d-");
    desktop.userUniqueId = account_.userUniqueId;
    desktop.serverName = line_.arguments[1];
    desktop.serverDescription = line_.description;
    // computerNumber is left at -1 here; AddDesktop fills it in, and the message prints that
    // number.
    desktop.productId = kProductIdentifier;
    std::string problem = CheckText("the desktop name", desktop.serverName, true);
    // The description is checked only when the name passed, so one problem is reported at a time.
    if (problem.empty()) problem = CheckText("the description", desktop.serverDescription, false);
    if (!problem.empty()) return Fail(problem);
    StoreStatus added = c_.storage.AddDesktop(desktop);
    if (added.result == StoreResult::kConflict) {
      return Fail(account_.email + " already has a desktop named " + desktop.serverName);
    }
    if (!added.ok()) return Failed(added);
    c_.out << "Added the desktop \"" << desktop.serverName << "\" to " << account_.email << ", id "
           << desktop.serverId << ", number " << desktop.computerNumber << '\n';
    return 0;
  }

  int RemoveDesktop(const DesktopRecord& desktop) {
    StoreStatus removed = c_.storage.RemoveDesktop(desktop.serverId);
    if (!removed.ok()) return Failed(removed);
    c_.out << "Removed the desktop \"" << desktop.serverName << "\" of " << account_.email << '\n';
    return 0;
  }

  int ReleaseDesktop(const DesktopRecord& desktop) {
    // A free desktop is reported and counts as done without touching the storage.
    if (!desktop.boundTo) {
      c_.out << "The desktop \"" << desktop.serverName << "\" is free already\n";
      return 0;
    }
    StoreStatus released = c_.storage.ReleaseDesktop(desktop.serverId);
    if (!released.ok()) return Failed(released);
    // The computer printed comes from the record read before the release.
    c_.out << "Freed the desktop \"" << desktop.serverName << "\" of " << account_.email
           << " from computer " << desktop.boundTo->computerId << '\n';
    return 0;
  }

  int List() {
    std::vector<AccountRecord> accounts;
    StoreStatus listed = c_.storage.ListAccounts(accounts);
    if (!listed.ok()) return Failed(listed);
    // An empty database is not an error: the hint is printed and the command returns 0.
    if (accounts.empty()) {
      c_.out << "No accounts yet; add one with: orvane_accountd add-account EMAIL\n";
    }
    for (const AccountRecord& a : accounts) {
      std::vector<DesktopRecord> desktops;
      // One ListDesktops per account; a failure stops the listing with status 1 after what was
      // already printed.
      listed = c_.storage.ListDesktops(a.userUniqueId, desktops);
      if (!listed.ok()) return Failed(listed);
      c_.out << a.email << " (" << a.userName << "), id " << a.userUniqueId << ", "
             << desktops.size() << (desktops.size() == 1 ? " desktop\n" : " desktops\n");
      for (const DesktopRecord& d : desktops) {
        c_.out << "  \"" << d.serverName << "\", id " << d.serverId << ", number "
               << d.computerNumber << (d.activated ? ", active, " : ", inactive, ");
        if (d.boundTo) {
          c_.out << "bound to computer " << d.boundTo->computerId << " (" << d.boundTo->osId
                 << ")\n";
        } else {
          c_.out << "free\n";
        }
      }
    }
    return 0;
  }

  const CommandLine& line_;
  AdminContext& c_;
  AccountRecord account_;
};

}  // namespace

std::string CheckNewPassword(std::string_view password) {
  // Empty or blank passwords are refused first, then control characters; the length is counted in
  // characters, so eight two-byte characters (16 bytes) pass.
  if (password.find_first_not_of(' ') == std::string_view::npos) {
    return "the password is empty or only blanks";
  }
  if (HasControl(password)) return "the password holds control characters";
  size_t length = Characters(password);
  if (length < 8) return "the password is shorter than 8 characters";
  if (length > 256) return "the password is longer than 256 characters";
  return {};
}

int RunAdminCommand(const CommandLine& line, AdminContext& context) {
  // A new Admin per call, so account_ never carries over between commands.
  return Admin(line, context).Run();
}

}  // namespace orvane::accountd
