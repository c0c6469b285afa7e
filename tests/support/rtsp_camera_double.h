#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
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
  // Every scene takes this background (0xAARRGGBB) from its next picture on.
  bool Background(uint32_t argb) {
    char line[32];
    std::snprintf(line, sizeof line, "background 0x%08x", static_cast<unsigned>(argb));
    return process_->WriteLine(line);
  }

 private:
  std::unique_ptr<PortAnnouncingProcess> process_;
};

// What a camera started with "--report FILE" wrote there: each picture its streams sent and the
// first picture of each new background, at moments of the monotonic clock (steady_clock's).
// The mounts are shared, so a mount's pictures are those every client of it received meanwhile.
class RtspCameraReport {
 public:
  struct Sent {
    std::string mount;  // "/stream1"
    double seconds = 0;
    bool key = false;
    uint64_t bytes = 0;  // RTP payload bytes of all its packets
  };
  struct Scene {
    std::string mount;
    uint32_t background = 0;
    double seconds = 0;  // when its first picture left
  };

  explicit RtspCameraReport(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Adds the whole lines written since the last call.
  void Read() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t at = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
      std::istringstream line(text.substr(at, end - at));
      at = end + 1;
      std::string kind;
      line >> kind;
      if (kind == "sent") {
        Sent picture;
        int key = 0;
        if (line >> picture.mount >> picture.seconds >> key >> picture.bytes) {
          picture.key = key != 0;
          sent.push_back(std::move(picture));
        }
      } else if (kind == "scene") {
        Scene scene;
        std::string background;
        if (line >> scene.mount >> background >> scene.seconds) {
          scene.background = static_cast<uint32_t>(std::stoul(background, nullptr, 16));
          scenes.push_back(std::move(scene));
        }
      }
    }
    offset_ += at;
  }

  std::vector<Sent> sent;
  std::vector<Scene> scenes;

 private:
  std::string path_;
  size_t offset_ = 0;
};

}  // namespace orvane::test
