#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/proxy_settings.h"
#include "updates/catalogue_check.h"

namespace orvane {

// Shared between a running download and whoever watches it; any thread may read it or cancel.
struct DownloadProgress {
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> total{0};  // the announced Content-Length, 0 until known
  std::atomic<bool> cancel{false};
};

struct DownloadResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // why it failed, for the log
};

// Fetches an https address into `fileName` (created or emptied, never through a symbolic link)
// with Basic authentication as the product's guest, through the proxy when its use flag is set
// (Basic proxy authentication when it asks for it). Redirects are followed, https only. Success
// needs an HTTP 200 answer with a Content-Length of at least 1 that the file matches; a reply
// larger than `maxBytes` is refused, a transfer that stalls for a minute ends. A partly written
// file stays where it is.
DownloadResult DownloadToFile(const std::string& url, const std::string& fileName,
                              const ProxyInfo& proxy, DownloadProgress& progress,
                              int64_t maxBytes = kMaxCatalogueBytes);

// The progress text: received and announced size in kilobytes ("12 / 40 Kb").
std::string ProgressText(int64_t received, int64_t total);

}  // namespace orvane
