#pragma once

#include <string>

namespace orvane {

// The values of the connection page: the account service address ([Gate] RegService, where the
// panel signs in) and the HTTP proxy, as texts the way the page shows them.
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

// An account service address checked as a web address: https, a host, at most a port, and no user,
// path (but "/"), query or fragment, since the panel appends the request paths to it. `stored` is
// its plain form "https://host[:port]".
enum class ServiceAddressCheck { kValid, kEmpty, kNotHttps, kMalformed };
ServiceAddressCheck CheckServiceAddress(const std::string& text, std::string* stored = nullptr);

// Whether saving leads to another account service than the loaded one, which signs the panel out:
// the account, its desktop and password belong to the service they came from.
bool ServiceAddressChanged(const ConnectionOptions& loaded, const ConnectionOptions& shown);

struct ConnectionProblem {
  enum Field { kNone, kAddress, kProxyHost, kProxyPort };
  Field field = kNone;
  std::string message;
};
// A changed address that is empty, not https or not a plain web address, and, while the proxy
// changed and is in use: a host that is empty or holds a blank or ':', a port that is empty, not a
// number or outside 1..65535.
ConnectionProblem ValidateConnection(const ConnectionOptions& loaded,
                                     const ConnectionOptions& shown, bool proxyChanged);

// Writes the address in its plain form when it changed, and every proxy key when the proxy changed;
// only the proxy asks for a restart of the service (the address is the panel's alone). False with
// `error` when a write failed (values written before it stay).
bool SaveConnection(const ConnectionOptions& loaded, const ConnectionOptions& shown,
                    bool proxyChanged, bool& restartNeeded, std::string& error);

}  // namespace orvane
