#include "options/connection_options.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "base/l10n.h"
#include "base/proxy_settings.h"
#include "base/settings.h"
#include "base/web_address.h"

namespace orvane {

namespace {

constexpr const char* kBlanks = " \t\r\n";

// The port as a number, or -1 when the text is not a decimal number of at most five digits.
int PortNumber(const std::string& text) {
  // Five characters always fit in an int, so from_chars cannot overflow. It does accept a leading
  // '-', though, so "-12" gives -12, and the callers must range-check the result.
  int value = -1;
  if (text.empty() || text.size() > 5) return -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The address as stored: plain when it is valid, else as typed.
std::string StoredAddress(const std::string& text) {
  std::string stored;
  // An invalid address is still stored trimmed, so ServiceAddressChanged compares exactly what
  // SaveConnection would write.
  return CheckServiceAddress(text, &stored) == ServiceAddressCheck::kValid ? stored
                                                                           : TrimmedText(text);
}

}  // namespace

ServiceAddressCheck CheckServiceAddress(const std::string& text, std::string* stored) {
  const std::string address = TrimmedText(text);
  if (address.empty()) return ServiceAddressCheck::kEmpty;
  if (AddressScheme(address) != "https") return ServiceAddressCheck::kNotHttps;
  const auto parts = SplitWebAddress(address);
  // The address must split into a host and at most a port. A blank, '#', '?' or '@' anywhere in
  // the text is refused, and so is the port text "0".
  if (!parts || !parts->HostAndPortOnly() || address.find_first_of(" \t#?@") != std::string::npos ||
      parts->port == "0")
    return ServiceAddressCheck::kMalformed;
  if (stored) *stored = "https://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port);
  return ServiceAddressCheck::kValid;
}

bool ServiceAddressChanged(const ConnectionOptions& loaded, const ConnectionOptions& shown) {
  return AddressChanged(loaded, shown) &&
         StoredAddress(shown.address) != StoredAddress(loaded.address);
}

std::string TrimmedText(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  // Example: for " \tab\n", first is 2 and the last non-blank is 3, so substr(2, 2) gives "ab". A
  // text of blanks only returns early, before find_last_not_of could give npos.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

ConnectionOptions LoadConnectionOptions() {
  ConnectionOptions o;
  o.address = TrimmedText(ReadSetting(cfg::kRegService));
  ProxyInfo proxy = ReadProxySettings();
  o.proxyUse = proxy.use;
  o.proxyHost = proxy.host;
  // The numeric port becomes text, so a stored 0 shows as "0". That value is refused only if the
  // proxy is then switched on.
  o.proxyPort = std::to_string(proxy.port);
  o.authenticate = proxy.authenticate;
  o.userName = proxy.userName;
  o.password = proxy.password;
  return o;
}

bool AddressChanged(const ConnectionOptions& loaded, const ConnectionOptions& shown) {
  return TrimmedText(shown.address) != loaded.address;
}

ConnectionProblem ValidateConnection(const ConnectionOptions& loaded,
                                     const ConnectionOptions& shown, bool proxyChanged) {
  using P = ConnectionProblem;
  // The key is translated at once, so the problem carries the finished message text.
  auto problem = [](P::Field field, const char* key) { return P{field, Text(key)}; };
  if (AddressChanged(loaded, shown)) {
    switch (CheckServiceAddress(shown.address)) {
      case ServiceAddressCheck::kEmpty:
        return problem(P::kAddress, "set_5");
      case ServiceAddressCheck::kNotHttps:
        return problem(P::kAddress, "set_address_https");
      case ServiceAddressCheck::kMalformed:
        return problem(P::kAddress, "set_address_invalid");
      case ServiceAddressCheck::kValid:
        break;
    }
  }
  // The proxy fields are checked only when the user touched the proxy part and the proxy is in
  // use. A switched-off proxy may keep any host and port text.
  if (!proxyChanged || !shown.proxyUse) return {};
  const std::string host = TrimmedText(shown.proxyHost);
  // A ':' in the host is refused, so "proxy:8080" typed into the host box fails with set_6.
  if (host.empty() || host.find_first_of(" \t:") != std::string::npos)
    return problem(P::kProxyHost, "set_6");
  const std::string port = TrimmedText(shown.proxyPort);
  if (port.empty()) return problem(P::kProxyPort, "set_7");
  const int number = PortNumber(port);
  // The -1 that PortNumber gives for text that is not a number falls below 1, as does 0.
  if (number < 1 || number > 65535) return problem(P::kProxyPort, "set_8");
  return {};
}

bool SaveConnection(const ConnectionOptions& loaded, const ConnectionOptions& shown,
                    bool proxyChanged, bool& restartNeeded, std::string& error) {
  // This is cleared first, so a failed save never leaves an earlier restart request behind.
  restartNeeded = false;
  const bool addressChanged = AddressChanged(loaded, shown);
  std::string failure;
  // A valid address is written in its plain form. An invalid one would be written trimmed, as
  // typed, so ValidateConnection should run before this.
  if (addressChanged) failure = WriteSetting(cfg::kRegService, StoredAddress(shown.address));
  // A failed address write skips the proxy write, so the first failure is the one reported.
  if (failure.empty() && proxyChanged) {
    ProxyInfo proxy;
    proxy.use = shown.proxyUse;
    proxy.host = TrimmedText(shown.proxyHost);
    // A port the page could not check (the proxy is off) is kept as 0 rather than as text.
    proxy.port = std::max(PortNumber(TrimmedText(shown.proxyPort)), 0);
    proxy.authenticate = shown.authenticate;
    proxy.userName = shown.userName;
    proxy.password = shown.password;
    failure = WriteProxySettings(proxy);
  }
  if (!failure.empty()) {
    error = Text("set_9") + "\n" + failure;
    return false;
  }
  // Only a successful save with a proxy change requests a restart. An address change alone never
  // does.
  restartNeeded = proxyChanged;
  return true;
}

}  // namespace orvane
