/*
 * Tests for the options pages' load, check and save logic against a settings file and an autostart
 * entry kept in a temporary config folder. Each page follows the same cycle: load the stored
 * options, copy them as "shown", change the copy, then compare, validate and save the loaded/shown
 * pair. Save calls report a needed restart through a bool reference and failures through an error
 * string. Several tests block the settings file by putting a folder in its place. Those tests then
 * check that the save fails, that the error starts with the page's text key and a newline, and
 * that no restart is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/l10n.h"
#include "base/mqtt_settings.h"
#include "base/proxy_settings.h"
#include "base/settings.h"
#include "base/stored_secret.h"
#include "options/connection_options.h"
#include "options/general_options.h"
#include "options/language_choice.h"
#include "options/log_options.h"
#include "options/mqtt_options.h"
#include "platform/autostart.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Points the config folder at a fresh temporary folder for each test, so each one starts with no
// settings file and no autostart entry.
class OptionsLogicTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is set before InitFolders, so the folders it sets up lie inside config_.
  // ResetL10n runs after that, so Text(...) lookups start from the same state in every test.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1);
    InitFolders();
    ResetL10n();
  }
  // Replaces the whole settings file with the given text, written in binary so the bytes match
  // what Ini() later reads back.
  void PutIni(const std::string& text) const {
    std::ofstream(SharedSettingsPath(), std::ios::binary) << text;
  }
  // A folder in place of the settings file: every write fails, for root too.
  void BlockSettingsFile() const {
    std::filesystem::remove(SharedSettingsPath());
    std::filesystem::create_directory(SharedSettingsPath());
  }
  // Reads the whole settings file as raw bytes. If the file is missing, the result is empty.
  std::string Ini() const {
    std::ifstream in(SharedSettingsPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Its appdata() folder serves as a writable place for new storage and gallery folders.
  test::IsolatedEnvironment env_;
  test::TempDir config_;
  // The executable path whose autostart entry the general page writes and recognises.
  const std::string exe_ = "/opt/orvane/orvane";
};

TEST_F(OptionsLogicTest, GeneralPageLoadsDefaultsAndStoredValues) {
  GeneralOptions o = LoadGeneralOptions(exe_);
  EXPECT_EQ(o.autostart, AutostartChoice::kOff);
  EXPECT_TRUE(o.autoCheck);
  EXPECT_EQ(o.storageDays, 7);
  EXPECT_EQ(o.storageGb, 0);
  EXPECT_EQ(o.galleryFolder, DataFolder() + "Gallery");

  // LimitMb=2048 must load as storageGb 2, and the trailing slashes on both Dir values are
  // stripped.
  PutIni(
      "[VideoStorage]\nDir=/srv/video/\nExpireDays=30\nLimitMb=2048\n"
      "[Galery]\nEnabled=1\nStorageDays=9\nInterval=0\nDir=/srv/pics//\n[Update]\nautoCheck=0\n");
  // WriteAutostart returns an empty string on success, so the reload below finds an entry that
  // starts this same executable.
  ASSERT_EQ(WriteAutostart(exe_), "");
  o = LoadGeneralOptions(exe_);
  EXPECT_EQ(o.autostart, AutostartChoice::kOn);
  EXPECT_FALSE(o.autoCheck);
  EXPECT_EQ(o.storageFolder, "/srv/video");
  EXPECT_EQ(o.storageDays, 30);
  EXPECT_EQ(o.storageGb, 2);
  EXPECT_TRUE(o.galleryEnabled);
  EXPECT_EQ(o.galleryDays, 9);
  EXPECT_EQ(o.galleryInterval, 0);  // the page refuses to save it until it is corrected
  EXPECT_EQ(o.galleryFolder, "/srv/pics");
  // An entry that starts another executable is not ours.
  EXPECT_EQ(LoadGeneralOptions("/usr/bin/other").autostart, AutostartChoice::kOff);
}

// Each case starts from a file holding only LimitMb=2048 and changes one field. The case lists
// substrings the saved file must contain and substrings it must not.
TEST_F(OptionsLogicTest, GeneralPageSavesOnlyWhatChangedAndAsksForRestartWhenTheServiceNeedsIt) {
  const std::string folder = env_.appdata().str() + "/video";
  struct Case {
    const char* name;
    void (*change)(GeneralOptions&, const std::string&);
    bool restart;
    std::vector<std::string> written;  // lines expected in the file afterwards
    std::vector<std::string> absent;
  } cases[] = {
      {"only the update box",
       [](GeneralOptions& o, const std::string&) { o.autoCheck = false; },
       false,
       {"autoCheck=0", "LimitMb=2048"},
       {"ExpireDays", "[Galery]"}},
      {"storage limit unchecked",
       [](GeneralOptions& o, const std::string&) { o.storageGb = 0; },
       true,
       {"LimitMb=0", "ExpireDays=7"},
       {"Dir=/", "[Galery]"}},  // no folder yet: not the root
      {"storage folder",
       [](GeneralOptions& o, const std::string& f) { o.storageFolder = f; },
       true,
       {"/video/\n"},
       {"[Galery]"}},
      {"gallery folder with trailing slash",
       [](GeneralOptions& o, const std::string& f) { o.galleryFolder = f + "/pics/"; },
       true,
       {"Interval=3", "/pics/\n", "LimitMb=2048"},
       {"pics//", "ExpireDays"}},
  };
  for (const Case& c : cases) {
    PutIni("[VideoStorage]\nLimitMb=2048\n");
    GeneralOptions loaded = LoadGeneralOptions(exe_);
    GeneralOptions shown = loaded;
    c.change(shown, folder);
    EXPECT_TRUE(GeneralModified(loaded, shown)) << c.name;
    EXPECT_EQ(ValidateGeneral(loaded, shown).field, GeneralProblem::kNone) << c.name;
    // Starts restart at the opposite of the expected value, so the check below proves SaveGeneral
    // set it.
    bool restart = !c.restart;
    std::string error;
    ASSERT_TRUE(SaveGeneral(loaded, shown, exe_, restart, error)) << c.name << error;
    EXPECT_EQ(restart, c.restart) << c.name;
    for (const std::string& line : c.written)
      EXPECT_NE(Ini().find(line), std::string::npos) << c.name << line;
    for (const std::string& line : c.absent)
      EXPECT_EQ(Ini().find(line), std::string::npos) << c.name << line;
  }
  // Comparing freshly loaded options with themselves must find no change.
  PutIni("[VideoStorage]\nLimitMb=2048\n");
  GeneralOptions loaded = LoadGeneralOptions(exe_);
  EXPECT_FALSE(GeneralModified(loaded, loaded));
}

// EditedNumber(text, previous, min, max) with previous 7 and range 1 to 365.
TEST(NumberBoxes, LeavingABoxLimitsItsNumberOrKeepsThePreviousOne) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {{"400", 365}, {"0", 1},   {"12", 12},
               {" 30 ", 30}, {"abc", 7}, {"", 7},
               {"12x", 7},   {"-5", 1},  {"99999999999999999999", 365}};
  // Out-of-range numbers are clamped, as in "400" to 365 and "-5" to 1, and a value too big for an
  // int also gives 365. Blanks around a number are accepted. Empty text, letters and trailing junk
  // like "12x" keep the previous 7.
  for (const Case& c : cases) EXPECT_EQ(EditedNumber(c.text, 7, 1, 365), c.want) << c.text;
}

// Entry i takes display name i when it exists and is not empty, and otherwise the section name.
// Surplus display names are dropped. The current language is matched without case ("german" gives
// 1) and is -1 when absent.
TEST(LanguageList, NamesEachSectionInTheCurrentLanguageAndMarksTheCurrentOne) {
  const std::vector<std::string> sections = {"English", "German", "Flemish"};
  struct Case {
    const char* what;
    std::vector<std::string> display;
    std::string current;
    std::vector<std::string> entries;
    int selected;
  } cases[] = {
      {"full list",
       {"Engels", "Duits", "Nederlands"},
       "Flemish",
       {"Engels", "Duits", "Nederlands"},
       2},
      {"short list falls back to section names",
       {"Englisch"},
       "german",
       {"Englisch", "German", "Flemish"},
       1},
      {"longer list ignores the surplus", {"E", "D", "N", "X"}, "English", {"E", "D", "N"}, 0},
      {"empty name falls back", {"E", "", "N"}, "English", {"E", "German", "N"}, 0},
      {"unknown current language", {}, "Klingon", sections, -1},
  };
  for (const Case& c : cases) {
    const LanguageChoices choices = MakeLanguageChoices(sections, c.display, c.current);
    EXPECT_EQ(choices.entries, c.entries) << c.what;
    EXPECT_EQ(choices.current, c.selected) << c.what;
    EXPECT_TRUE(OffersLanguageChoice(choices)) << c.what;
  }
  // A list of one language, or of none, offers no choice. With three sections there is a choice
  // even when no entry is current.
  EXPECT_FALSE(OffersLanguageChoice(MakeLanguageChoices({"English"}, {"English"}, "English")));
  EXPECT_FALSE(OffersLanguageChoice(MakeLanguageChoices({}, {}, "")));
}

// Each language is listed under its own name, taken from its own section, whatever language is
// current; a section whose list is too short leaves the entry to the section name.
TEST(LanguageList, NamesEachLanguageInItselfWhateverLanguageIsCurrent) {
  const std::map<std::string, std::vector<std::string>> langs = {
      {"English", {"English", "German", "Russian", "Dutch"}},
      {"German", {"Englisch", "Deutsch", "Russisch", "Niederländisch"}},
      {"Russian", {"Английский", "Немецкий", "Русский", "Нидерландский"}},
      {"Flemish", {"Engels", "Duits"}},  // too short to name itself
  };
  const std::vector<std::string> sections = {"English", "German", "Russian", "Flemish"};
  // Each section's own name is item i of its own list, with i its position among the sections, so
  // German's list gives index 1, "Deutsch". Flemish's list has only two items, so index 3 yields
  // "".
  const std::vector<std::string> own =
      OwnLanguageNames(sections, [&](const std::string& language) { return langs.at(language); });
  EXPECT_EQ(own, (std::vector<std::string>{"English", "Deutsch", "Русский", ""}));
  // The empty own name falls back to the section name "Flemish", and "russian" matches section 2
  // without case.
  const LanguageChoices choices = MakeLanguageChoices(sections, own, "russian");
  EXPECT_EQ(choices.entries,
            (std::vector<std::string>{"English", "Deutsch", "Русский", "Flemish"}));
  EXPECT_EQ(choices.current, 2);
}

// Each case changes one field of otherwise valid options and expects ValidateGeneral to report
// that field with a non-empty message.
TEST_F(OptionsLogicTest, GeneralPageRefusesUnusableFoldersAndNumbersOutOfRange) {
  // /proc takes no new files, whoever runs the test.
  const std::string locked = "/proc";
  const GeneralOptions loaded = LoadGeneralOptions(exe_);
  struct Case {
    const char* name;
    void (*change)(GeneralOptions&, const std::string&);
    GeneralProblem::Field field;
  } cases[] = {
      {"relative folder", [](GeneralOptions& o, const std::string&) { o.storageFolder = "video"; },
       GeneralProblem::kStorageFolder},
      {"unwritable folder",
       [](GeneralOptions& o, const std::string& l) { o.storageFolder = l + "/new/deeper"; },
       GeneralProblem::kStorageFolder},
      {"a file, not a folder",
       [](GeneralOptions& o, const std::string&) { o.galleryFolder = "/etc/passwd"; },
       GeneralProblem::kGalleryFolder},
      {"interval 0", [](GeneralOptions& o, const std::string&) { o.galleryInterval = 0; },
       GeneralProblem::kGalleryInterval},
      {"400 days", [](GeneralOptions& o, const std::string&) { o.storageDays = 400; },
       GeneralProblem::kStorageDays},
  };
  for (const Case& c : cases) {
    GeneralOptions shown = loaded;
    c.change(shown, locked);
    GeneralProblem p = ValidateGeneral(loaded, shown);
    EXPECT_EQ(p.field, c.field) << c.name;
    EXPECT_FALSE(p.message.empty()) << c.name;
  }
  // A folder that does not exist yet below a writable one is fine.
  GeneralOptions shown = loaded;
  // Missing folders below a writable one pass validation, in contrast to "/new/deeper" below the
  // locked /proc.
  shown.storageFolder = env_.appdata().str() + "/a/b/c";
  EXPECT_EQ(ValidateGeneral(loaded, shown).field, GeneralProblem::kNone);
}

// Turns autostart on and off through SaveGeneral, then checks that a failed settings write leaves
// it off.
TEST_F(OptionsLogicTest, GeneralPageSwitchesAutostartAndReportsAFailedWrite) {
  GeneralOptions loaded = LoadGeneralOptions(exe_);
  GeneralOptions shown = loaded;
  shown.autostart = AutostartChoice::kOn;
  bool restart = true;
  std::string error;
  ASSERT_TRUE(SaveGeneral(loaded, shown, exe_, restart, error)) << error;
  // Changing only the autostart must not ask for a restart, so restart is cleared from its initial
  // true.
  EXPECT_FALSE(restart);
  EXPECT_EQ(ReadAutostart(), AutostartCommand(exe_));
  loaded = LoadGeneralOptions(exe_);
  shown = loaded;
  shown.autostart = AutostartChoice::kOff;
  ASSERT_TRUE(SaveGeneral(loaded, shown, exe_, restart, error)) << error;
  EXPECT_EQ(ReadAutostart(), "");

  // The settings file cannot be replaced: the failure names set_9 and the autostart stays off.
  shown.autostart = AutostartChoice::kOn;
  shown.autoCheck = false;
  // autoCheck is changed as well, so the save has to write the settings file, which now fails.
  BlockSettingsFile();
  EXPECT_FALSE(SaveGeneral(loaded, shown, exe_, restart, error));
  // rfind with position 0 checks that the error starts with the set_9 text followed by a newline.
  EXPECT_EQ(error.rfind(Text("set_9") + "\n", 0), 0u) << error;
  EXPECT_EQ(ReadAutostart(), "");
}

// An autostart entry that cannot be read is neither on nor off: the page shows it grey, saving it
// unchanged leaves it alone, and ticking or clearing the box replaces it, or says why not.
TEST_F(OptionsLogicTest, AnUnreadableAutostartEntryIsLeftAloneUntilTheUserChooses) {
  namespace fs = std::filesystem;
  // The test puts a folder at this path, so the autostart entry cannot be read as a file.
  const fs::path entry = AutostartFilePath();
  const struct {
    const char* name;
    AutostartChoice choice;
    bool saved;
    bool entryIsOurs;  // after saving
  } cases[] = {
      {"unchanged", AutostartChoice::kUnknown, true, false},
      {"ticked", AutostartChoice::kOn, false, false},  // a folder cannot be replaced by a file
      {"cleared", AutostartChoice::kOff, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets to a folder with content at the entry path for every case, because a case may have
    // touched it.
    fs::remove_all(entry);
    fs::create_directories(entry / "inside");  // a folder where the entry belongs
    const GeneralOptions loaded = LoadGeneralOptions(exe_);
    // The load reports the unreadable entry as kUnknown, with an error that names the path.
    ASSERT_EQ(loaded.autostart, AutostartChoice::kUnknown);
    EXPECT_NE(loaded.autostartError.find(entry.string()), std::string::npos)
        << loaded.autostartError;
    EXPECT_FALSE(GeneralModified(loaded, loaded));
    GeneralOptions shown = loaded;
    shown.autostart = c.choice;
    EXPECT_EQ(GeneralModified(loaded, shown), c.choice != AutostartChoice::kUnknown);
    bool restart = false;
    std::string error;
    // Keeping kUnknown counts as no change and saves. Choosing on or off fails with an error that
    // begins with the set_1 text.
    EXPECT_EQ(SaveGeneral(loaded, shown, exe_, restart, error), c.saved) << error;
    if (!c.saved) {
      EXPECT_EQ(error.rfind(Text("set_1") + "\n", 0), 0u) << error;
    }
    EXPECT_TRUE(fs::is_directory(entry / "inside")) << "the folder is not ours to remove";
  }

  // Once the entry can be read again, ticking writes it.
  fs::remove_all(entry);
  // With no entry at the path, the load reads autostart as off rather than unknown.
  const GeneralOptions loaded = LoadGeneralOptions(exe_);
  EXPECT_EQ(loaded.autostart, AutostartChoice::kOff);
  GeneralOptions shown = loaded;
  shown.autostart = AutostartChoice::kOn;
  bool restart = false;
  std::string error;
  ASSERT_TRUE(SaveGeneral(loaded, shown, exe_, restart, error)) << error;
  EXPECT_EQ(LoadGeneralOptions(exe_).autostart, AutostartChoice::kOn);
}

// Which language a list entry picks: by its position in the list as it was made, and only while the
// language file still holds that language.
TEST(LanguageChoiceTest, AnEntryPicksALanguageTheFileStillHolds) {
  // The list as it was built. The index refers to this list, not to the file's sections.
  const std::vector<std::string> offered = {"English", "German", "Russian"};
  const struct {
    int index;
    std::vector<std::string> inFile;
    const char* picked;
  } cases[] = {
      {1, {"English", "German", "Russian"}, "German"},
      {1, {"english", "GERMAN"}, "GERMAN"},                 // sections compare without case
      {1, {"Russian", "German"}, "German"},                 // the order of the file does not matter
      {2, {"English", "German"}, ""},                       // gone from the file
      {3, {"English", "German", "Russian", "French"}, ""},  // beyond the list
      {-1, {"English"}, ""},
      {0, {}, ""},
  };
  for (const auto& c : cases) {
    // The returned name uses the file's spelling ("GERMAN"). An index outside the list, or a
    // language no longer in the file, gives "".
    EXPECT_EQ(LanguageOfEntry(offered, c.index, c.inFile), c.picked) << c.index;
  }
}

// Each case writes a [Gate] section and reads it back with ReadProxySettings, which reports
// through its pointer whether the Proxy value was usable.
TEST_F(OptionsLogicTest, ProxySettingsReadLikeTheServiceWritesThem) {
  struct Case {
    const char* ini;
    bool use, valid;
    const char* host;
    int port;
  } cases[] = {
      {"", false, false, "", 0},
      {"Proxy=proxy.lan:3128\n", true, true, "proxy.lan", 3128},  // old file without ProxyUse
      {"ProxyUse=0\nProxy=proxy.lan:3128\n", false, true, "proxy.lan", 3128},
      {"ProxyUse=1\nProxy=proxy.lan\n", true, false, "", 0},
      {"ProxyUse=1\nProxy=proxy.lan:70000\n", true, false, "", 0},
      {"ProxyUse=1\nProxy=:8080\n", true, false, "", 0},
      {"ProxyUse=1\nProxy=h:80x\n", true, false, "", 0},
  };
  for (const Case& c : cases) {
    PutIni(std::string("[Gate]\n") + c.ini);
    // Starts valid at the opposite of the expected value, so the check proves ReadProxySettings
    // wrote it.
    bool valid = !c.valid;
    ProxyInfo p = ReadProxySettings(&valid);
    EXPECT_EQ(p.use, c.use) << c.ini;
    EXPECT_EQ(valid, c.valid) << c.ini;
    EXPECT_EQ(p.host, c.host) << c.ini;
    EXPECT_EQ(p.port, c.port) << c.ini;
  }
}

// ValidateConnection(loaded, shown, proxyChanged) checks the service address, and the proxy fields
// only when proxyChanged is set and the proxy is on. The message must equal the text for the
// expected key, or be empty.
TEST_F(OptionsLogicTest, ConnectionPageValidatesTheAddressAndTheProxy) {
  PutIni("[Gate]\nRegService=https://gate.example\n");
  const ConnectionOptions loaded = LoadConnectionOptions();
  EXPECT_EQ(loaded.address, "https://gate.example");
  // With no proxy stored, the port field loads as the text "0".
  EXPECT_EQ(loaded.proxyPort, "0");
  const char* kGate = "https://gate.example";
  struct Case {
    const char* name;
    const char* address;
    bool use;
    const char* host;
    const char* port;
    bool proxyChanged;
    ConnectionProblem::Field field;
    const char* key;
  } cases[] = {
      {"address cleared", "  ", false, "", "0", false, ConnectionProblem::kAddress, "set_5"},
      {"http", "http://gate.example", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_https"},
      {"no scheme", "gate.example:8443", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_https"},
      {"scheme only", "https://", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_invalid"},
      {"a path", "https://gate.example/accounts", false, "", "0", false,
       ConnectionProblem::kAddress, "set_address_invalid"},
      {"a user", "https://ann@gate.example", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_invalid"},
      {"a query", "https://gate.example?x=1", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_invalid"},
      {"a blank", "https://gate example", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_invalid"},
      {"port 0", "https://gate.example:0", false, "", "0", false, ConnectionProblem::kAddress,
       "set_address_invalid"},
      {"port 70000", "https://gate.example:70000", false, "", "0", false,
       ConnectionProblem::kAddress, "set_address_invalid"},
      {"port and slash", " HTTPS://localhost:8443/ ", false, "", "0", false,
       ConnectionProblem::kNone, ""},
      {"IPv6", "https://[::1]:8443", false, "", "0", false, ConnectionProblem::kNone, ""},
      {"empty host", kGate, true, " ", "8080", true, ConnectionProblem::kProxyHost, "set_6"},
      {"host with a blank", kGate, true, "pro xy", "8080", true, ConnectionProblem::kProxyHost,
       "set_6"},
      {"empty port", kGate, true, "proxy", "", true, ConnectionProblem::kProxyPort, "set_7"},
      {"proxy port 0", kGate, true, "proxy", "0", true, ConnectionProblem::kProxyPort, "set_8"},
      {"port 65536", kGate, true, "proxy", "65536", true, ConnectionProblem::kProxyPort, "set_8"},
      {"pasted text", kGate, true, "proxy", "80a", true, ConnectionProblem::kProxyPort, "set_8"},
      {"port 0, proxy off", kGate, false, "", "0", true, ConnectionProblem::kNone, ""},
      {"proxy unchanged", kGate, true, "", "", false, ConnectionProblem::kNone, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from the loaded options, so only the fields set below differ.
    ConnectionOptions shown = loaded;
    shown.address = c.address;
    shown.proxyUse = c.use;
    shown.proxyHost = c.host;
    shown.proxyPort = c.port;
    // The address must be https, without regard to case, with no user, path, query or blank. A
    // port must be 1 to 65535, and surrounding blanks and a trailing slash are accepted. "proxy
    // unchanged" passes with an empty host because proxyChanged is false.
    ConnectionProblem p = ValidateConnection(loaded, shown, c.proxyChanged);
    EXPECT_EQ(p.field, c.field) << c.name;
    EXPECT_EQ(p.message, *c.key ? Text(c.key) : "") << c.name;
  }
  // An address that was already empty may stay empty.
  PutIni("[Gate]\nRegService=\n");
  // The "address cleared" case fails only because the loaded address was not empty. Here both are
  // empty, so it passes.
  ConnectionOptions empty = LoadConnectionOptions();
  EXPECT_EQ(ValidateConnection(empty, empty, false).field, ConnectionProblem::kNone);
}

// Checks what SaveConnection writes and when it asks for a restart, together with how
// ServiceAddressChanged compares addresses.
TEST_F(OptionsLogicTest, ConnectionPageSavesThePlainAddressAndTheProxyOnlyWhenChanged) {
  PutIni("[Gate]\nRegService=https://gate.example\n");
  const ConnectionOptions loaded = LoadConnectionOptions();
  bool restart = true;
  std::string error;
  // Saving unchanged options must leave the file exactly as it was written and ask for no restart.
  ASSERT_TRUE(SaveConnection(loaded, loaded, false, restart, error));
  EXPECT_FALSE(restart);
  EXPECT_EQ(Ini(), "[Gate]\nRegService=https://gate.example\n");

  // The same service typed another way is no other service: nothing to sign out of.
  ConnectionOptions same = loaded;
  same.address = " https://gate.example/";
  EXPECT_FALSE(ServiceAddressChanged(loaded, same));

  // Another address is saved plain, signs out and leaves the camera service alone; the proxy
  // restarts it.
  ConnectionOptions shown = loaded;
  // Saved trimmed and without the trailing slash, as the check below shows, and with no restart.
  shown.address = " https://gate2.example:8443/ ";
  EXPECT_TRUE(ServiceAddressChanged(loaded, shown));
  ASSERT_TRUE(SaveConnection(loaded, shown, false, restart, error)) << error;
  EXPECT_FALSE(restart);
  EXPECT_EQ(ReadSetting(cfg::kRegService), "https://gate2.example:8443");

  shown.proxyUse = true;
  shown.proxyHost = "127.0.0.1";
  shown.proxyPort = "3128";
  shown.userName = "ann";
  shown.password = "s3cret";  // written even while authentication is off
  // The proxy is stored as "host:port" with ProxyAuth "0". The user name and password are still
  // stored, but the password is never stored as typed.
  ASSERT_TRUE(SaveConnection(loaded, shown, true, restart, error)) << error;
  EXPECT_TRUE(restart);
  EXPECT_EQ(ReadSetting(cfg::kProxy), "127.0.0.1:3128");
  EXPECT_EQ(ReadSetting(cfg::kProxyAuth), "0");
  EXPECT_EQ(Ini().find("s3cret"), std::string::npos);
  // kGateAddress is not written by this save.
  EXPECT_EQ(ReadSetting(cfg::kGateAddress), "") << "the unused key is not written";
  bool valid = false;
  ProxyInfo back = ReadProxySettings(&valid);
  EXPECT_TRUE(valid && back.use);
  EXPECT_EQ(back.userName, "ann");
  EXPECT_EQ(back.password, "s3cret");
}

// Only a changed link that is on is checked: one switched off is never started, and settings saved
// before stay as they are until they are edited.
TEST_F(OptionsLogicTest, MqttPageChecksAChangedLinkThatIsOn) {
  // Only the first line of a certificate file, which is enough for the CA check to find a file.
  config_.write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const std::string ca = (config_ / "ca.pem").string();
  // The same file named from the working folder: the service, which has another one, would miss
  // it.
  const std::string relativeCa =
      std::filesystem::relative(config_ / "ca.pem", std::filesystem::current_path()).string();
  using P = MqttProblem;
  struct Case {
    const char* name;
    bool enabled;
    std::string url, caFile, topic, discovery;
    P::Field field;
    const char* key;
  } cases[] = {
      {"defaults switched on", true, "mqtt://localhost:1883", "", "orvane", "homeassistant",
       P::kNone, ""},
      {"TLS to an IPv6 host, blanks around", true, " mqtts://[::1]:8883/ ", ca, " home/cams ", "",
       P::kNone, ""},
      {"off: nothing is checked", false, "http://broker", "/nowhere", "a/+", "#", P::kNone, ""},
      {"empty address", true, "  ", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"http", true, "http://broker", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"no scheme", true, "broker:1883", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"port 0", true, "mqtt://broker:0", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"a path", true, "mqtt://broker/cams", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"a user", true, "mqtt://ann@broker", "", "orvane", "", P::kUrl, "mqtt_urlBad"},
      {"missing CA file", true, "mqtts://broker", "/nowhere/ca.pem", "orvane", "", P::kCaFile,
       "mqtt_caFileBad"},
      {"CA folder", true, "mqtts://broker", config_.str(), "orvane", "", P::kCaFile,
       "mqtt_caFileBad"},
      {"relative CA path", true, "mqtts://broker", relativeCa, "orvane", "", P::kCaFile,
       "mqtt_caFileBad"},
      {"empty topic", true, "mqtt://broker", "", " ", "", P::kTopic, "mqtt_topicBad"},
      {"wildcard topic", true, "mqtt://broker", "", "home/+/cams", "", P::kTopic, "mqtt_topicBad"},
      {"empty topic level", true, "mqtt://broker", "", "home//cams", "", P::kTopic,
       "mqtt_topicBad"},
      {"wildcard prefix", true, "mqtt://broker", "", "orvane", "ha/#", P::kDiscovery,
       "mqtt_discoveryBad"},
      {"prefix ending in /", true, "mqtt://broker", "", "orvane", "ha/", P::kDiscovery,
       "mqtt_discoveryBad"},
  };
  // Loaded from an empty config, so each case changes only the fields set below against the stored
  // defaults.
  const MqttSettings loaded = ReadMqttSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqttSettings shown = loaded;
    shown.enabled = c.enabled;
    shown.url = c.url;
    shown.caFile = c.caFile;
    shown.topic = c.topic;
    shown.discovery = c.discovery;
    const MqttProblem p = ValidateMqtt(loaded, shown);
    EXPECT_EQ(p.field, c.field);
    if (*c.key == '\0') {
      EXPECT_EQ(p.message, "");
      continue;
    }
    // The page's text, then the reason the check gave, if any.
    EXPECT_EQ(p.message.rfind(Text(c.key), 0), 0u) << p.message;
    // For address problems, the message must include the reason ParseMqttBrokerAddress gives for
    // the trimmed address.
    if (c.field == P::kUrl) {
      std::string reason;
      ParseMqttBrokerAddress(TrimmedText(c.url), &reason);
      EXPECT_NE(p.message.find(reason), std::string::npos) << p.message;
    }
  }
  // A link saved on with an address that no longer passes is left alone until it is edited.
  PutIni("[Mqtt]\nEnabled=1\nUrl=broker\n");
  // An address of "broker" with no scheme passes while nothing has been edited, but editing any
  // field, here the user, makes it checked.
  const MqttSettings stored = ReadMqttSettings();
  EXPECT_EQ(ValidateMqtt(stored, stored).field, P::kNone);
  MqttSettings edited = stored;
  edited.user = "ann";
  EXPECT_EQ(ValidateMqtt(stored, edited).field, P::kUrl);
}

// Checks the stored forms SaveMqtt writes, when it asks for a restart, and its failure on a
// blocked settings file.
TEST_F(OptionsLogicTest, MqttPageSavesTheKeysWithTheirStoredFormsAndRestartsForAChange) {
  const MqttSettings loaded = ReadMqttSettings();
  bool restart = true;
  std::string error;
  ASSERT_TRUE(SaveMqtt(loaded, loaded, restart, error));
  EXPECT_FALSE(restart);
  // An unchanged save does not create the settings file at all.
  EXPECT_FALSE(std::filesystem::exists(SharedSettingsPath())) << "nothing changed, nothing written";

  MqttSettings shown = loaded;
  shown.enabled = true;
  shown.url = " mqtts://broker.lan:8883 ";
  shown.caFile = "/etc/ssl/certs/ca-certificates.crt ";
  shown.user = " ann ";
  shown.password = " pass word ";  // kept as typed, blanks and all
  shown.topic = "home/cams";
  shown.discovery = "";
  // Stored trimmed, with each character that is not allowed replaced by '-', so " panel one! "
  // becomes "panel-one-".
  shown.clientId = " panel one! ";
  EXPECT_TRUE(MqttChanged(loaded, shown));
  ASSERT_TRUE(SaveMqtt(loaded, shown, restart, error)) << error;
  EXPECT_TRUE(restart);
  const MqttSettings back = ReadMqttSettings();
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.url, "mqtts://broker.lan:8883");
  EXPECT_EQ(back.caFile, "/etc/ssl/certs/ca-certificates.crt");
  EXPECT_EQ(back.user, "ann");
  EXPECT_EQ(back.password, " pass word ");
  EXPECT_EQ(back.topic, "home/cams");
  EXPECT_EQ(back.discovery, "") << "an emptied prefix stays empty rather than the default";
  // Every text field except the password is stored trimmed.
  EXPECT_EQ(back.clientId, "panel-one-");
  // The password is stored under the stored-secret encoding, never as typed.
  EXPECT_EQ(Ini().find("pass word"), std::string::npos) << Ini();
  EXPECT_EQ(ReadSetting(cfg::kMqttPassword), EncodeStoredSecret(" pass word "));

  // The page opened again shows no change, also when the same values are typed again as before.
  EXPECT_FALSE(MqttChanged(back, back));
  // MqttChanged compares the forms that would be stored, so the untrimmed shown values equal what
  // was read back.
  EXPECT_FALSE(MqttChanged(back, shown));

  // The service only reads the link when it starts: a change restarts it while the link is on
  // before or after, and a change to a link that stays off is saved without one.
  struct Case {
    const char* name;
    bool before, after;
    bool restart;
  } cases[] = {
      {"switched on", false, true, true},
      {"switched off", true, false, true},
      {"edited while on", true, true, true},
      {"edited while off", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the link on or off and the topic "old", then changes the topic and
    // possibly the switch.
    PutIni(std::string("[Mqtt]\nEnabled=") + (c.before ? "1" : "0") + "\nTopic=old\n");
    const MqttSettings before = ReadMqttSettings();
    MqttSettings after = before;
    after.enabled = c.after;
    after.topic = "new";
    ASSERT_TRUE(SaveMqtt(before, after, restart, error)) << error;
    EXPECT_EQ(restart, c.restart);
    EXPECT_EQ(ReadSetting(cfg::kMqttTopic), "new");
  }

  // From here every write fails. Saving back to loaded is a real change, so the save is attempted
  // and must fail.
  BlockSettingsFile();
  EXPECT_FALSE(SaveMqtt(back, loaded, restart, error));
  EXPECT_FALSE(restart);
  EXPECT_EQ(error.rfind(Text("set_9") + "\n", 0), 0u) << error;
}

// LoadLogType and SaveLogType with levels 0 to 2. A stored value above 2 loads as 0.
TEST_F(OptionsLogicTest, LogLevelChangesRestartOrSendTheNormalLevel) {
  struct Case {
    int stored, chosen;
    bool write, restart, sendNormal;
  } cases[] = {
      {1, 0, true, false, true}, {2, 0, true, true, false}, {0, 1, true, true, false},
      {0, 2, true, true, false}, {1, 2, true, true, false}, {7, 0, false, false, false},
  };
  for (const Case& c : cases) {
    PutIni("[Logs]\nlogType=" + std::to_string(c.stored) + "\n");
    const int loaded = LoadLogType();
    // Stored 7 loads as 0, so choosing 0 is no change and nothing is written.
    EXPECT_EQ(loaded, c.stored > 2 ? 0 : c.stored);
    LogSaveResult r = SaveLogType(loaded, c.chosen);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.restartNeeded, c.restart) << c.stored << c.chosen;
    EXPECT_EQ(r.sendNormalLevel, c.sendNormal) << c.stored << c.chosen;
    // The file differs from the one written by PutIni exactly when the save wrote it.
    EXPECT_EQ(Ini() != "[Logs]\nlogType=" + std::to_string(c.stored) + "\n", c.write);
    // IsDetailedLog is true exactly when the effective level is 2: the chosen one after a write,
    // the loaded one otherwise.
    EXPECT_EQ(IsDetailedLog(), (c.write ? c.chosen : loaded) == 2);
  }
  PutIni("[Logs]\nlogType=1\n");
  // The level changes from 1 to 0, a change that would send the normal level, so the failure must
  // also clear sendNormalLevel.
  BlockSettingsFile();
  LogSaveResult r = SaveLogType(1, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.sendNormalLevel);
  // This error starts with the log_10 text followed by a blank and a newline.
  EXPECT_EQ(r.error.rfind(Text("log_10") + " \n", 0), 0u);
}

}  // namespace
}  // namespace orvane
