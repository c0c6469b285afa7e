#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/https_server.h"
#include "platform/login_throttle.h"
#include "viewer/viewer_sign_in.h"

namespace orvane {

class LocalServiceState;
class ServiceEventLog;

struct ViewerOptions {
  bool enabled = true;
  std::string listen = "0.0.0.0";
  int port = 8554;
  std::string certFile;
  std::string keyFile;
};

// [Viewer] Enabled, Listen and Port, with the certificate pair in the data folder.
ViewerOptions ReadViewerOptions();

// The viewer endpoint: an HTTPS server showing the live pictures of the cameras in use to browsers
// signed in (HTTP Basic) as "default" with the viewer password. It listens only while a password
// exists and the service is not off line; the password is checked against the stored hash on
// every request (see ViewerSignIn), so a changed password ends every session at once. Wrong
// passwords are slowed down per address, connections are bounded in number and time.
class ViewerServer {
 public:
  // A signed-in viewer counts as connected this long after its last request (the page asks for
  // pictures several times a second).
  static constexpr std::chrono::seconds kViewerIdle{10};
  static constexpr std::chrono::seconds kAccountRefresh{1};

  ViewerServer(LocalServiceState& state, ServiceEventLog& log, ViewerOptions options);
  ~ViewerServer();
  ViewerServer(const ViewerServer&) = delete;
  ViewerServer& operator=(const ViewerServer&) = delete;

  // Makes the certificate on first start and writes its fingerprint to the settings.
  bool Prepare(std::string& error);
  // Called often from the service's main loop: rereads the viewer account at most every
  // kAccountRefresh, starts or stops listening as a password appears or goes and as off-line mode
  // ends or begins, and forgets the signed-in viewers when the password changes or off line.
  void Poll();
  void Stop();

  // Viewers signed in within the last kViewerIdle.
  uint32_t ViewerCount();

 private:
  using Clock = std::chrono::steady_clock;
  bool StartListening();
  void Answer(const HttpsRequest& request, HttpsResponse& response);
  bool SignedIn(const HttpsRequest& request, HttpsResponse& response);
  void ServePage(HttpsResponse& response);
  void ServePicture(int slot, HttpsResponse& response);

  LocalServiceState& state_;
  ServiceEventLog& log_;
  ViewerOptions options_;
  LoginThrottle throttle_;
  Clock::time_point lastRead_{};
  bool prepared_ = false;
  // Whether the endpoint should listen (a password exists, not off line); unset before the first
  // Poll.
  std::optional<bool> wanted_;

  ViewerSignIn signIn_;
  std::mutex mutex_;  // guards passwordHash_ and viewers_
  std::optional<std::string> passwordHash_;
  std::map<std::string, Clock::time_point> viewers_;

  HttpsServer server_;
};

}  // namespace orvane
