// The update check against the product web-site double, directly and through a real HTTP proxy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/l10n.h"
#include "base/proxy_settings.h"
#include "base/settings.h"
#include "support/http_proxy.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/web_double.h"
#include "updates/update_check.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The catalogue the site double serves. The fixture appends 20000 newlines before writing it, and
// the install test compares against that same enlarged text.
const char* kNewCatalogue =
    "<?xml version=\"1.0\"?>\n<cameras><manufacturer name=\"Acme\"><model id=\"7\">"
    "<name>Roadrunner 9</name><urls><jpg>/img.jpg</jpg></urls></model></manufacturer>"
    "<!-- padding so that a slow download takes a while: "
    "................................................................................ -->"
    "</cameras>\n";
// The catalogue on disk before every check. Tests compare Installed() with it byte for byte to
// show that a check replaced nothing.
const char* kInstalled =
    "<?xml version=\"1.0\"?>\n<cameras><manufacturer name=\"Old\"/></cameras>\n";

// Records what the check shows; downloads for real, and can cancel a download once it has begun.
struct SpyWindows : IUpdateWindows {
  // These record the texts passed to Message, OfferUpdate and OpenPage. `windows_ = {}` clears
  // them and also resets pressUpdate to true and cancelOnceStarted to false.
  std::vector<std::string> messages, offers, pages;
  // This is the answer given to every offer. False declines both the desktop offer and the
  // catalogue offer.
  bool pressUpdate = true;
  bool cancelOnceStarted = false;

  void Message(const std::string& text, const std::string&, bool) override {
    messages.push_back(text);
  }
  bool OfferUpdate(const std::string& text) override {
    offers.push_back(text);
    return pressUpdate;
  }
  // Downloads for real through DownloadToFile with the given proxy. When cancelOnceStarted is set,
  // a second thread waits until any bytes have arrived, then sets progress.cancel, so the cancel
  // lands in the middle of the transfer.
  DownloadResult Download(const std::string& url, const std::string& file, const ProxyInfo& proxy,
                          bool) override {
    DownloadProgress progress;
    std::thread canceller;
    if (cancelOnceStarted) {
      canceller = std::thread([&progress] {
        test::WaitFor([&] { return progress.received > 0; });
        progress.cancel = true;
      });
    }
    DownloadResult result = DownloadToFile(url, file, proxy, progress);
    // The canceller holds a reference to the local progress, so it must be joined before this
    // frame ends, whatever the download returned.
    if (canceller.joinable()) canceller.join();
    return result;
  }
  void OpenPage(const std::string& url) override { pages.push_back(url); }
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Both environment variables point into temp_ before InitFolders runs, so CameraModelsPath and
  // the cache resolve inside this test's folder. The installed catalogue is written only after
  // that.
  UpdateCheckTest() {
    // The authority lives for the whole program: made before TMPDIR points into this test.
    test::WebDouble::TrustTestCa();
    setenv("TMPDIR", temp_.str().c_str(), 1);
    setenv("XDG_CACHE_HOME", temp_.str().c_str(), 1);
    InitFolders();
    ResetL10n();
    files_.write("models.xml", std::string(kNewCatalogue) + std::string(20000, '\n'));
    std::ofstream(CameraModelsPath()) << kInstalled;
  }
  // Unsets the variables so the paths of this fixture do not carry into later tests.
  ~UpdateCheckTest() override {
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
  }

