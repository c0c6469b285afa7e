#pragma once

#include <string>
#include <string_view>

namespace orvane {

// How a network camera is reached: pictures over HTTP, or a stream over RTSP (plain or over TLS).
enum class CameraScheme { kHttp, kRtsp, kRtsps };

// The default port of each scheme: 80, 554 and 322.
int DefaultCameraPort(CameraScheme scheme);

// A camera address as the user typed it, taken apart. Without a scheme (or with one other than
// http://, rtsp:// and rtsps://, compared without regard to case) the address is an HTTP address
// and `scheme` stays empty.
struct CameraAddress {
  CameraScheme kind = CameraScheme::kHttp;
  std::string scheme;     // as typed, with its "://"; empty when none was recognised
  std::string authority;  // [login@]host[:port]
  std::string port;       // the text after the host's ':', empty when none
  bool hasPort = false;   // the host is followed by ':' (perhaps with nothing after it)
  std::string path;       // from the first '/' after the authority on, empty when none

  // Scheme and authority without the port: the address up to its host.
  std::string WithoutPort() const;
};
CameraAddress ParseCameraAddress(std::string_view typed);

// Whether the address streams over RTSP (rtsp:// or rtsps://).
bool IsRtspCameraAddress(std::string_view typed);

// An RTSP address with `port` put after its host, when the host has no port yet and the port is
// not empty.
std::string RtspAddressWithPort(std::string_view typed, std::string_view port);

}  // namespace orvane
