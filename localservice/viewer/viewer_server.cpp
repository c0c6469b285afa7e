/*
 * Runs the HTTPS viewer endpoint. Prepare makes or reuses a self-signed certificate and records
 * its fingerprint, and only a successful Prepare lets Poll act. Poll is called repeatedly from the
 * main loop: it rereads the stored password hash at most once per kAccountRefresh, then starts or
 * stops the listener as a password appears or goes and as off-line mode changes. Each request
 * reaches Answer, which serves the page or a slot picture only after SignedIn passes.
 * passwordHash_ and viewers_ are shared between Poll, ViewerCount and the request handlers, all
 * under mutex_.
 */
#include "viewer/viewer_server.h"

#include "base/basic_credentials.h"
#include "base/markup_text.h"
#include "base/settings.h"
#include "capture/camera_list.h"
#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "platform/self_signed_certificate.h"
#include "service_event_log.h"
#include "service_settings.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {

namespace {

// Pictures are rendered at this fixed size, and the page gives each img the same width and height
// so the layout holds before a JPEG arrives.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// Browsers ask only for pages and pictures: GET, no bodies to speak of. A browser opens about six
// connections, so one address may hold a few of them and still leave room for many.
HttpsLimits ViewerLimits() {
  HttpsLimits limits;
  limits.maxConnections = 64;
  limits.maxPerAddress = 16;
  limits.maxBodyBytes = 1024;
  limits.methods = {"GET"};
  // The whole-request deadline is set to the header deadline: with GET only and tiny bodies, a
  // request must be complete within the time allowed for its headers.
  limits.requestDeadline = limits.headerDeadline;
  return limits;
}

// The picture of a slot: "/slot/N.jpg" with N from 1 to CameraList::kSlots; 0 for other paths.
int PictureSlot(std::string_view path) {
  constexpr std::string_view kPrefix = "/slot/", kSuffix = ".jpg";
  // Exactly one character may sit between prefix and suffix, so "/slot/3.jpg" (6 + 1 + 4 = 11
  // characters) passes and "/slot/12.jpg" does not.
  if (path.size() != kPrefix.size() + 1 + kSuffix.size() || !path.starts_with(kPrefix) ||
      !path.ends_with(kSuffix)) {
    return 0;
  }
  // A non-digit gives a value outside 1..kSlots (for example 'a' - '0' is 49), which the range
  // test turns into 0.
  const int slot = path[kPrefix.size()] - '0';
  return slot >= 1 && slot <= CameraList::kSlots ? slot : 0;
}

void NoStore(HttpsResponse& response) {
  // SignedIn calls this first, so refusals carry these headers as well as pages and pictures:
  // nothing is cached, and the declared content type is not second-guessed.
  response.AddHeader("Cache-Control", "no-store");
  response.AddHeader("X-Content-Type-Options", "nosniff");
}

}  // namespace

ViewerOptions ReadViewerOptions() {
  ViewerOptions options;
  options.enabled = ReadSetting(svc::kViewerEnabled);
  options.listen = ReadSetting(svc::kViewerListen);
  options.port = ReadSetting(svc::kViewerPort);
  options.certFile = DataFolder() + std::string(cfg::kViewerCertificateFile);
  // The key file name is fixed here, and the certificate name comes from the shared catalogue, so
  // both stay in the data folder.
  options.keyFile = DataFolder() + "viewer_key.pem";
  return options;
}

ViewerServer::ViewerServer(LocalServiceState& state, ServiceEventLog& log, ViewerOptions options)
    : state_(state), log_(log), options_(std::move(options)) {}

ViewerServer::~ViewerServer() {
  Stop();
}

