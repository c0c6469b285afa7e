#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// An address as libcurl's URL parser reads it, in the parts our settings check.
struct WebAddress {
  std::string host;  // an IPv6 host keeps its brackets
  std::string port;  // empty when none is written
  std::string path;
  bool user = false;
  bool query = false;
  bool fragment = false;

  // A host, at most a port, and nothing else (a path of "/" only).
  bool HostAndPortOnly() const {
    return !host.empty() && !user && !query && !fragment && (path.empty() || path == "/");
  }
};

// The scheme before "://" in lower case; empty when the text has none.
std::string AddressScheme(std::string_view text);

// The parts of an address of any scheme; nothing when it is not an address.
std::optional<WebAddress> SplitWebAddress(const std::string& text);

}  // namespace orvane
