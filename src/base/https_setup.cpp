/*
 * Sets up libcurl handles for the panel's HTTPS requests. MakeCurlHandle initialises the library
 * once per process and hands out owned handles. PrepareHttps sets the shared protocol, TLS and
 * error options, and ApplyProxy then chooses the proxy. During each TLS set-up libcurl calls
 * OnSslContext, which adds the authorities of ORVANE_CA_FILE to the certificate store.
 */
#include "base/https_setup.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace orvane {

namespace {

// Adds the extra trusted authority file to the authorities libcurl already loaded.
CURLcode OnSslContext(CURL*, void* sslContext, void*) {
  // The variable is read again at each TLS set-up, so a change applies to the next connection;
  // when it is unset or empty, nothing is added.
  const char* caFile = std::getenv("ORVANE_CA_FILE");
  if (caFile && *caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // A file that cannot be loaded fails the transfer rather than letting it connect with fewer
    // authorities.
    if (X509_STORE_load_file(store, caFile) != 1) return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

}  // namespace

CurlHandle MakeCurlHandle() {
  static std::once_flag once;
  // call_once runs the global initialisation a single time, even when threads ask for handles at
  // the same moment.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // A null handle from curl_easy_init gives an empty pointer, and unique_ptr runs the deleter only
  // on a non-null handle.
  return CurlHandle(curl_easy_init(), curl_easy_cleanup);
}

void PrepareHttps(CURL* h, char* errorBuffer) {
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // This sets the lowest TLS version accepted; later versions remain allowed.
  curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
}

bool ApplyProxy(CURL* h, const ProxyInfo& proxy) {
  if (!proxy.use || proxy.host.empty() || proxy.port < 1 || proxy.port > 65535) {
    // An empty proxy text turns off every proxy, including one the environment names. A port of 0
    // or 70000, for example, lands here.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    return false;
  }
  // libcurl keeps copies of the texts.
  curl_easy_setopt(h, CURLOPT_PROXY, ("http://" + proxy.host).c_str());
  curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
  if (proxy.authenticate) {
    curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.userName.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
  return true;
}

}  // namespace orvane
