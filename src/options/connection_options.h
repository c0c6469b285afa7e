#pragma once

#include <string>

namespace orvane {

// The values of the connection page: the online service address and the HTTP proxy, as texts the
// way the page shows them.
struct ConnectionOptions {
  std::string address;
  bool proxyUse = false;
  std::string proxyHost;
  std::string proxyPort;  // "0" when no valid proxy is configured
  bool authenticate = false;
  std::string userName;
  std::string password;
};

ConnectionOptions LoadConnectionOptions();

std::string TrimmedText(const std::string& text);

// Whether the trimmed address differs from the one loaded.
bool AddressChanged(const ConnectionOptions& loaded, const ConnectionOptions& shown);

struct ConnectionProblem {
  enum Field { kNone, kAddress, kProxyHost, kProxyPort };
  Field field = kNone;
  std::string message;
};
// A cleared address, and, while the proxy changed and is in use: a host that is empty or holds a
// blank or ':', a port that is empty, not a number or outside 1..65535.
ConnectionProblem ValidateConnection(const ConnectionOptions& loaded,
                                     const ConnectionOptions& shown, bool proxyChanged);

// Writes the address when it changed and every proxy key when the proxy changed; either asks for a
// restart. False with `error` when a write failed (values written before it stay).
bool SaveConnection(const ConnectionOptions& loaded, const ConnectionOptions& shown,
                    bool proxyChanged, bool& restartNeeded, std::string& error);

}  // namespace orvane
