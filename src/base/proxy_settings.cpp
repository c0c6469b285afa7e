/*
 * Converts the proxy settings between the [Gate] keys and a ProxyInfo. Reading decodes the stored
 * credentials and parses the address; writing encodes them again and stores each key in turn.
 * ParseProxyAddress is the one check of "host:port" text for both.
 */
#include "base/proxy_settings.h"

#include <charconv>

#include "base/settings.h"

namespace orvane {

bool ParseProxyAddress(std::string_view text, std::string& host, int& port) {
  host.clear();
  port = 0;
  const size_t colon = text.find(':');
  // Split at the first ':', so "::1:8080" fails on its empty host and "a:b:80" fails on the port
  // text "b:80".
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  const std::string_view portText = text.substr(colon + 1);
  int value = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // from_chars must consume the whole port text, so "80x" or " 80" are refused; numbers too large
  // for int fail through ec, the rest through the bound check.
  if (ec != std::errc() || end != portText.data() + portText.size() || value < 1 || value > 65535)
    return false;
  host = std::string(text.substr(0, colon));
  port = value;
  return true;
}

ProxyInfo ReadProxySettings(bool* valid) {
  ProxyInfo proxy;
  proxy.use = ProxyInUse();
  proxy.authenticate = ReadSetting(cfg::kProxyAuth) == "1";
  proxy.userName = DecodeStoredSecret(ReadSetting(cfg::kProxyLogin));
  proxy.password = DecodeStoredSecret(ReadSetting(cfg::kProxyPassword));
  // On failure host stays empty and port 0, while the use and credential fields are still filled.
  const bool ok = ParseProxyAddress(ReadSetting(cfg::kProxy), proxy.host, proxy.port);
  if (valid) *valid = ok;
  return proxy;
}

std::string WriteProxySettings(const ProxyInfo& proxy) {
  // One key after another; a failed write leaves the later keys untouched.
  std::string error = WriteSetting(cfg::kProxyUse, proxy.use ? "1" : "0");
  if (error.empty())
    error = WriteSetting(cfg::kProxy, proxy.host + ":" + std::to_string(proxy.port));
  if (error.empty()) error = WriteSetting(cfg::kProxyAuth, proxy.authenticate ? "1" : "0");
  if (error.empty()) error = WriteSetting(cfg::kProxyLogin, EncodeStoredSecret(proxy.userName));
  if (error.empty()) error = WriteSetting(cfg::kProxyPassword, EncodeStoredSecret(proxy.password));
  return error;
}

}  // namespace orvane
