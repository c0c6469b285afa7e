#include "viewer/viewer_server.h"

#include <httplib.h>

#include <condition_variable>

#include "base/basic_credentials.h"
#include "base/markup_text.h"
#include "base/settings.h"
#include "capture/camera_list.h"
#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "platform/listen_socket.h"
#include "platform/self_signed_certificate.h"
#include "platform/tls_server_context.h"
#include "service_event_log.h"
#include "service_settings.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {

namespace {

constexpr int kWorkers = 16;
// Connections accepted at once (served or waiting for a worker); further ones wait in the
// listening backlog until one ends.
constexpr size_t kMaxConnections = 64;
constexpr size_t kMaxBodyBytes = 1024;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// A worker pool that stops accepting while kMaxConnections are being handled.
class BoundedTaskQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override {
    {
      std::unique_lock lock(mutex_);
      freed_.wait(lock, [this] { return busy_ < kMaxConnections || stopping_; });
      ++busy_;
    }
    pool_.enqueue([this, task = std::move(task)] {
      task();
      {
        std::lock_guard lock(mutex_);
        --busy_;
      }
      freed_.notify_one();
    });
  }
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_all();
    pool_.shutdown();
  }

 private:
  httplib::ThreadPool pool_{kWorkers};
  std::mutex mutex_;
  std::condition_variable freed_;
  size_t busy_ = 0;
  bool stopping_ = false;
};

void NoStore(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
}

}  // namespace

ViewerOptions ReadViewerOptions() {
  ViewerOptions options;
  options.enabled = ReadSetting(svc::kViewerEnabled);
  options.listen = ReadSetting(svc::kViewerListen);
  options.port = ReadSetting(svc::kViewerPort);
  options.certFile = DataFolder() + "viewer_certificate.pem";
  options.keyFile = DataFolder() + "viewer_key.pem";
  return options;
}

ViewerServer::ViewerServer(LocalServiceState& state, ServiceEventLog& log, ViewerOptions options)
    : state_(state), log_(log), options_(std::move(options)) {}

ViewerServer::~ViewerServer() {
  Stop();
}

bool ViewerServer::Prepare(std::string& error) {
  if (!options_.enabled) return true;
  std::vector<std::string> hosts = DefaultCertificateHosts();
  if (options_.listen != "0.0.0.0" && options_.listen != "::") hosts.push_back(options_.listen);
  bool made = false;
  if (!EnsureSelfSignedCertificate(options_.certFile, options_.keyFile, hosts, made, error)) {
    return false;
  }
  const std::string fingerprint = CertificateFingerprint(options_.certFile, error);
  if (fingerprint.empty()) return false;
  if (ReadSetting(svc::kViewerFingerprint) != fingerprint) {
    error = WriteSetting(svc::kViewerFingerprint, fingerprint);
    if (!error.empty()) return false;
  }
  if (made) log_.Write("Viewer certificate made, SHA-256 fingerprint " + fingerprint);
  prepared_ = true;
  return true;
}

void ViewerServer::Poll() {
  if (!prepared_) return;
  const auto now = Clock::now();
  if (now - lastRead_ < kAccountRefresh) return;
  lastRead_ = now;
  const std::optional<std::string> hash = ReadViewerPasswordHash();
  {
    std::lock_guard lock(mutex_);
    if (hash == passwordHash_) return;
    passwordHash_ = hash;
    viewers_.clear();
  }
  if (hash && !server_) {
    StartListening();
  } else if (!hash && server_) {
    Stop();
    log_.Write("Viewer endpoint closed: no viewer password");
  } else if (hash) {
    log_.Write("Viewer password changed: viewers must sign in again");
  }
}

bool ViewerServer::StartListening() {
  std::string error;
  auto server = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) {
    return SetUpServerTls(context, options_.certFile, options_.keyFile, error);
  });
  if (!server->is_valid()) {
    log_.Write("Viewer endpoint: " + error);
    return false;
  }
  server->new_task_queue = [] { return new BoundedTaskQueue; };
  server->set_socket_options(SetExclusiveListenOptions);
  server->set_payload_max_length(kMaxBodyBytes);
  server->set_read_timeout(std::chrono::seconds(5));
  server->set_write_timeout(std::chrono::seconds(5));
  server->set_keep_alive_timeout(5);
  server->set_keep_alive_max_count(1000);

  server->Get("/", [this](const httplib::Request& request, httplib::Response& response) {
    if (SignedIn(request, response)) ServePage(response);
  });
  server->Get(R"(/slot/([1-4])\.jpg)",
              [this](const httplib::Request& request, httplib::Response& response) {
                if (SignedIn(request, response))
                  ServePicture(request.matches[1].str()[0] - '0', response);
              });
  // Everything else, and errors of the HTTP layer, get a short text and nothing of the service.
  server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) response.set_content(std::to_string(response.status), "text/plain");
  });
  server->set_exception_handler(
      [this](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        log_.Write("Viewer endpoint: internal error while answering a request");
        response.status = 500;
        response.set_content("500", "text/plain");
      });

  if (!server->bind_to_port(options_.listen, options_.port)) {
    log_.Write("Viewer endpoint: cannot listen on " + options_.listen + " port " +
               std::to_string(options_.port));
    return false;
  }
  server_ = std::move(server);
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  log_.Write("Viewer endpoint listening on " + options_.listen + " port " +
             std::to_string(options_.port));
  return true;
}

