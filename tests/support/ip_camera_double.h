#pragma once

#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/port_announcing_process.h"

namespace orvane::test {

// The IP camera double (orvane_ipcamdouble) on a free loopback port for one test: a moving JPEG
// scene at snapshot paths and an MJPEG stream, with an optional Basic or Digest login. Its
// behaviour can be switched while it runs.
class IpCameraDouble {
 public:
  // Extra arguments as the double takes them ("--auth", "digest", "--snapshot", "img/a.jpg" ...).
  explicit IpCameraDouble(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--port", "0"});
    process_ = std::make_unique<PortAnnouncingProcess>(
        std::string(ORVANE_BINARY_DIR) + "/bin/orvane_ipcamdouble", arguments);
  }

  int port() const { return process_->port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }

  // normal, slow, html, truncated, huge, headers or gone.
  bool SetMode(const std::string& mode) {
    httplib::Client client("127.0.0.1", port());
    const auto result = client.Get("/control?mode=" + mode);
    return result && result->status == 200;
  }
  // The snapshots the double has served so far, or -1 when it does not answer.
  int PicturesServed() {
    httplib::Client client("127.0.0.1", port());
    const auto result = client.Get("/control?served");
    if (!result || result->status != 200 || result->body.rfind("served ", 0) != 0) return -1;
    return std::atoi(result->body.c_str() + 7);
  }
  // Ends the double: the camera is gone for good.
  void Stop() { process_.reset(); }

 private:
  std::unique_ptr<PortAnnouncingProcess> process_;
};

}  // namespace orvane::test
