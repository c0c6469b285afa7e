/*
 * Downloads one address into a file with libcurl, with a size cap, a stall timeout and an
 * exact-length check. OnBody writes each chunk straight to the open file, and OnProgress publishes
 * the announced size and polls the cancel flag. Both share one Sink with DownloadToFile, which
 * afterwards turns the flags and curl's answer into one DownloadResult. DownloadProgress is the
 * only state another thread sees.
 */
#include "updates/update_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/https_setup.h"
#include "base/product.h"

namespace orvane {

namespace {

constexpr const char* kUserAgent = "Orvane Desktop/" ORVANE_VERSION;

struct Sink {
  int fd = -1;
  int64_t written = 0;
  int64_t maxBytes = 0;
  DownloadProgress* progress = nullptr;
  bool tooLarge = false;
  bool writeFailed = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Returning fewer bytes than given makes curl abort with a write error; tooLarge records why.
  if (sink->written + static_cast<int64_t>(n) > sink->maxBytes) {
    sink->tooLarge = true;
    return 0;
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(sink->fd, data + done, n - done);
    // An interrupted write is retried, a short write continues where it stopped, and a zero-byte
    // write counts as a failure.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      sink->writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  sink->written += static_cast<int64_t>(n);
  sink->progress->received = sink->written;
  return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  if (total > 0) {
    sink->progress->total = total;
    // A nonzero return aborts the transfer, so an announced size over the cap stops it before the
    // body arrives.
    if (total > sink->maxBytes) {
      sink->tooLarge = true;
      return 1;
    }
  }
  return sink->progress->cancel.load() ? 1 : 0;
}

}  // namespace

std::string ProgressText(int64_t received, int64_t total) {
  // For 12500 of 40000 bytes this gives "12 / 40 Kb"; the +1 matches the bar's range in the
  // progress window.
  return std::to_string(received / 1024) + " / " + std::to_string(total / 1024 + 1) + " Kb";
}

DownloadResult DownloadToFile(const std::string& url, const std::string& fileName,
                              const ProxyInfo& proxy, DownloadProgress& progress,
                              int64_t maxBytes) {
  DownloadResult result;
  progress.received = 0;
  progress.total = 0;
  Sink sink;
  sink.maxBytes = maxBytes;
  sink.progress = &progress;
  // O_NOFOLLOW refuses a symbolic link at fileName, O_TRUNC empties an old file, and 0600 limits a
  // new one to this user.
  sink.fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (sink.fd < 0) {
    result.error = "Can not create file " + fileName + ": " + std::strerror(errno);
    return result;
  }
  CurlHandle curl = MakeCurlHandle();
  if (!curl) {
    close(sink.fd);
    result.error = "Cannot create an HTTP client";
    return result;
  }
  CURL* h = curl.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                         curl_slist_free_all);
  PrepareHttps(h, errorBuffer);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(h, CURLOPT_USERNAME, "service");
  curl_easy_setopt(h, CURLOPT_PASSWORD, kGuestAccessCode);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // A transfer slower than 1 byte per second for 60 seconds ends.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  ApplyProxy(h, proxy);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const bool closed = close(sink.fd) == 0;

  // Each earlier cause also makes curl fail, because cancel and an oversize reply abort through
  // the callbacks; checking them first lets their own message win over curl's.
  result.cancelled = progress.cancel.load();
  if (result.cancelled) {
    result.error = "cancelled";
  } else if (sink.tooLarge) {
    result.error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
  } else if (sink.writeFailed || !closed) {
    result.error = "cannot write " + fileName;
  } else if (code != CURLE_OK) {
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  } else if (status != 200) {
    result.error = "the server answered " + std::to_string(status);
  } else if (length < 1) {
    result.error = "the reply has no Content-Length";
  } else if (length != sink.written) {
    result.error =
        "received " + std::to_string(sink.written) + " of " + std::to_string(length) + " bytes";
  } else {
    result.ok = true;
  }
  return result;
}

}  // namespace orvane
