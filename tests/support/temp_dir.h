#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace orvane::test {

// A fresh folder under the system temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// Points the data folder, the per-user runtime folder and the user's own state, data and
// configuration folders of this process at fresh folders, as every test that touches settings,
// logs, windows or remembered secrets must.
class IsolatedEnvironment {
 public:
  IsolatedEnvironment() {
    std::filesystem::create_directories(appdata_.path() / "Orvane" / "Orvane");
    setenv("ORVANE_COMMON_APPDATA", appdata_.str().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.str().c_str(), 1);
    for (size_t i = 0; i < std::size(kUserFolders); ++i) {
      const char* value = getenv(kUserFolders[i].variable);
      savedUserFolders_[i] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
      if (kUserFolders[i].folder != nullptr) {
        setenv(kUserFolders[i].variable, (user_.path() / kUserFolders[i].folder).c_str(), 1);
      } else {
        unsetenv(kUserFolders[i].variable);
      }
    }
    // While no language is stored the panel speaks the desktop's language; tests (and the
    // programs they start) see an English desktop whatever the machine's language. The locale
    // variables are restored at the end, so a test may change them.
    for (size_t i = 0; i < std::size(kLocaleVariables); ++i) {
      const char* value = getenv(kLocaleVariables[i]);
      savedLocale_[i] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
    }
    setenv("LANGUAGE", "en", 1);
  }
  ~IsolatedEnvironment() {
    for (size_t i = 0; i < std::size(kLocaleVariables); ++i) {
      if (savedLocale_[i])
        setenv(kLocaleVariables[i], savedLocale_[i]->c_str(), 1);
      else
        unsetenv(kLocaleVariables[i]);
    }
    for (size_t i = 0; i < std::size(kUserFolders); ++i) {
      if (savedUserFolders_[i])
        setenv(kUserFolders[i].variable, savedUserFolders_[i]->c_str(), 1);
      else
        unsetenv(kUserFolders[i].variable);
    }
  }
  std::filesystem::path dataFolder() const { return appdata_.path() / "Orvane" / "Orvane"; }
  // The panel's own log, in the user's state folder.
  std::filesystem::path panelLog() const {
    return user_.path() / "state" / "orvane" / "desktopreg.log";
  }
  const TempDir& user() const { return user_; }
  const TempDir& appdata() const { return appdata_; }
  const TempDir& runtime() const { return runtime_; }

 private:
  static constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  struct UserFolder {
    const char* variable;
    const char* folder;  // under user_; nullptr: the variable is unset
  };
  // No session bus either: the user's keyring stays out of reach.
  static constexpr UserFolder kUserFolders[] = {{"XDG_STATE_HOME", "state"},
                                                {"XDG_DATA_HOME", "data"},
                                                {"XDG_CONFIG_HOME", "config"},
                                                {"DBUS_SESSION_BUS_ADDRESS", nullptr}};
  TempDir appdata_;
  TempDir runtime_;
  TempDir user_;
  std::optional<std::string> savedLocale_[std::size(kLocaleVariables)];
  std::optional<std::string> savedUserFolders_[std::size(kUserFolders)];
};

}  // namespace orvane::test
