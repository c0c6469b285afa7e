#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The user's keyring (the freedesktop Secret Service), as the program reaches it: secrets of this
// program under names of its own. Every call answers within a bounded time; kUnavailable when no
// keyring answered (none runs, it is locked, or it took too long).
class Keyring {
 public:
  enum class Answer { kDone, kNotFound, kUnavailable };
  virtual ~Keyring() = default;
  virtual Answer Read(std::string_view name, std::string& secret) = 0;
  virtual Answer Write(std::string_view name, std::string_view secret) = 0;
  virtual Answer Remove(std::string_view name) = 0;
};

// The account password the panel remembers for the user (the sign-in's "remember" box). It is the
// user's alone: it lives in the user's keyring when one answers, else in a file only the user can
// read, RememberedPasswordFile(). A file there is always the newest value: a keyring write removes
// it. Older versions kept the password in the shared settings ([Gate] ServerPwd), where every
// member of the data folder's group could read it; the first load moves it and removes it there.
// Used on the window thread.

// The keyring the program uses, set at start (nullptr: none, the file only). Not owned.
void UseKeyring(Keyring* keyring);

// $XDG_CONFIG_HOME/orvane/account_password (else under ~/.config); empty without either.
std::string RememberedPasswordFile();

// The remembered password, empty when there is none.
std::string LoadRememberedPassword();
// Remembers `password` (an empty one forgets). Empty on success, else the reason, which is logged.
std::string RememberPassword(std::string_view password);
// Forgets the remembered password wherever it is (at sign-out, or when it is no longer to be
// remembered). Empty on success, else the reason, which is logged.
std::string ForgetRememberedPassword();

}  // namespace orvane
