/*
 * Tests an account service address with libcurl on the calling thread. It first sends one HTTPS
 * GET with the guest credentials. When the peer's certificate is refused, it makes a second,
 * connect-only transfer with verification off, just to collect the certificate's fingerprint. Both
 * transfers go through Run, which caps the reply body, honours the abort flag through the progress
 * callback, and fills the same probe object.
 */
#include "options/account_service_probe.h"

#include <memory>
#include <string_view>

#include "base/https_setup.h"
#include "base/product.h"
#include "platform/self_signed_certificate.h"

namespace orvane {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kRequestTimeoutSeconds = 20;
constexpr size_t kMaxReplyBytes = 64 * 1024;

// This is the write callback, and it keeps at most kMaxReplyBytes of body. Returning 0, which is
// fewer bytes than offered, makes libcurl end the transfer with a write error, so an oversized
// reply fails instead of growing.
size_t KeepLittle(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kMaxReplyBytes) return 0;
  body->append(data, n);
  return n;
}

// A non-zero return from this progress callback aborts the transfer. Setting the shared flag
// therefore ends a running test at libcurl's next progress call.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The fingerprint of the first certificate of the chain that libcurl collected.
std::string ServerFingerprint(CURL* h) {
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1)
    return {};
  for (curl_slist* field = info->certinfo[0]; field; field = field->next) {
    const std::string_view text(field->data);
    // libcurl lists each certificate's fields as "Name:value" texts. substr(5) drops exactly the
    // five characters of "Cert:" and leaves the PEM text.
    if (text.starts_with("Cert:")) return PemCertificateFingerprint(text.substr(5));
  }
  return {};
}

// One transfer: the guest lookup, or with `handshakeOnly` just the TLS handshake without checking
// the certificate. Returns libcurl's code and fills the probe's status, fingerprint and error.
CURLcode Run(const std::string& url, const std::string& address, bool handshakeOnly,
             const std::atomic<bool>& abort, AccountServiceProbe& probe) {
  CurlHandle curl = MakeCurlHandle();
  if (!curl) {
    probe.error = "Cannot create an HTTP client";
    return CURLE_FAILED_INIT;
  }
  CURL* h = curl.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string body;
  PrepareHttps(h, errorBuffer);
  // An empty proxy string makes libcurl use no proxy at all, even one named in the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
  // Progress reporting must be switched on here, or libcurl never calls the abort callback set
  // next.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, KeepLittle);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  if (handshakeOnly) {
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  } else {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(h, CURLOPT_USERNAME, kServiceUser);
    curl_easy_setopt(h, CURLOPT_PASSWORD, kGuestAccessCode);
  }
  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The handshake-only run sends no request, so the lookup's status stays as the first run left
    // it.
    if (!handshakeOnly) probe.status = int(status);
    probe.fingerprint = ServerFingerprint(h);
  } else if (probe.error.empty()) {
    // The abort flag is tested first, so a cancelled test reads "cancelled" instead of libcurl's
    // text for an aborted transfer.
    probe.error = abort ? "cancelled" : errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return code;
}

}  // namespace

bool IsAccountServiceStatus(int status) {
  return status == 200 || status == 201 || status == 401 || status == 404 || status == 409;
}

AccountServiceProbe ProbeAccountService(const std::string& address, const std::string& email,
                                        const std::atomic<bool>& abort) {
  AccountServiceProbe probe;
  const std::string url = address + "/gateway/find/account/" + email;
  const CURLcode code = Run(url, address, false, abort, probe);
  if (code == CURLE_OK) {
    probe.reachable = true;
    // A completed lookup means the TLS setup made by PrepareHttps accepted the certificate. Both
    // flags are set whatever HTTP status came back.
    probe.trusted = true;
  } else if (code == CURLE_PEER_FAILED_VERIFICATION && !abort) {
    // The server answered with a certificate the panel does not trust: show which one it is.
    probe.reachable = Run(url, address, true, abort, probe) == CURLE_OK;
  }
  return probe;
}

}  // namespace orvane
