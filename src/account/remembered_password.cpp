/*
 * Keeps the remembered account password in the user's keyring when one answers, else in a private
 * file, and moves any copy found in the shared settings into one of them. Loading looks at the
 * shared settings first, then the file, then the keyring. For that reason RememberPassword removes
 * the file after each keyring write, since a stale file would otherwise win. g_keyring is the only
 * shared state and is set by UseKeyring before any load or save.
 */
#include "account/remembered_password.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/event_log.h"
#include "base/settings.h"
#include "base/stored_secret.h"
#include "platform/private_file.h"
#include "platform/runtime_folder.h"
#include "platform/user_folders.h"

namespace orvane {

namespace {

constexpr std::string_view kKeyringName = "account password";
constexpr const char* kFolderName = "orvane";
constexpr const char* kFileName = "account_password";
// Longer files are not a password this program wrote.
constexpr size_t kMaxFileSize = 4096;

Keyring* g_keyring = nullptr;

void Log(std::string_view message, int level = kLogError) {
  WriteLog("Remembered password", message, level);
}

// The password in the file; nothing when there is no file or it cannot be read as one.
std::optional<std::string> ReadFile() {
  const std::string path = RememberedPasswordFile();
  if (path.empty()) return std::nullopt;
  std::string error;
  const int fd = OpenExisting(path, O_RDONLY, FileOwner::kThisUser, error);
  // A missing file is the normal no-password case and is not logged; any other open failure is
  // logged.
  if (fd < 0) {
    if (errno != ENOENT) Log(error);
    return std::nullopt;
  }
  // One byte more than the limit is read, so a longer file is detected without reading it whole: a
  // 4096-byte file is kept, while a 5000-byte one stops at 4097 bytes and is rejected.
  std::string content(kMaxFileSize + 1, '\0');
  size_t size = 0;
  while (size < content.size()) {
    const ssize_t got = read(fd, content.data() + size, content.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<size_t>(got);
  }
  close(fd);
  if (size > kMaxFileSize) {
    Log(path + " is too long to be a password");
    return std::nullopt;
  }
  content.resize(size);
  return content;
}

std::string RemoveFile() {
  const std::string path = RememberedPasswordFile();
  // Having no configuration folder or no file both count as success, so forgetting can be
  // repeated.
  if (path.empty() || unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return path + ": " + ErrnoText(errno);
}

std::string WriteFile(std::string_view password) {
  std::string error;
  const std::string folder = UserSubFolder(UserConfigHome(), kFolderName, error);
  if (folder.empty()) return error;
  FileAccess access;
  // Mode 0600 lets only the owner read and write the file.
  access.mode = 0600;
  ReplaceFileContent(folder + kFileName, password, access, error);
  return error;
}

// Moves a password an older version left in the shared settings; the value, empty without one.
std::string MoveFromSharedSettings() {
  const std::string stored = ReadSetting(cfg::kAccountPassword);
  if (stored.empty()) return {};
  const std::string password = DecodeStoredSecret(stored);
  // Where it cannot be remembered elsewhere (the failure is logged), it stays until next time.
  if (!password.empty() && !RememberPassword(password).empty()) return password;
  // A password that decodes to empty is deleted here too, without being remembered anywhere.
  if (const std::string error = DeleteSetting(cfg::kGate, cfg::kAccountPassword.key);
      !error.empty()) {
    Log("Removing the password from the shared settings: " + error);
  }
  return password;
}

}  // namespace

void UseKeyring(Keyring* keyring) {
  g_keyring = keyring;
}

std::string RememberedPasswordFile() {
  const std::string base = UserConfigHome();
  if (base.empty()) return {};
  return base + "/" + kFolderName + "/" + kFileName;
}

std::string LoadRememberedPassword() {
  if (std::string moved = MoveFromSharedSettings(); !moved.empty()) return moved;
  if (std::optional<std::string> inFile = ReadFile()) return *inFile;
  std::string secret;
  // Only kDone counts; kNotFound and kUnavailable both give an empty password.
  if (g_keyring && g_keyring->Read(kKeyringName, secret) == Keyring::Answer::kDone) return secret;
  return {};
}

std::string RememberPassword(std::string_view password) {
  if (password.empty()) return ForgetRememberedPassword();
  const bool inKeyring =
      g_keyring && g_keyring->Write(kKeyringName, password) == Keyring::Answer::kDone;
  const std::string error = inKeyring ? RemoveFile() : WriteFile(password);
  if (!error.empty()) Log("Remembering the password: " + error);
  return error;
}

std::string ForgetRememberedPassword() {
  // Only a keyring that does not answer is reported, and only as a warning. The file and the
  // setting are still removed, the setting only after the file removal succeeded.
  if (g_keyring && g_keyring->Remove(kKeyringName) == Keyring::Answer::kUnavailable) {
    Log("The keyring did not answer: a password it holds stays there", kLogWarning);
  }
  std::string error = RemoveFile();
  if (error.empty()) error = DeleteSetting(cfg::kGate, cfg::kAccountPassword.key);
  if (!error.empty()) Log("Forgetting the password: " + error);
  return error;
}

}  // namespace orvane