  // The caller's switches come first, then "--models" with the served file. The update URL setting
  // is repointed at the new double's feed, and the double must stay alive through the checks that
  // use it.
  std::unique_ptr<test::SiteDouble> Site(std::vector<std::string> switches = {}) {
    switches.insert(switches.end(), {"--models", (files_ / "models.xml").string()});
    auto site = std::make_unique<test::SiteDouble>(switches);
    WriteSetting(cfg::kUpdateUrl, site->feedUrl());
    return site;
  }
  // Builds a fresh UpdateChecker on each call. It shares the spy windows, a logger that appends to
  // log_, and the manual clock, so due-time decisions follow clock_ rather than real time.
  UpdateChecker::Outcome Check(bool automatic = false, bool forced = false) {
    UpdateChecker checker(
        windows_, [this](const std::string& line) { log_.push_back(line); }, clock_);
    return checker.Check(automatic, forced);
  }
  std::string Installed() const {
    std::ifstream in(CameraModelsPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The failure of the last download as the log line gave it.
  std::string Failure() const {
    for (const std::string& line : log_) {
      // Takes the first log line that contains the marker and returns what follows the next ": "
      // after it. For "Update: download error X: refused" this returns "refused". With no such
      // line it returns an empty string.
      const size_t at = line.find("Update: download error ");
      if (at != std::string::npos) return line.substr(line.find(": ", at + 22) + 2);
    }
    return {};
  }
  // A placeholder in the case table. The expected message is filled in after the check, because
  // the failure text comes from that run's log.
  static constexpr const char* kFeedFailure = "(the failed feed's message)";
  bool Logged(const std::string& part) const {
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // Authentication is switched on only when a user name is given. The ASSERT returns from this
  // helper only, not from the calling test.
  static void UseProxy(uint16_t port, const std::string& user = {}, const std::string& pw = {}) {
    ProxyInfo proxy;
    proxy.use = true;
    proxy.host = "127.0.0.1";
    proxy.port = port;
    proxy.authenticate = !user.empty();
    proxy.userName = user;
    proxy.password = pw;
    ASSERT_EQ(WriteProxySettings(proxy), "");
  }

  test::IsolatedEnvironment env_;
  test::TempDir temp_, files_;
  SpyWindows windows_;
  std::vector<std::string> log_;
  test::ManualClock clock_;
};

TEST_F(UpdateCheckTest, ANewerCatalogueIsDownloadedCheckedAndInstalled) {
  auto site = Site();
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kModelsInstalled);
  EXPECT_EQ(windows_.offers, std::vector<std::string>{Text("updateFile_NetworkCamerasList")});
  // Compares the installed file with the served text, including the appended newlines, so a
  // partial write would fail here.
  EXPECT_TRUE(Installed() == std::string(kNewCatalogue) + std::string(20000, '\n'));
  EXPECT_EQ(ReadSetting(cfg::kModelsVersion), "201301010");
  EXPECT_EQ(windows_.messages,
            std::vector<std::string>{Text("updateDownload_success_NetworkCamerasList")});
  EXPECT_TRUE(Logged("Check for updates: lastTime= now="));
  EXPECT_TRUE(Logged("Update: Network cameras models current version=201206250, new=201301010"));
  EXPECT_TRUE(Logged("Update: Network cameras models installing..."));
  // Only the length is checked, because the text depends on the clock.
  EXPECT_EQ(ReadSetting(cfg::kLastCheckTime).size(), 17u);
  // Every request carried the guest credentials (the double refuses others) and beat the caches.
  EXPECT_NE(site->requests().find("GET /updates/models.xml"), std::string::npos);
  EXPECT_TRUE(Logged("/updates/updates.xml?"));

  // Installed now: a second check finds nothing newer and says so.
  windows_ = {};
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kNoUpdate);
  EXPECT_EQ(windows_.messages, std::vector<std::string>{Text("updateForm_msgNoUpdate")});
}

TEST_F(UpdateCheckTest, ANewerDesktopProgramOffersItsPageFirst) {
  auto site = Site({"--desktop-version", "201301010"});
  windows_.pressUpdate = true;
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kPageOpened);
  ASSERT_EQ(windows_.offers.size(), 1u);
  EXPECT_EQ(windows_.offers[0],
            Text("updateFile_Desktop") + " 2.1 (build 345) " + Text("version_advanced"));
  EXPECT_EQ(windows_.pages, std::vector<std::string>{site->baseUrl() + "/download.html"});
  EXPECT_TRUE(Installed() == kInstalled);

  // A page that is no web address is never handed to the desktop.
  for (const char* page : {"file:///etc/passwd", "/usr/bin/xterm"}) {
    auto other = Site({"--desktop-version", "201301010", "--page-url", page});
    windows_ = {};
    EXPECT_EQ(Check(), UpdateChecker::Outcome::kFeedBroken) << page;
    EXPECT_TRUE(windows_.pages.empty()) << page;
    EXPECT_EQ(windows_.messages, std::vector<std::string>{Text("updateForm_badFeed")}) << page;
  }
  WriteSetting(cfg::kUpdateUrl, site->feedUrl());

