/*
 * Runs one blocking libcurl transfer per Request, with three callbacks sharing a Transfer record.
 * OnHeader records the status line and the Server check, OnBody collects the body up to
 * WebServiceState::kMaxReplyBytes, and OnProgress ends the transfer once aborted_ is set. After
 * the transfer, an oversized body or a libcurl error is folded into the reply's error.
 */
#include "account/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "account/web_service_state.h"
#include "base/https_setup.h"

namespace orvane {

namespace {

constexpr const char* kUserAgent = "Orvane Desktop/" ORVANE_VERSION;
constexpr const char* kOversized = "The reply is too large";

struct Transfer {
  const std::atomic<bool>* aborted = nullptr;
  HttpReply* reply = nullptr;
  bool oversized = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (transfer->reply->body.size() + n > WebServiceState::kMaxReplyBytes) {
    transfer->oversized = true;
    // Returning less than was given makes libcurl end the transfer with a write error; the flag
    // lets Request tell this apart from other failures.
    return 0;  // ends the transfer
  }
  transfer->reply->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  // Each status line, including an interim one such as 100 Continue, replaces the one before, so
  // the reply keeps the final answer's.
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    transfer->reply->statusLine = line;
    transfer->reply->homeService = false;  // a new answer (after an interim one) starts afresh
  } else if (IsHomeServiceHeader(line)) {
    transfer->reply->homeService = true;
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes libcurl abort the transfer. libcurl calls this only because
  // CURLOPT_NOPROGRESS is turned off below.
  return static_cast<Transfer*>(user)->aborted->load() ? 1 : 0;
}

}  // namespace

bool IsHomeServiceHeader(std::string_view line) {
  constexpr std::string_view kName = "server:";
  if (line.size() < kName.size()) return false;
  for (size_t i = 0; i < kName.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return false;
  line.remove_prefix(kName.size());
  // When the value is only blanks, std::min turns npos into the whole length, so the rest becomes
  // empty and the check fails. For example, "SERVER:\torvane_accountd" matches.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  return line.starts_with(kHomeServiceServer);
}

HttpReply WebClient::Request(const std::string& method, const std::string& url,
                             const std::string& user, const std::string& password,
                             const std::string& contentType, const std::string& body) {
  HttpReply reply;
  if (aborted_) {
    reply.error = "The request was cancelled";
    return reply;
  }
  CurlHandle curl = MakeCurlHandle();
  if (!curl) {
    reply.error = "Cannot create an HTTP client";
    return reply;
  }
  CURL* h = curl.get();
  Transfer transfer{&aborted_, &reply};
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: text/html, */*");
  headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
  // An empty Expect header keeps libcurl from sending Expect: 100-continue with a PUT body and
  // waiting for the interim answer.
  headers = curl_slist_append(headers, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                         curl_slist_free_all);

  PrepareHttps(h, errorBuffer);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // An empty proxy turns off every proxy, including those named by environment variables.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (method == "PUT") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
    // libcurl does not copy POSTFIELDS; body is the caller's reference, so it outlives
    // curl_easy_perform.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  reply.status = int(status);
  // Oversized is checked first because the cut transfer also ends with a libcurl error. The status
  // from headers already received is kept, and the partial body is dropped.
  if (transfer.oversized) {
    reply.body.clear();
    reply.error = kOversized;
  } else if (code != CURLE_OK) {
    reply.status = 0;
    reply.statusLine.clear();
    reply.body.clear();
    // The text left in errorBuffer is preferred; when it is empty, the generic text for the code
    // is used.
    reply.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return reply;
}

}  // namespace orvane
