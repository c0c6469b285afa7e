/*
 * Runs one update check from end to end. It decides from the settings whether a check is due,
 * fetches and parses the feed, offers a newer desktop program's page and then a newer camera-model
 * catalogue, and downloads and installs that catalogue. Every question, message and download goes
 * through IUpdateWindows. Check allows one run at a time, and Run returns an Outcome at its first
 * decisive step.
 */
#include "updates/update_check.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "base/l10n.h"
#include "base/netcam_catalogue.h"
#include "base/settings.h"
#include "platform/user_folders.h"
#include "updates/catalogue_check.h"
#include "updates/update_feed.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

std::string ModelsVersion() {
  std::string version = ReadSetting(cfg::kModelsVersion);
  // An empty setting falls back to the default version, which Run then writes back so that the
  // setting is filled.
  return version.empty() ? std::string(cfg::kDefaultModelsVersion) : version;
}

std::string ReadFile(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  // Reading one byte past limit lets a larger file come back too long, so the feed parser refuses
  // it instead of reading a cut-off copy; a file that cannot be opened gives an empty text.
  std::string text(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

bool PrepareUpdatesFolder(const std::string& folder, std::string& error) {
  // The folders above it (the user's cache) are made as the user's own.
  const fs::path path = fs::path(folder).parent_path();
  return !UserSubFolder(path.parent_path().string(), path.filename().string(), error).empty();
}

UpdateChecker::UpdateChecker(IUpdateWindows& windows, LogSink log, const Clock& clock)
    : windows_(windows), log_(std::move(log)), clock_(clock) {}

void UpdateChecker::Log(const std::string& line) const {
  if (log_) log_(line);
}

UpdateChecker::Outcome UpdateChecker::Check(bool automatic, bool forced) {
  // The dialogs run nested event loops, so a second check can arrive while one waits for the user;
  // it gets kBusy instead of a second run.
  if (running_) return Outcome::kBusy;
  running_ = true;
  const Outcome outcome = Run(automatic, forced);
  running_ = false;
  return outcome;
}

bool UpdateChecker::Download(const std::string& url, const std::string& file,
                             const ProxyInfo& proxy, bool showProgress, const char* errorKey,
                             std::string* error) {
  // A random query suffix keeps caches between here and the server from answering with an old
  // copy.
  const std::string address = CacheBustedUrl(url, std::random_device{}());
  Log("Update: downloading " + address + " to " + file);
  const DownloadResult result = windows_.Download(address, file, proxy, showProgress);
  if (result.ok) return true;
  // A cancel is only logged: no message is shown, and error is left as it was.
  if (result.cancelled) {
    Log("Update: Cancelled downloading " + address);
  } else {
    Log("Update: download error " + address + ": " + result.error);
    if (error) *error = result.error;
    // Without errorKey no box is shown here, which lets the feed download report its own failure.
    if (errorKey) windows_.Message(Text(errorKey), Text("updateFileForm_caption"), false);
  }
  return false;
}

UpdateChecker::Outcome UpdateChecker::Run(bool automatic, bool forced) {
  const SystemTime now = clock_.SystemNow();
  const std::string url = ReadSetting(cfg::kUpdateUrl);
  // Without a feed of its own the product has nothing to ask: the automatic check stays quiet, a
  // manual one says so.
  if (!UpdateSourceSet(url)) {
    if (!automatic) windows_.Message(Text("updateForm_noSource"), Text("updateForm_caption"), true);
    return Outcome::kNoSource;
  }
  const std::string lastTime = ReadSetting(cfg::kLastCheckTime);
  if (DecideCheck(automatic, forced, ReadSetting(cfg::kAutoCheck), lastTime, now) !=
      AutoCheckDecision::kRun)
    return Outcome::kNotDue;

  const std::string nowText = CheckTimeText(now);
  Log("Check for updates: lastTime=" + lastTime + " now=" + nowText);
  WriteSetting(cfg::kUpdateUrl, url);
  // The check time is written before the feed is fetched, so a failed automatic check still waits
  // its week like a good one.
  WriteSetting(cfg::kLastCheckTime, nowText);
  WriteSetting(cfg::kModelsVersion, ModelsVersion());

  const std::string folder = UpdatesFolder();
  std::string error;
  const ProxyInfo proxy = ReadProxySettings();
  const std::string feedFile = folder + "updates.xml";
  std::string failure;
  if (!PrepareUpdatesFolder(folder, error) ||
      !Download(url, feedFile, proxy, false, nullptr, &failure)) {
    if (!error.empty()) Log("Update: " + error);
    // The message names the folder's problem when there is one, and otherwise the download's.
    if (!automatic)
      windows_.Message(
          FillIn(Text("updateDownload_availupdates_error"), {url, error.empty() ? failure : error}),
          Text("updateForm_caption"), false);
    return Outcome::kFeedFailed;
  }

  UpdateFeed feed;
  if (!ParseUpdateFeed(ReadFile(feedFile, kMaxFeedBytes),
                       NewsLanguageCode(L10n().CurrentLanguage()), feed, error)) {
    Log("Update: the update list cannot be read: " + error);
    if (!automatic) windows_.Message(Text("updateForm_badFeed"), Text("updateForm_caption"), false);
    return Outcome::kFeedBroken;
  }

  auto newer = [this](const std::string& installed, const std::string& offered) {
    const VersionVerdict verdict = CompareVersion(installed, offered);
    // An offered version that is not 9 characters long gets a box even in an automatic check, and
    // counts as not newer.
    if (verdict == VersionVerdict::kIncorrect)
      windows_.Message("Incorrect version: " + offered, Text("updateFileForm_caption"), false);
    return verdict == VersionVerdict::kNewer;
  };

  bool noUpdate = true;
  if (feed.desktop.found) {
    const FeedItem& item = feed.desktop;
    Log("Update: Desktop current version=" + std::string(kProgramVersionCode) +
        ", new=" + item.version);
    if (newer(std::string(kProgramVersionCode), item.version)) {
      noUpdate = false;
      const std::string shown = FormatVersion(Text("abt_3short"), VersionNumbers(item.prodversion));
      std::string offer = Text("updateFile_Desktop") + " " + shown;
      const std::string suffix = Text("version_advanced");
      if (!suffix.empty()) offer += " " + suffix;
      // Skipping the desktop program falls through to the catalogue, so both can be offered in one
      // check.
      if (windows_.OfferUpdate(offer)) {
        // Only a web page is handed to the browser, never a file or a program.
        if (!IsWebAddress(item.pageurl)) {
          Log("Update: the download page is not a web address: " + item.pageurl);
          windows_.Message(Text("updateForm_badFeed"), Text("updateForm_caption"), false);
          return Outcome::kFeedBroken;
        }
        windows_.OpenPage(item.pageurl);
        return Outcome::kPageOpened;
      }
    }
  }

  if (feed.models.found) {
    const FeedItem& item = feed.models;
    const std::string installed = ModelsVersion();
    Log("Update: Network cameras models current version=" + installed + ", new=" + item.version);
    if (newer(installed, item.version)) {
      // noUpdate turns false once anything newer is found, even if the user skips it, and that
      // makes the result kSkipped.
      noUpdate = false;
      if (windows_.OfferUpdate(Text("updateFile_NetworkCamerasList")))
        return InstallModels(item, proxy, folder);
    }
  }

  if (!automatic && noUpdate) {
    Log("Update: No updates needed");
    windows_.Message(Text("updateForm_msgNoUpdate"), "", true);
    return Outcome::kNoUpdate;
  }
  // An automatic check with nothing newer returns quietly.
  return noUpdate ? Outcome::kNoUpdate : Outcome::kSkipped;
}

UpdateChecker::Outcome UpdateChecker::InstallModels(const FeedItem& item, const ProxyInfo& proxy,
                                                    const std::string& folder) {
  const std::string file = folder + "orvane_netcams.xml";
  if (!Download(item.url, file, proxy, true, "updateDownload_error")) return Outcome::kModelsFailed;
  // The catalogue is checked before it is installed, so a refused file never replaces the
  // installed one.
  const std::string problem = CatalogueProblem(file);
  if (!problem.empty()) {
    Log("Update: the downloaded catalogue is refused: " + problem);
    windows_.Message(Text("updateDownload_badCatalogue"), Text("updateFileForm_caption"), false);
    return Outcome::kModelsFailed;
  }
  Log("Update: Network cameras models installing...");
  const std::string error = InstallNetcamCatalogueFrom(file);
  if (!error.empty()) {
    Log("Update: the catalogue cannot be installed: " + error);
    windows_.Message(Text("updateDownload_error") + "\n" + error, Text("updateFileForm_caption"),
                     false);
    return Outcome::kModelsFailed;
  }
  WriteSetting(cfg::kUpdateUrl, ReadSetting(cfg::kUpdateUrl));
  // The new version is recorded only after the install succeeds, so a failed install is offered
  // again next time.
  WriteSetting(cfg::kModelsVersion, item.version);
  windows_.Message(Text("updateDownload_success_NetworkCamerasList"), Text("updateForm_caption"),
                   false);
  return Outcome::kModelsInstalled;
}

}  // namespace orvane
