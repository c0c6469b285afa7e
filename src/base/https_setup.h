#pragma once

#include <curl/curl.h>

#include <memory>

#include "base/proxy_settings.h"

namespace orvane {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A new libcurl handle (the library initialised once per process); empty when none can be made.
CurlHandle MakeCurlHandle();

// What every HTTPS request of the panel shares: https only (redirects too), HTTP/1.1, TLS 1.2 or
// later with the server certificate and name checked against the system's authorities plus the
// file named by ORVANE_CA_FILE, no signals, and `errorBuffer` (CURL_ERROR_SIZE bytes) for errors.
void PrepareHttps(CURL* handle, char* errorBuffer);

// The one proxy set-up of every transfer: through the HTTP proxy when it is in use and has an
// address (a host and a port in 1..65535), with basic authentication when the settings ask for it;
// otherwise through no proxy at all, not even one the environment names. True when a proxy was set.
bool ApplyProxy(CURL* handle, const ProxyInfo& proxy);

}  // namespace orvane
