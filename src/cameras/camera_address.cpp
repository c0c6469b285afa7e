/*
 * Takes a typed camera address apart without checking it: a recognised scheme is cut off, the rest
 * splits at its first '/' into authority and path, and the port is sought only after the host.
 * RtspAddressWithPort puts an address back together from these pieces.
 */
#include "camera_address.h"

#include "platform/no_case.h"

namespace orvane {

int DefaultCameraPort(CameraScheme scheme) {
  switch (scheme) {
    case CameraScheme::kRtsp:
      return 554;
    case CameraScheme::kRtsps:
      return 322;
    case CameraScheme::kHttp:
      break;
  }
  return 80;
}

std::string CameraAddress::WithoutPort() const {
  std::string text = scheme + authority;
  // hasPort can be true with an empty port, so this cuts the ':' and whatever followed it,
  // port.size() + 1 characters.
  if (hasPort) text.resize(text.size() - port.size() - 1);
  return text;
}

CameraAddress ParseCameraAddress(std::string_view typed) {
  CameraAddress address;
  std::string_view rest = typed;
  if (const size_t mark = typed.find("://"); mark != std::string_view::npos) {
    const std::string_view name = typed.substr(0, mark);
    bool known = true;
    if (EqualNoCase(name, "rtsp")) {
      address.kind = CameraScheme::kRtsp;
    } else if (EqualNoCase(name, "rtsps")) {
      address.kind = CameraScheme::kRtsps;
    } else {
      known = EqualNoCase(name, "http");
    }
    if (known) {
      address.scheme = std::string(typed.substr(0, mark + 3));
      rest.remove_prefix(mark + 3);
    }
  }
  const size_t slash = rest.find('/');
  address.authority = std::string(rest.substr(0, slash));
  if (slash != std::string_view::npos) address.path = std::string(rest.substr(slash));
  // The port follows the host, after any login (which may hold ':') and after an IPv6 address's
  // closing bracket.
  std::string_view host = address.authority;
  // Example: "user:pw@[::1]:8554" loses "user:pw@", then "[::1]", leaving ":8554", so port is
  // "8554".
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (const size_t bracket = host.rfind(']'); bracket != std::string_view::npos) {
    host.remove_prefix(bracket + 1);
  }
  if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    address.port = std::string(host.substr(colon + 1));
    address.hasPort = true;
  }
  return address;
}

bool IsRtspCameraAddress(std::string_view typed) {
  return ParseCameraAddress(typed).kind != CameraScheme::kHttp;
}

std::string RtspAddressWithPort(std::string_view typed, std::string_view port) {
  const CameraAddress address = ParseCameraAddress(typed);
  if (address.kind == CameraScheme::kHttp || !address.port.empty() || port.empty()) {
    return std::string(typed);
  }
  return address.WithoutPort() + ":" + std::string(port) + address.path;
}

}  // namespace orvane