  // Skipped, the catalogue is offered next; skipped too, nothing changes.
  windows_ = {};
  // Declining both offers gives two offers, opens no page and leaves the models version unchanged.
  windows_.pressUpdate = false;
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kSkipped);
  EXPECT_EQ(windows_.offers.size(), 2u);
  EXPECT_TRUE(windows_.pages.empty());
  EXPECT_EQ(ReadSetting(cfg::kModelsVersion), "201206250");
}

TEST_F(UpdateCheckTest, WithoutAnUpdateSourceOnlyAManualCheckSaysSo) {
  // An empty URL and the default URL both count as having no source.
  for (const char* url : {"", cfg::kDefaultUpdateUrl.data()}) {
    WriteSetting(cfg::kUpdateUrl, url);
    windows_ = {};
    // An automatic check stays silent even when forced. Only the manual check below shows the
    // no-source message.
    EXPECT_EQ(Check(true, true), UpdateChecker::Outcome::kNoSource) << url;
    EXPECT_TRUE(windows_.messages.empty()) << url;
    EXPECT_EQ(Check(), UpdateChecker::Outcome::kNoSource) << url;
    EXPECT_EQ(windows_.messages, std::vector<std::string>{Text("updateForm_noSource")}) << url;
    // Nothing was logged by either check, and the last check time stays empty.
    EXPECT_TRUE(log_.empty()) << "nothing was fetched";
    EXPECT_EQ(ReadSetting(cfg::kLastCheckTime), "");
  }
}

TEST_F(UpdateCheckTest, FailedOrBrokenDownloadsLeaveTheInstalledCatalogue) {
  struct Case {
    std::vector<std::string> switches;
    bool automatic;
    UpdateChecker::Outcome outcome;
    std::vector<std::string> messages;
    const char* logged;
  } cases[] = {
      {{"--feed", "missing"},
       false,
       UpdateChecker::Outcome::kFeedFailed,
       {kFeedFailure},
       "the server answered 404"},
      {{"--feed", "missing"}, true, UpdateChecker::Outcome::kFeedFailed, {}, "answered 404"},
      {{"--feed", "notxml"},
       false,
       UpdateChecker::Outcome::kFeedBroken,
       {Text("updateForm_badFeed")},
       "not well-formed XML"},
      {{"--download", "truncated"},
       false,
       UpdateChecker::Outcome::kModelsFailed,
       {Text("updateDownload_error")},
       "Update: download error"},
      {{"--download", "huge"},
       false,
       UpdateChecker::Outcome::kModelsFailed,
       {Text("updateDownload_error")},
       "larger than"},
      {{"--download", "missing"},
       false,
       UpdateChecker::Outcome::kModelsFailed,
       {Text("updateDownload_error")},
       "answered 404"},
      {{"--models-version", "2013010101"},
       false,
       UpdateChecker::Outcome::kNoUpdate,
       {"Incorrect version: 2013010101", Text("updateForm_msgNoUpdate")},
       "No updates needed"},
  };
  // Each case starts with no last check time, no models version and the old catalogue on disk, so
  // no case depends on the one before it.
  for (const Case& c : cases) {
    auto site = Site(c.switches);
    windows_ = {};
    log_.clear();
    WriteSetting(cfg::kLastCheckTime, "");
    WriteSetting(cfg::kModelsVersion, "");
    std::ofstream(CameraModelsPath()) << kInstalled;
    // The case's second switch labels the case in failure output.
    EXPECT_EQ(Check(c.automatic, true), c.outcome) << c.switches[1];
    // A failed feed is named with the address and the failure.
    std::vector<std::string> expected = c.messages;
    for (std::string& text : expected) {
      if (text == kFeedFailure)
        text = FillIn(Text("updateDownload_availupdates_error"), {site->feedUrl(), Failure()});
    }
    EXPECT_EQ(windows_.messages, expected) << c.switches[1];
    EXPECT_TRUE(Logged(c.logged)) << c.switches[1];
    EXPECT_TRUE(Installed() == kInstalled) << c.switches[1];
    // The version setting was cleared above, yet it reads back as the installed catalogue's
    // version after every failure.
    EXPECT_EQ(ReadSetting(cfg::kModelsVersion), "201206250") << c.switches[1];
    // The last check time advances whether the check succeeded or failed.
    EXPECT_EQ(ReadSetting(cfg::kLastCheckTime).size(), 17u) << "moved even when it failed";
  }

  // A well-formed download that names no model is refused before it replaces anything.
  files_.write("models.xml",
               "<?xml version=\"1.0\"?><cameras><manufacturer name=\"x\"/></cameras>");
  auto site = Site();
  windows_ = {};
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kModelsFailed);
  EXPECT_EQ(windows_.messages, std::vector<std::string>{Text("updateDownload_badCatalogue")});
  EXPECT_TRUE(Installed() == kInstalled);
}

