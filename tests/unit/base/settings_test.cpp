/*
 * Tests folder resolution, reading and writing the shared settings INI, file modes, proxy
 * detection, account clearing and small text helpers. The fixture holds an isolated environment
 * and calls InitFolders in SetUp, so every path points into a temporary tree. PutIni overwrites
 * the INI file directly to set up each case.
 */
#include "base/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/event_log.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFolders(); }
  std::string Ini() const { return env_.dataFolder().string() + "/orvane_server.ini"; }
  void PutIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }

  test::IsolatedEnvironment env_;
};

TEST_F(SettingsTest, FoldersFollowTheCommonDataFolder) {
  EXPECT_EQ(DataFolder(), env_.dataFolder().string() + "/");
  EXPECT_EQ(SharedSettingsPath(), Ini());
  // The panel's log is the user's own, wherever the data folder is.
  EXPECT_EQ(LogFilePath(), env_.panelLog().string());
  EXPECT_EQ(CameraModelsPath(), DataFolder() + "orvane_netcams.xml");
  EXPECT_EQ(ProgramFolder(),
            std::filesystem::canonical(std::string(ORVANE_BINARY_DIR) + "/bin").string() + "/");
  EXPECT_EQ(LanguageFilePath(), ProgramFolder() + "orvane_lang.ini");

  // Without the Orvane/Orvane folder the program folder holds the data.
  std::filesystem::remove_all(env_.dataFolder());
  InitFolders();
  EXPECT_EQ(DataFolder(), ProgramFolder());
  EXPECT_EQ(SharedSettingsPath(), ProgramFolder() + "orvane_server.ini");
  EXPECT_EQ(LogFilePath(), env_.panelLog().string());

  // Update downloads go to the user's own cache, never to a name in the shared /tmp.
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CACHE_HOME", "/some/cache/", 1);
  EXPECT_EQ(UpdatesFolder(), "/some/cache/orvane/updates/");
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(UpdatesFolder(), "/home/ann/.cache/orvane/updates/");
  unsetenv("HOME");
  setenv("TMPDIR", "/some/tmp/", 1);
  EXPECT_EQ(UpdatesFolder(), "/some/tmp/orvane_updates-" + std::to_string(geteuid()) + "/");
  unsetenv("TMPDIR");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

// Sections and keys match without case, and integers accept a sign. "12abc", an empty value and
// 99999999999 (beyond int) all fall back to the default of 9. For booleans any nonzero number is
// true and 0 is false; a non-number or an empty value gives the default.
TEST_F(SettingsTest, ReadsConvertOrFallBackToTheDefault) {
  PutIni(
      "[Gate]\nCID=17\n[Logs]\nlogType=5\n[T]\nint=-3\nplus=+4\nbad=12abc\nempty=\nhuge="
      "99999999999\n"
      "on=7\noff=0\nword=yes\n");
  EXPECT_EQ(ReadSetting("gate", "Cid", ""), "17");
  EXPECT_EQ(ReadSetting("Gate", "absent", "dflt"), "dflt");
  EXPECT_EQ(ReadSetting("Gate", "CID", 0), 17);
  struct IntCase {
    const char* key;
    int want;
  } ints[] = {{"int", -3}, {"plus", 4}, {"bad", 9}, {"empty", 9}, {"huge", 9}, {"absent", 9}};
  for (const IntCase& c : ints) EXPECT_EQ(ReadSetting("T", c.key, 9), c.want) << c.key;
  struct BoolCase {
    const char* key;
    bool def;
    bool want;
  } bools[] = {{"on", false, true},    {"off", true, false},   {"word", true, true},
               {"word", false, false}, {"absent", true, true}, {"empty", false, false}};
  for (const BoolCase& c : bools) EXPECT_EQ(ReadSetting("T", c.key, c.def), c.want) << c.key;
  // Out-of-range catalogue integers read as their default.
  EXPECT_EQ(ReadSetting(cfg::kLogType), 0);
  // An absent catalogue key reads as its catalogue default.
  EXPECT_EQ(ReadSetting(cfg::kExpireDays), 7);
  EXPECT_EQ(ReadSetting(cfg::kRegService), "https://api.orvane.example:443/");
}

TEST_F(SettingsTest, WritesAreReadBackAndReportFailures) {
  EXPECT_EQ(WriteSetting("Gate", "Email", "a@b.example"), "");
  EXPECT_EQ(WriteSetting(cfg::kExpireDays, 30), "");
  EXPECT_EQ(WriteSetting(cfg::kAutoCheck, false), "");
  EXPECT_EQ(WriteSetting("Gate", "Name", std::string("n")), "");
  EXPECT_EQ(ReadSetting(cfg::kEmail), "a@b.example");
  EXPECT_EQ(ReadSetting(cfg::kExpireDays), 30);
  EXPECT_FALSE(ReadSetting(cfg::kAutoCheck));
  // A boolean is stored as a digit, so reading it as text gives "0".
  EXPECT_EQ(ReadSetting("Update", "autoCheck", ""), "0");
  // ReadSection matches the section name without case and lists keys in the order they were
  // written.
  EXPECT_EQ(ReadSection("gate"), (std::vector<std::pair<std::string, std::string>>{
                                     {"Email", "a@b.example"}, {"Name", "n"}}));
  EXPECT_EQ(DeleteSetting("GATE", "email"), "");
  EXPECT_EQ(ReadSetting(cfg::kEmail), "");

  std::filesystem::remove(Ini());
  // A directory at the INI path makes writes fail with "Unable to write to <path>", and reads then
  // give the default.
  std::filesystem::create_directory(Ini());  // a settings "file" that cannot be written
  EXPECT_EQ(WriteSetting("Gate", "Email", "x"), "Unable to write to " + Ini());
  EXPECT_EQ(ReadSetting("Gate", "Email", "dflt"), "dflt");
}

// The panel's files hold secrets (settings) and private records (its own log): each is created
// readable by its owner only, and a later write keeps the mode an administrator chose.
TEST_F(SettingsTest, PanelFilesArePrivateAndKeepTheirMode) {
  // Returns the permission bits of a path, or 0 when stat fails.
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const std::pair<std::string, std::function<bool()>> writes[] = {
      {Ini(), [n = 0]() mutable { return WriteSetting(cfg::kName, std::to_string(++n)).empty(); }},
      {LogFilePath(), [] { return WriteLog("Main App", "Load config", kLogInformation); }},
  };
  for (const auto& [path, write] : writes) {
    ASSERT_TRUE(write()) << path;
    EXPECT_EQ(modeOf(path), 0600u) << path;
    // After a chmod to 0640, a second write must leave 0640 in place rather than reset the mode to
    // 0600.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write()) << path;
    EXPECT_EQ(modeOf(path), 0640u) << path;
  }
  // The lock file beside the INI is also created owner-only.
  EXPECT_EQ(modeOf(Ini() + ".lock"), 0600u);
  // The log is the user's own, in a folder closed to others.
  EXPECT_EQ(modeOf(env_.panelLog().parent_path().string()), 0700u);
}

TEST_F(SettingsTest, ProxyInUse) {
  struct Case {
    const char* ini;
    bool want;
  } cases[] = {{"", false},
               {"[Gate]\nProxy=host:3128\n", true},
               {"[Gate]\nProxyUse=0\nProxy=host:3128\n", false},
               {"[Gate]\nProxyUse=1\n", true},
               {"[Gate]\nProxyUse=\nProxy=\n", false}};
  for (const Case& c : cases) {
    PutIni(c.ini);
    EXPECT_EQ(ProxyInUse(), c.want) << c.ini;
  }
}

TEST_F(SettingsTest, ClearAccountConfigKeepsConnectionAndDeviceSettings) {
  PutIni(
      "[Gate]\nAddress=gate.example\nProxy=h:1\nProxyLogin=l\nEmail=a@b.example\nServerName=n\n"
      "ServerId=i\nServerPwd=p\nSaveServerPwd=1\nName=x\nCid=1\nCN=2\nGateID=g\n"
      "[Accounts]\nAcc1=s\n[PushUsers]\nu=1\n[Desktop]\nlang=English\n");
  // In [Gate] only Address and the two Proxy keys survive. [Accounts] and [PushUsers] go entirely,
  // and other sections such as [Desktop] stay.
  EXPECT_TRUE(ClearAccountConfig());
  std::ifstream in(Ini(), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content,
            "[Gate]\nAddress=gate.example\nProxy=h:1\nProxyLogin=l\n[Desktop]\nlang=English\n");

  std::filesystem::remove(Ini());
  std::filesystem::create_directory(Ini());
  EXPECT_FALSE(ClearAccountConfig());
  // When the INI cannot be written, ClearAccountConfig returns false and logs an Error line,
  // tab-separated and ending in CRLF.
  std::ifstream log(LogFilePath(), std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(line.find("\tError\t\tgeneral_const - Clear account config\r\n"), std::string::npos);
}

TEST(SettingsHelpers, IsValidEmail) {
  struct Case {
    const char* s;
    bool allowNoDot;
    // An address needs one '@', a non-empty local part without spaces, and a domain with no
    // leading or trailing dot. The domain also needs a dot unless allowNoDot is set.
    bool want;
  } cases[] = {
      {"user@host.example", false, true},
      {"a.b-c_d@x.y", false, true},
      {"user@localhost", false, false},
      {"user@localhost", true, true},
      {"@host.example", false, false},
      {"user@", false, false},
      {"user@.host.example", false, false},
      {"user@host.example.", false, false},
      {"us er@host.example", false, false},
      {"user@ho@st.example", false, false},
      {"user@h.", true, false},
      {"user@.h", true, false},
      {"userhost.example", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmail(c.s, c.allowNoDot), c.want) << c.s;
}

TEST(SettingsHelpers, SmallTextUtilities) {
  EXPECT_EQ(JoinWithDot("snap", "jpg"), "snap.jpg");
  // A leading bracketed tag and the spaces after it are dropped; text without a tag is returned
  // unchanged.
  EXPECT_EQ(TextAfterTag("[2]  Front door"), "Front door");
  EXPECT_EQ(TextAfterTag("[2] "), "");
  EXPECT_EQ(TextAfterTag("Plain"), "Plain");
  std::string version = ProgramFileVersion();
  // The version must have four dot-separated parts.
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

}  // namespace
}  // namespace orvane