bool ViewerServer::Prepare(std::string& error) {
  // A disabled endpoint reports success but leaves prepared_ false, so every later Poll returns at
  // once and nothing listens.
  if (!options_.enabled) return true;
  std::vector<std::string> hosts = DefaultCertificateHosts();
  // A wildcard address is not a name a browser connects to, so only a specific listen address is
  // added to the certificate's host names.
  if (options_.listen != "0.0.0.0" && options_.listen != "::") hosts.push_back(options_.listen);
  bool made = false;
  std::string why;
  if (!EnsureSelfSignedCertificate(options_.certFile, options_.keyFile, hosts, made, error, &why)) {
    return false;
  }
  const std::string fingerprint = CertificateFingerprint(options_.certFile, error);
  if (fingerprint.empty()) return false;
  // The fingerprint is written only when it differs, so a restart with the same certificate writes
  // nothing; a failed write fails Prepare.
  if (ReadSetting(svc::kViewerFingerprint) != fingerprint) {
    error = WriteSetting(svc::kViewerFingerprint, fingerprint);
    if (!error.empty()) return false;
  }
  if (made) log_.Write("Viewer certificate made (" + why + "), SHA-256 fingerprint " + fingerprint);
  prepared_ = true;
  return true;
}

void ViewerServer::Poll() {
  if (!prepared_) return;
  const auto now = Clock::now();
  bool passwordChanged = false;
  if (now - lastRead_ >= kAccountRefresh) {
    lastRead_ = now;
    // The read runs outside mutex_ because it may run a slow hash when it converts a record; only
    // the comparison and swap are locked.
    std::optional<std::string> hash = ReadViewerPasswordHash();
    std::lock_guard lock(mutex_);
    // Comparing the optionals catches a new hash, a removed password and a first password alike;
    // clearing viewers_ resets ViewerCount.
    if (hash != passwordHash_) {
      passwordHash_ = std::move(hash);
      viewers_.clear();
      passwordChanged = true;
    }
  }
  // Off-line closes the endpoint: the listener and every open connection go, and so do the
  // signed-in viewers.
  const bool offline = state_.Offline();
  bool hasPassword = false;
  {
    std::lock_guard lock(mutex_);
    hasPassword = passwordHash_.has_value();
    if (offline) viewers_.clear();
  }
  const bool wanted = hasPassword && !offline;
  // True on the first Poll, while wanted_ is still unset, and whenever wanted flips.
  const bool turned = !wanted_ || *wanted_ != wanted;
  wanted_ = wanted;
  if (wanted) {
    // A listener that failed to start is tried again only when something changes.
    if ((turned || passwordChanged) && !server_.listening()) {
      StartListening();
    } else if (passwordChanged) {
      log_.Write("Viewer password changed: viewers must sign in again");
    }
  } else if (turned) {
    // The endpoint is stopped only if it was listening; on a first Poll without a password nothing
    // was listening and nothing is logged.
    const bool wasListening = server_.listening();
    if (wasListening) Stop();
    if (offline && hasPassword) {
      log_.Write("Viewer endpoint closed: offline mode");
    } else if (wasListening) {
      log_.Write("Viewer endpoint closed: no viewer password");
    }
  }
}

bool ViewerServer::StartListening() {
  const HttpsServerOptions options{.listen = options_.listen,
                                   .port = options_.port,
                                   .certFile = options_.certFile,
                                   .keyFile = options_.keyFile,
                                   .limits = ViewerLimits()};
  HttpsHandlers handlers;
  // The handlers use this, so the server must end before the ViewerServer does; the destructor
  // does that through Stop.
  handlers.handle = [this](const HttpsRequest& request, HttpsResponse& response) {
    Answer(request, response);
  };
  handlers.failed = [this] {
    log_.Write("Viewer endpoint: internal error while answering a request");
  };
  std::string error;
  // The result is ignored by Poll; a failure is only logged here.
  if (!server_.Start(options, std::move(handlers), error)) {
    log_.Write("Viewer endpoint: " + error);
    return false;
  }
  log_.Write("Viewer endpoint listening on " + options_.listen + " port " +
             std::to_string(options_.port));
  return true;
}

void ViewerServer::Stop() {
  server_.Stop();
}

// Anything but the page and the pictures gets a short text and nothing of the service.
void ViewerServer::Answer(const HttpsRequest& request, HttpsResponse& response) {
  // Only "/" and the slot pictures ask for credentials; every other path gets 404 without any
  // sign-in check.
  if (request.path == "/") {
    if (SignedIn(request, response)) ServePage(response);
  } else if (const int slot = PictureSlot(request.path); slot != 0) {
    if (SignedIn(request, response)) ServePicture(slot, response);
  } else {
    response.status = 404;
    response.SetContent("404", "text/plain");
  }
}