TEST_F(UpdateCheckTest, ACancelledDownloadSaysNothingAndChangesNothing) {
  // The slow download gives the canceller time to act after the first bytes arrive.
  auto site = Site({"--download", "slow"});
  windows_.cancelOnceStarted = true;
  // Cancelling counts as a failed models download, but no message is shown; only the log records
  // it.
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kModelsFailed);
  EXPECT_TRUE(windows_.messages.empty());
  EXPECT_TRUE(Logged("Update: Cancelled downloading"));
  EXPECT_TRUE(Installed() == kInstalled);
  EXPECT_EQ(ReadSetting(cfg::kModelsVersion), "201206250");
}

TEST_F(UpdateCheckTest, AnAutomaticCheckWaitsSevenDaysUnlessForced) {
  using std::chrono::hours;
  auto site = Site();
  // The last check is recorded as now, then the clock moves 166 hours ahead, two short of seven
  // days. The automatic check is not due and logs nothing.
  WriteSetting(cfg::kLastCheckTime, CheckTimeText(clock_.SystemNow()));
  clock_.Advance(hours(24 * 7 - 2));
  EXPECT_EQ(Check(true, false), UpdateChecker::Outcome::kNotDue);
  EXPECT_TRUE(log_.empty());
  // Forcing runs the check anyway and moves the last check time to the clock's current value.
  EXPECT_EQ(Check(true, true), UpdateChecker::Outcome::kModelsInstalled);
  EXPECT_EQ(ReadSetting(cfg::kLastCheckTime), CheckTimeText(clock_.SystemNow()));
  // Seven days after the forced check the automatic one runs.
  clock_.Advance(hours(24 * 7 + 2));
  EXPECT_EQ(Check(true, false), UpdateChecker::Outcome::kNoUpdate);
}

TEST_F(UpdateCheckTest, TheCheckGoesThroughTheProxyWithAndWithoutAuthentication) {
  auto site = Site();
  // The tunnel target the proxy's log must show, proving the request went through the proxy.
  const std::string connect = "127.0.0.1:" + std::to_string(site->port());
  {
    test::HttpProxy proxy;
    UseProxy(proxy.port());
    EXPECT_EQ(Check(), UpdateChecker::Outcome::kModelsInstalled);
    EXPECT_NE(proxy.log().find(connect), std::string::npos) << proxy.log();
  }
  // Clearing the version lets the next check install the catalogue again.
  WriteSetting(cfg::kModelsVersion, "");
  {
    test::HttpProxy proxy("ann", "right");
    UseProxy(proxy.port(), "ann", "right");
    windows_ = {};
    EXPECT_EQ(Check(), UpdateChecker::Outcome::kModelsInstalled);
    EXPECT_NE(proxy.log().find(connect), std::string::npos) << proxy.log();

    // A wrong password fails the feed. The message and the log both carry the proxy's tunnel
    // error.
    UseProxy(proxy.port(), "ann", "wrong");
    windows_ = {};
    log_.clear();
    EXPECT_EQ(Check(), UpdateChecker::Outcome::kFeedFailed);
    ASSERT_EQ(windows_.messages.size(), 1u);
    EXPECT_EQ(windows_.messages[0],
              FillIn(Text("updateDownload_availupdates_error"), {site->feedUrl(), Failure()}));
    EXPECT_NE(windows_.messages[0].find("CONNECT tunnel failed"), std::string::npos);
    EXPECT_TRUE(Logged("CONNECT tunnel failed")) << log_.back();
  }
  // A proxy that is not there: the feed is not fetched behind its back.
  WriteSetting(cfg::kModelsVersion, "");
  // Nothing listens on this port. The check fails rather than fetching the feed directly.
  UseProxy(test::FreePort());
  windows_ = {};
  EXPECT_EQ(Check(), UpdateChecker::Outcome::kFeedFailed);
}

}  // namespace
}  // namespace orvane
