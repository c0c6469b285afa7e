#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/port_announcing_process.h"

namespace orvane::test {

// The RTSP test camera (tests/doubles/orvane_rtspcamera) on a free loopback port for one test:
// H.264, H.265 and MJPEG main and sub-streams of a moving scene, an optional Basic or Digest login,
// and streams that misbehave. It can go away ("down") and come back ("up") while it runs.
class RtspCameraDouble {
 public:
  // Whether the system Python has GStreamer's RTSP server; tests skip without it.
  static bool Available() {
    static const bool available =
        std::system(
            "/usr/bin/python3 -c \"import gi; gi.require_version('GstRtspServer', '1.0'); "
            "from gi.repository import GstRtspServer\" >/dev/null 2>&1") == 0;
    return available;
  }
  static constexpr const char* kMissing =
      "/usr/bin/python3 cannot import GstRtspServer (gir1.2-gst-rtsp-server-1.0, python3-gi)";

  // Extra arguments as the double takes them ("--user", "u", "--auth", "digest", "--size" ...).
  explicit RtspCameraDouble(std::vector<std::string> arguments = {}) {
    arguments.insert(
        arguments.begin(),
        {std::string(ORVANE_SOURCE_DIR) + "/tests/doubles/orvane_rtspcamera/orvane_rtspcamera.py",
         "--port", "0"});
    process_ =
        std::make_unique<PortAnnouncingProcess>("/usr/bin/python3", arguments, std::string(), true);
  }

  int port() const { return process_->port(); }
  // rtsp://127.0.0.1:PORT, and with a mount path ("stream1").
  std::string base() const { return "rtsp://127.0.0.1:" + std::to_string(port()); }
  std::string url(const std::string& path) const { return base() + "/" + path; }

  // The camera closes its sessions and answers nothing until Up.
  bool Down() { return process_->WriteLine("down"); }
  bool Up() { return process_->WriteLine("up"); }

 private:
  std::unique_ptr<PortAnnouncingProcess> process_;
};

}  // namespace orvane::test
