#pragma once

#include <functional>
#include <string>

#include "base/proxy_settings.h"
#include "platform/clock.h"
#include "updates/update_download.h"
#include "updates/update_feed.h"
#include "updates/update_rules.h"

namespace orvane {

// What the update check shows and asks; the windows implement it, tests record it.
class IUpdateWindows {
 public:
  virtual ~IUpdateWindows() = default;
  // A message box with OK; an empty caption means the application title.
  virtual void Message(const std::string& text, const std::string& caption, bool information) = 0;
  // The update dialog for one item; true when the user pressed Update.
  virtual bool OfferUpdate(const std::string& itemText) = 0;
  // Runs the download to its end; with `showProgress` the progress window shows it and may cancel.
  virtual DownloadResult Download(const std::string& url, const std::string& fileName,
                                  const ProxyInfo& proxy, bool showProgress) = 0;
  virtual void OpenPage(const std::string& url) = 0;
};

// The update check: reads updates.xml from the product web site, offers the newer desktop program's
// page and downloads and installs a newer camera-model catalogue. One check runs at a time.
class UpdateChecker {
 public:
  using LogSink = std::function<void(const std::string&)>;

  enum class Outcome {
    kNotDue,           // automatic check switched off or too soon
    kNoSource,         // no update source is set up
    kBusy,             // another check is running
    kFeedFailed,       // the feed could not be fetched
    kFeedBroken,       // the feed is not a feed
    kNoUpdate,         // nothing newer
    kSkipped,          // something newer, the user skipped it
    kPageOpened,       // the desktop program's page was opened
    kModelsInstalled,  // the newer catalogue replaced the installed one
    kModelsFailed,     // its download or check failed; the installed one stays
  };

  // `log` gets every log line (the panel hands them to the service). The check times come from
  // `clock`'s calendar time.
  UpdateChecker(IUpdateWindows& windows, LogSink log, const Clock& clock = Clock::System());

  Outcome Check(bool automatic, bool forced);
  bool running() const { return running_; }

 private:
  Outcome Run(bool automatic, bool forced);
  // False with the reason in `error` (empty when cancelled).
  bool Download(const std::string& url, const std::string& file, const ProxyInfo& proxy,
                bool showProgress, const char* errorKey, std::string* error = nullptr);
  Outcome InstallModels(const FeedItem& item, const ProxyInfo& proxy, const std::string& folder);
  void Log(const std::string& line) const;

  IUpdateWindows& windows_;
  LogSink log_;
  const Clock& clock_;
  bool running_ = false;
};

// The download folder, made readable by this user only; false with `error` when it cannot be made
// or belongs to someone else.
bool PrepareUpdatesFolder(const std::string& folder, std::string& error);

}  // namespace orvane