void ViewerServer::Stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

uint32_t ViewerServer::ViewerCount() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  std::erase_if(viewers_, [&](const auto& viewer) { return now - viewer.second > kViewerIdle; });
  return static_cast<uint32_t>(viewers_.size());
}

bool ViewerServer::SignedIn(const httplib::Request& request, httplib::Response& response) {
  NoStore(response);
  const std::string& address = request.remote_addr;
  std::string user, password;
  if (!ParseBasicCredentials(request.get_header_value("Authorization"), user, password)) {
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"Orvane cameras\", charset=\"UTF-8\"");
    response.set_content("Sign in as default with the viewer password.", "text/plain");
    return false;
  }
  LoginThrottle::Check check = throttle_.Admit(address);
  const std::chrono::seconds wait = check.wait();
  if (wait.count() > 0) {
    response.status = 429;
    response.set_header("Retry-After", std::to_string(wait.count()));
    response.set_content(
        "Too many wrong passwords. Try again in " + std::to_string(wait.count()) + " s.",
        "text/plain");
    return false;
  }
  std::optional<std::string> hash;
  {
    std::lock_guard lock(mutex_);
    hash = passwordHash_;
  }
  const bool right = hash && signIn_.Check(*hash, user, password);
  if (right) {
    std::lock_guard lock(mutex_);
    viewers_[address] = Clock::now();
  }
  if (!right) {
    const int failures = check.Failed();
    log_.Write("Viewer endpoint: wrong password from " + address + " (" + std::to_string(failures) +
               " in a row)");
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"Orvane cameras\", charset=\"UTF-8\"");
    response.set_content("Wrong user name or password.", "text/plain");
    return false;
  }
  return true;
}

void ViewerServer::ServePage(httplib::Response& response) {
  std::string cells;
  for (int slot = 1; slot <= CameraList::kSlots; ++slot) {
    const auto camera = state_.CameraInSlot(slot);
    if (!camera) continue;
    const std::string n = std::to_string(slot);
    cells += "<figure><img id=\"s" + n + "\" src=\"/slot/" + n + ".jpg\" width=\"" +
             std::to_string(kPictureWidth) + "\" height=\"" + std::to_string(kPictureHeight) +
             "\" alt=\"\"><figcaption>" + MarkupText(camera->second.name) +
             "</figcaption></figure>";
  }
  if (cells.empty()) cells = "<p>No camera is in use.</p>";
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; "
                      "script-src 'unsafe-inline'");
  response.set_content(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Orvane cameras</title><style>"
      "body{font-family:sans-serif;background:#222;color:#eee;margin:8px}"
      "main{display:flex;flex-wrap:wrap;gap:8px}figure{margin:0}"
      "img{max-width:100%;height:auto;display:block;background:#000}"
      "</style></head><body><h1>Live cameras</h1><main>" +
          cells +
          "</main><script>"
          // Each picture asks for the next once it has arrived, at most about twice a second.
          "document.querySelectorAll('img').forEach(function(img){"
          "var base=img.getAttribute('src');function next(){var n=new Image();"
          "n.onload=function(){img.src=n.src;setTimeout(next,400);};"
          "n.onerror=function(){setTimeout(next,2000);};"
          "n.src=base+'?t='+Date.now();}setTimeout(next,400);});"
          "</script></body></html>",
      "text/html; charset=utf-8");
}

void ViewerServer::ServePicture(int slot, httplib::Response& response) {
  const auto camera = state_.CameraInSlot(slot);
  if (!camera) {
    response.status = 404;
    response.set_content("No camera is in this slot.", "text/plain");
    return;
  }
  RgbFrame frame;
  frame.Resize(kPictureWidth, kPictureHeight);
  RenderScene(frame, camera->second.style, camera->second.name, std::chrono::system_clock::now());
  JpegTileEncoder encoder;
  std::string jpeg;
  if (!encoder.EncodeWhole(frame, jpeg)) {
    response.status = 500;
    response.set_content("500", "text/plain");
    return;
  }
  response.set_content(jpeg, "image/jpeg");
}

}  // namespace orvane