uint32_t ViewerServer::ViewerCount() {
  // Off line, the count is 0 and the map is left for Poll to clear.
  if (state_.Offline()) return 0;
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Entries are pruned only here. A last request at t = 0 s counts until t = 10 s, and the map
  // holds one entry per address, so several tabs from one address count once.
  std::erase_if(viewers_, [&](const auto& viewer) { return now - viewer.second > kViewerIdle; });
  return static_cast<uint32_t>(viewers_.size());
}

bool ViewerServer::SignedIn(const HttpsRequest& request, HttpsResponse& response) {
  NoStore(response);
  // Between off-line mode and the next Poll, which closes the endpoint, nobody gets in.
  if (state_.Offline()) {
    response.status = 503;
    response.SetContent("The cameras are off line.", "text/plain");
    return false;
  }
  const std::string& address = request.remoteAddress;
  std::string user, password;
  // A missing or unreadable Authorization header gets the challenge without counting as a failure
  // or consulting the throttle; a browser's first request normally has no credentials.
  if (!ParseBasicCredentials(request.Header("Authorization"), user, password)) {
    response.status = 401;
    response.AddHeader("WWW-Authenticate", "Basic realm=\"Orvane cameras\", charset=\"UTF-8\"");
    response.SetContent("Sign in as default with the viewer password.", "text/plain");
    return false;
  }
  // Admit runs before the password check, so an address in its waiting time never reaches the slow
  // hash.
  LoginThrottle::Check check = throttle_.Admit(address);
  const std::chrono::seconds wait = check.wait();
  if (wait.count() > 0) {
    response.status = 429;
    response.AddHeader("Retry-After", std::to_string(wait.count()));
    response.SetContent(
        "Too many wrong passwords. Try again in " + std::to_string(wait.count()) + " s.",
        "text/plain");
    return false;
  }
  std::optional<std::string> hash;
  {
    std::lock_guard lock(mutex_);
    // The hash is copied under the lock and checked outside it, since Check may run the slow hash
    // and would otherwise hold up Poll and ViewerCount.
    hash = passwordHash_;
  }
  // With no password stored, every attempt fails and counts toward the throttle.
  const bool right = hash && signIn_.Check(*hash, user, password);
  if (right) {
    std::lock_guard lock(mutex_);
    viewers_[address] = Clock::now();
  }
  if (!right) {
    // The failure is recorded on the same check that Admit returned, and the count it gives is
    // logged with the address.
    const int failures = check.Failed();
    log_.Write("Viewer endpoint: wrong password from " + address + " (" + std::to_string(failures) +
               " in a row)");
    response.status = 401;
    response.AddHeader("WWW-Authenticate", "Basic realm=\"Orvane cameras\", charset=\"UTF-8\"");
    response.SetContent("Wrong user name or password.", "text/plain");
    return false;
  }
  return true;
}

void ViewerServer::ServePage(HttpsResponse& response) {
  std::string cells;
  // One figure per slot that holds a camera; the slot number goes into both the element id and the
  // picture address, and empty slots leave no gap.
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
  // The policy allows only this host's pictures plus the page's own inline style and script,
  // matching what the page contains.
  response.AddHeader("Content-Security-Policy",
                     "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; "
                     "script-src 'unsafe-inline'");
  response.SetContent(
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

void ViewerServer::ServePicture(int slot, HttpsResponse& response) {
  // The camera may have left the slot since the page was built; the page's script then retries
  // every 2 s through its error handler.
  const auto camera = state_.CameraInSlot(slot);
  if (!camera) {
    response.status = 404;
    response.SetContent("No camera is in this slot.", "text/plain");
    return;
  }
  RgbFrame frame;
  frame.Resize(kPictureWidth, kPictureHeight);
  // Every request renders and encodes a fresh frame at the current wall-clock time; nothing is
  // kept between requests.
  state_.RenderCamera(camera->first, camera->second, frame, std::chrono::system_clock::now());
  JpegTileEncoder encoder;
  std::string jpeg;
  if (!encoder.EncodeWhole(frame, jpeg)) {
    // An encoding failure gets a bare 500 with no detail.
    response.status = 500;
    response.SetContent("500", "text/plain");
    return;
  }
  response.SetContent(jpeg, "image/jpeg");
}

}  // namespace orvane
