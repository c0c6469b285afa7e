// The camera probe reading what a network camera answers over HTTP: the status and headers (the
// content type deciding between a snapshot and an MJPEG stream), the stream split into pictures,
// and the pictures decoded. A server on the loopback answers every request with the input. It is
// set as the HTTP proxy, so redirects to any host and addresses of any form reach it too and
// nothing leaves this computer. Input: a first byte choosing stream (bit 0) and login (bit 1), then
// the response.

#include <mutex>
#include <thread>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/camera_probe.h"
#include "servicelink/camera_test_reply.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

class CameraServer {
 public:
  CameraServer() {
    WriteSetting(cfg::kProxyUse, "1");
    WriteSetting(cfg::kProxy, "127.0.0.1:" + std::to_string(listener_.port()));
    server_ = std::thread([this] { Serve(); });
  }
  ~CameraServer() {
    listener_.Shutdown();
    server_.join();
  }

  void SetResponse(std::string_view response) {
    std::lock_guard lock(mutex_);
    response_ = response;
  }

 private:
  void Serve() {
    while (true) {
      test::LoopbackSocket client = listener_.Accept(test::kUntilShutdown);
      if (!client.valid()) return;
      // The request up to its blank line, so that the client does not see its request refused.
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
        const std::string more = client.Read(1, std::chrono::milliseconds(500));
        if (more.empty()) break;
        request += more;
      }
      std::string response;
      {
        std::lock_guard lock(mutex_);
        response = response_;
      }
      client.SendAll(response);
      client.EndWriting();
    }
  }

  test::IsolatedEnvironment environment_;
  test::LoopbackListener listener_;
  std::mutex mutex_;
  std::string response_;
  std::thread server_;
};

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static CameraServer server;
  fuzz::InputReader input(fuzz::AsText(data, size));
  const uint8_t choice = input.Byte();
  server.SetResponse(input.Rest());

  const CameraLogin login{(choice & 2) != 0, "admin", "secret"};
  CameraFetchLimits limits;
  limits.connect = std::chrono::milliseconds(2000);
  limits.transfer = std::chrono::milliseconds(2000);
  limits.maxPicture = 256 * 1024;
  const std::atomic<bool> cancel{false};
  const std::string url = "http://camera.invalid/video.mjpg";
  if (choice & 1) {
    int pictures = 0;
    StreamCameraPictures(url, login, limits, cancel, [&pictures](std::string_view jpeg) {
      std::string bgr;
      int width = 0, height = 0;
      DecodeCameraPicture(jpeg, bgr, width, height);
      return ++pictures < 4;
    });
  } else {
    const CameraFetch fetch = FetchCameraPicture(url, login, limits, cancel);
    fuzz::Require(fetch.bgr.empty() || fetch.bgr.size() == camera_test::kPictureBytes);
  }
  return 0;
}
