#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The HTTP proxy through which the panel and the service reach the internet, as [Gate] keeps it.
struct ProxyInfo {
  bool use = false;
  std::string host;
  int port = 0;  // 1..65535 when valid, 0 otherwise
  bool authenticate = false;
  std::string userName;  // plain text
  std::string password;  // plain text
};

// Splits "host:port" at the first ':'. False, with an empty host and port 0, when there is no ':',
// either part is empty or the port is not a number in 1..65535.
bool ParseProxyAddress(std::string_view text, std::string& host, int& port);

// Reads [Gate] ProxyUse, Proxy, ProxyAuth, ProxyLogin and ProxyPassword (the last two decoded).
// A missing ProxyUse with a Proxy set counts as in use. `valid` says whether a host and a port in
// 1..65535 are configured.
ProxyInfo ReadProxySettings(bool* valid = nullptr);

// Writes every proxy key; the user name and password go under the stored-secret encoding, even when
// authentication is off. Returns the error text, empty on success.
std::string WriteProxySettings(const ProxyInfo& proxy);

}  // namespace orvane
