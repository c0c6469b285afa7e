/*
 * Finds the program's folders and files, reads and writes the shared settings file, and holds a
 * few small validators. The data and program folders are chosen once, lazily under a mutex or
 * again by InitFolders, and every path getter builds on them. Each setting call passes the full
 * settings path to the profile-file functions, so the file is opened afresh every time; the
 * catalogue overloads only unpack section, key, default and range.
 */
#include "base/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include "base/codec.h"
#include "base/event_log.h"
#include "base/product.h"
#include "platform/profile_file.h"
#include "platform/shared_folder.h"
#include "platform/user_folders.h"

namespace orvane {
namespace {

struct Folders {
  std::mutex mutex;
  bool chosen = false;
  std::string program;
  std::string data;
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string ExecutableFolder() {
  std::string buf(4096, '\0');
  // readlink writes no terminating zero and returns the length, so the buffer is cut to n; a
  // failure or an empty link falls back to the current folder.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  buf.resize(static_cast<size_t>(n));
  // Keeps the text up to and including the last '/'; with no '/' at all, npos + 1 wraps to 0 and
  // the result is empty.
  return buf.substr(0, buf.rfind('/') + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ChooseFolders(Folders& f) {
  f.program = ExecutableFolder();
  const char* common = getenv("ORVANE_COMMON_APPDATA");
  std::string base = common && *common ? common : "/var/lib";
  std::string data = WithSlash(base) + ProductValue("PRODUCT_MANUFACTURERNAME_SHORT") + "/" +
                     ProductValue("PRODUCT_APPNAME") + "/";
  f.data = IsFolder(data) ? data : f.program;
  f.chosen = true;
}

std::string Folder(std::string Folders::*which) {
  Folders& f = TheFolders();
  std::lock_guard lock(f.mutex);
  if (!f.chosen) ChooseFolders(f);
  return f.*which;
}

// A whole decimal number (optional sign, spaces already trimmed) that fits an int.
bool ParseInt(std::string_view s, int& out) {
  // std::from_chars accepts a leading '-' but not '+', so '+' is stripped first; the end check
  // rejects trailing text such as "12a", and out-of-range values fail through ec.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

void InitFolders() {
  Folders& f = TheFolders();
  std::lock_guard lock(f.mutex);
  // Chooses again even when already chosen, so a changed environment takes effect.
  ChooseFolders(f);
  // The installed data folder is shared by its group: the desktop users and the service must be
  // able to replace the settings file and append to the logs that another of them created.
  KeepGroupWriteForSharedFolder(f.data);
}

std::string DataFolder() {
  return Folder(&Folders::data);
}
std::string ProgramFolder() {
  return Folder(&Folders::program);
}
std::string SharedSettingsPath() {
  return DataFolder() + "orvane_server.ini";
}
std::string LanguageFilePath() {
  return ProgramFolder() + "orvane_lang.ini";
}
std::string SkinFilePath() {
  return ProgramFolder() + "orvane_skin.bin";
}
std::string CameraModelsPath() {
  return DataFolder() + "orvane_netcams.xml";
}
std::string LogFilePath() {
  const std::string state = UserStateHome();
  return state.empty() ? std::string() : state + "/orvane/desktopreg.log";
}
std::string DefaultGalleryFolder() {
  return DataFolder() + "Gallery/";
}

std::string UpdatesFolder() {
  // The user's own cache: in the shared temporary folder another user could take the name first.
  if (const std::string cache = UserCacheHome(); !cache.empty()) {
    return cache + "/orvane/updates/";
  }
  const char* tmp = getenv("TMPDIR");
  // The effective user id in the name gives each user a separate folder, e.g.
  // /tmp/orvane_updates-1000/.
  return WithSlash(tmp && *tmp ? tmp : "/tmp") + "orvane_updates-" + std::to_string(geteuid()) +
         "/";
}

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view def) {
  std::optional<std::string> v = ProfileRead(SharedSettingsPath(), section, key);
  return v ? std::move(*v) : std::string(def);
}

std::string ReadSetting(std::string_view section, std::string_view key, const char* def) {
  return ReadSetting(section, key, std::string_view(def ? def : ""));
}

int ReadSetting(std::string_view section, std::string_view key, int def) {
  std::optional<std::string> v = ProfileRead(SharedSettingsPath(), section, key);
  int value = def;
  // value starts as def, and a failed parse also falls back to def, so "abc" or "99999999999" read
  // as the default.
  return v && ParseInt(*v, value) ? value : def;
}

bool ReadSetting(std::string_view section, std::string_view key, bool def) {
  // Goes through the integer read: "2" or "-1" is true, "0" false, and text such as "yes" gives
  // the default.
  return ReadSetting(section, key, def ? 1 : 0) != 0;
}

std::string WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
  return ProfileWrite(SharedSettingsPath(), section, key, value);
}

std::string WriteSetting(std::string_view section, std::string_view key, const char* value) {
  return WriteSetting(section, key, std::string_view(value ? value : ""));
}

std::string WriteSetting(std::string_view section, std::string_view key, int value) {
  return WriteSetting(section, key, std::string_view(std::to_string(value)));
}

std::string WriteSetting(std::string_view section, std::string_view key, bool value) {
  return WriteSetting(section, key, std::string_view(value ? "1" : "0"));
}

std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) {
  return ProfileSectionEntries(SharedSettingsPath(), section);
}

std::string DeleteSetting(std::string_view section, std::string_view key) {
  return ProfileDeleteKey(SharedSettingsPath(), section, key);
}

void MoveSection(std::string_view from, std::string_view to) {
  ProfileMoveSection(SharedSettingsPath(), from, to);
}

std::string EraseSection(std::string_view section) {
  return ProfileEraseSection(SharedSettingsPath(), section);
}

std::string ReadSetting(const cfg::StringSetting& s) {
  return ReadSetting(s.section, s.key, s.def);
}

int ReadSetting(const cfg::IntSetting& s) {
  int v = ReadSetting(s.section, s.key, s.def);
  // For kLogType (0..2) a stored 5 reads as 0; for kReserveMb (min -1) a stored -3 reads as -1.
  // The default itself is returned without a range check.
  return v < s.min || v > s.max ? s.def : v;
}

bool ReadSetting(const cfg::BoolSetting& s) {
  return ReadSetting(s.section, s.key, s.def);
}

std::string WriteSetting(const cfg::StringSetting& s, std::string_view value) {
  return WriteSetting(s.section, s.key, value);
}
std::string WriteSetting(const cfg::IntSetting& s, int value) {
  return WriteSetting(s.section, s.key, value);
}
std::string WriteSetting(const cfg::BoolSetting& s, bool value) {
  return WriteSetting(s.section, s.key, value);
}

bool ProxyInUse() {
  std::string use = ReadSetting(cfg::kProxyUse);
  // "0" turns the proxy off even when Proxy is set; an empty ProxyUse with Proxy "host:8080"
  // counts as on.
  return use == "1" || (use.empty() && !ReadSetting(cfg::kProxy).empty());
}

bool ClearAccountConfig() {
  static constexpr std::string_view kGateKeys[] = {
      "Email", "ServerName", "ServerId", "ServerPwd", "SaveServerPwd",
      "Name",  "CID",        "CN",       "GateId"};
  std::string error;
  // Each step runs only while no error has occurred, so after the first failing delete the
  // remaining keys and both sections are left untouched.
  for (std::string_view key : kGateKeys)
    if (error.empty()) error = DeleteSetting(cfg::kGate, key);
  if (error.empty()) error = EraseSection(cfg::kAccounts);
  if (error.empty()) error = EraseSection(cfg::kPushUsers);
  if (error.empty()) return true;
  WriteLog("general_const", "Clear account config", kLogError);
  return false;
}

void UseDotDecimalSeparator() {
  setlocale(LC_NUMERIC, "C");
}

bool IsValidRegistrationName(std::string_view name) {
  static const CharSet kNameChars = [] {
    CharSet set;
    // Range 0x20..0xFE inclusive, so 0xFF and control bytes stay out; then the four characters
    // that would break a command or a settings line are removed.
    for (int c = 0x20; c <= 0xFE; ++c) set.set(c);
    for (char c : std::string_view("\";<>")) set.reset(static_cast<unsigned char>(c));
    return set;
  }();
  return InCharSet(name, kNameChars);
}

bool IsValidEmail(std::string_view s, bool allowNoDot) {
  size_t at = s.find('@');
  // Uses the first '@', which needs a character on each side; a second '@' fails the character
  // loop below.
  if (at == std::string_view::npos || at == 0 || at + 1 >= s.size()) return false;
  std::string_view domain = s.substr(at + 1);
  // Searching from position 1 means a dot as the first domain character does not count: "a@b" and
  // "a@.b" both fail here without allowNoDot.
  if (!allowNoDot && domain.find('.', 1) == std::string_view::npos) return false;
  if (domain.front() == '.' || domain.back() == '.') return false;
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  };
  for (size_t i = 0; i < s.size(); ++i)
    if (i != at && !allowed(s[i])) return false;
  return true;
}

std::string ProgramFileVersion() {
  return ORVANE_VERSION;
}

std::string JoinWithDot(std::string_view a, std::string_view b) {
  std::string s(a);
  s += '.';
  s.append(b);
  return s;
}

std::string TextAfterTag(std::string_view text) {
  size_t close = text.find(']');
  if (close == std::string_view::npos) return std::string(text);
  // Skips ']' and the two characters after it: in "[2]  Camera" the ']' is at 2 and the text
  // starts at 5; fewer characters than that give an empty string.
  size_t start = close + 3;
  return start >= text.size() ? std::string() : std::string(text.substr(start));
}

}  // namespace orvane
