/*
 * Uses libcurl's URL API: AddressScheme only cuts and lower-cases the text before "://", while
 * SplitWebAddress lets curl parse the whole address and copies out the parts that the settings
 * checks use.
 */
#include "base/web_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace orvane {
namespace {

// One part of a parsed address; empty when it is absent.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  // curl_url_get fails for an absent part, which becomes an empty string here; a returned string
  // belongs to curl and goes back through curl_free.
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

std::string AddressScheme(std::string_view text) {
  const size_t end = text.find("://");
  if (end == std::string_view::npos) return {};
  std::string scheme(text.substr(0, end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

std::optional<WebAddress> SplitWebAddress(const std::string& text) {
  // CURLU_NON_SUPPORT_SCHEME lets addresses with schemes curl cannot fetch still parse; the
  // unique_ptr frees the handle on every return.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url ||
      curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  WebAddress address;
  address.host = UrlPart(url.get(), CURLUPART_HOST);
  address.port = UrlPart(url.get(), CURLUPART_PORT);
  address.path = UrlPart(url.get(), CURLUPART_PATH);
  address.user = !UrlPart(url.get(), CURLUPART_USER).empty();
  address.query = !UrlPart(url.get(), CURLUPART_QUERY).empty();
  address.fragment = !UrlPart(url.get(), CURLUPART_FRAGMENT).empty();
  return address;
}

}  // namespace orvane
