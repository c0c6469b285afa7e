/*
 * Tests how a typed camera address splits into scheme, authority, port and path, and how a port is
 * added to a stream address. Only http, rtsp and rtsps count as schemes, in any letter case. Any
 * other text is read as a scheme-less HTTP address, so the authority runs up to its first slash.
 */
#include "cameras/camera_address.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CameraAddress, TakesTheTypedAddressApart) {
  const struct {
    const char* typed;
    CameraScheme kind;
    const char* scheme;
    const char* authority;
    const char* port;
    const char* path;
    const char* withoutPort;
  } cases[] = {
      {"192.168.1.20", CameraScheme::kHttp, "", "192.168.1.20", "", "", "192.168.1.20"},
      {"cam.local:8080/snap.jpg", CameraScheme::kHttp, "", "cam.local:8080", "8080", "/snap.jpg",
       "cam.local"},
      {"http://cam.local", CameraScheme::kHttp, "http://", "cam.local", "", "", "http://cam.local"},
      {"rtsp://10.0.0.5:8554/stream1", CameraScheme::kRtsp, "rtsp://", "10.0.0.5:8554", "8554",
       "/stream1", "rtsp://10.0.0.5"},
      {"RTSP://cam", CameraScheme::kRtsp, "RTSP://", "cam", "", "", "RTSP://cam"},
      {"rtsps://cam:322/a?b=c", CameraScheme::kRtsps, "rtsps://", "cam:322", "322", "/a?b=c",
       "rtsps://cam"},
      // A login's ':' is no port; an IPv6 address's colons neither.
      {"rtsp://admin:pa:ss@cam/live", CameraScheme::kRtsp, "rtsp://", "admin:pa:ss@cam", "",
       "/live", "rtsp://admin:pa:ss@cam"},
      {"rtsp://[fe80::1]:10554/x", CameraScheme::kRtsp, "rtsp://", "[fe80::1]:10554", "10554", "/x",
       "rtsp://[fe80::1]"},
      {"rtsp://[fe80::1]/x", CameraScheme::kRtsp, "rtsp://", "[fe80::1]", "", "/x",
       "rtsp://[fe80::1]"},
      // Another scheme is no scheme here: the text is an HTTP address as typed.
      {"file:///etc/passwd", CameraScheme::kHttp, "", "file:", "", "///etc/passwd", "file"},
      {"rtspx://cam", CameraScheme::kHttp, "", "rtspx:", "", "//cam", "rtspx"},
  };
  // The port is read only from the host after any '@' and after an IPv6 bracket. So
  // "admin:pa:ss@cam" has no port, while "[fe80::1]:10554" gives 10554.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const CameraAddress address = ParseCameraAddress(c.typed);
    EXPECT_EQ(address.kind, c.kind);
    EXPECT_EQ(address.scheme, c.scheme);
    EXPECT_EQ(address.authority, c.authority);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.path, c.path);
    // WithoutPort joins the scheme to the authority minus its port and colon. "file:" has an empty
    // port, yet its colon is still dropped, leaving "file".
    EXPECT_EQ(address.WithoutPort(), c.withoutPort);
    // Both stream schemes count as stream addresses; only kHttp does not.
    EXPECT_EQ(IsRtspCameraAddress(c.typed), c.kind != CameraScheme::kHttp);
  }
  EXPECT_EQ(DefaultCameraPort(CameraScheme::kHttp), 80);
  EXPECT_EQ(DefaultCameraPort(CameraScheme::kRtsp), 554);
  EXPECT_EQ(DefaultCameraPort(CameraScheme::kRtsps), 322);
}

TEST(CameraAddress, PortGoesAfterTheHostOfAStreamAddressThatHasNone) {
  const struct {
    const char* typed;
    const char* port;
    const char* result;
  } cases[] = {
      {"rtsp://cam/stream1", "8554", "rtsp://cam:8554/stream1"},
      {"rtsp://u:p@cam", "554", "rtsp://u:p@cam:554"},
      {"rtsp://cam:", "554", "rtsp://cam:554"},
      {"rtsp://cam:10554/s", "554", "rtsp://cam:10554/s"},  // its own port stays
      {"rtsp://cam/s", "", "rtsp://cam/s"},
      {"cam.local", "554", "cam.local"},  // not a stream address
  };
  // The port goes in right after the authority: before a path, or after an empty ':'. An address
  // with its own port, an empty port, or a non-stream address is returned as typed.
  for (const auto& c : cases) EXPECT_EQ(RtspAddressWithPort(c.typed, c.port), c.result) << c.typed;
}

}  // namespace
}  // namespace orvane
