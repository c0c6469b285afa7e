// A stand-in for a network camera: HTTP on a loopback port serving a moving JPEG scene at snapshot
// paths and as an MJPEG stream, with an optional Basic or Digest login. Its behaviour can be
// switched while it runs (GET /control?mode=...): normal, slow, html, truncated, huge, headers,
// gone. Prints "port N" and then "ready" on stdout once it accepts connections.

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <turbojpeg.h>

#include <httplib.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/codec.h"
#include "loopback_listen.h"
#include "platform/stop_signals.h"

namespace {

using Clock = std::chrono::steady_clock;

// Options are filled by ParseOptions. The name is both the realm of either login challenge and the
// title of the home page. Width and height give the picture size except in huge mode, which draws
// 4096 by 4096 whatever they say.
struct Options {
  int port = 0;
  std::vector<std::string> snapshots;
  std::string mjpeg = "/video.mjpg";
  std::string auth;  // "", "basic" or "digest"
  std::string user;
  std::string password;
  std::string name = "IP camera double";
  int width = 640;
  int height = 480;
  int fps = 5;
};

// Holds an index into kModes, which is also a Mode value. Request handlers read it without the
// mutex, while ChangeMode writes it under g_modeMutex so that HoldWhile's predicate sees each
// change together with its notification.
std::atomic<int> g_mode{0};
std::atomic<bool> g_stopping{false};
// Counts the snapshot answers that carry JPEG bytes (normal, slow, truncated and huge). Html and
// headers answers, refused logins and stream frames are not counted. GET /control?served reports
// it.
std::atomic<int> g_picturesServed{0};
std::mutex g_modeMutex;
std::condition_variable g_modeChanged;

// Switches the behaviour (or ends the double) and wakes the requests held by the old mode.
void ChangeMode(int mode, bool stopping = false) {
  {
    // The mode and stop flag are written under the lock that HoldWhile waits with, so a waiter
    // cannot test the old value and then sleep through the notification. The stop flag never
    // clears once set, because it is OR-ed with the argument.
    std::lock_guard lock(g_modeMutex);
    g_mode = mode;
    g_stopping = g_stopping || stopping;
  }
  // Wakes every held request; each one re-tests its predicate and returns if its mode is over.
  g_modeChanged.notify_all();
}

// Holds a request while the mode lasts (at most a minute), so that stopping is never held up.
void HoldWhile(int mode) {
  // The predicate is re-tested on every wake-up, so spurious wake-ups do not end the hold. If the
  // mode has already moved on when this is called, it returns at once.
  std::unique_lock lock(g_modeMutex);
  g_modeChanged.wait_for(lock, std::chrono::seconds(60),
                         [mode] { return g_mode != mode || g_stopping; });
}
// The order must match the Mode enum, because ParseOptions and /control both turn a name into a
// mode by its position here and loop over exactly 7 entries.
const char* const kModes[] = {"normal", "slow", "html", "truncated", "huge", "headers", "gone"};
enum Mode { kNormal, kSlow, kHtml, kTruncated, kHuge, kHeaders, kGone };

// Writes two lowercase digits per byte, high half first; for example byte 0x3a becomes "3a".
std::string Hex(const unsigned char* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Digest login compares lowercase hex MD5 strings. EVP_Digest sets size to the digest length, 16
// for MD5, so the result is 32 characters.
std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  return Hex(digest, size);
}

// A moving scene: a gradient, a ball that circles and a bar that sweeps, changing every frame.
std::string Picture(const Options& o, bool huge) {
  // Seconds on the steady clock serve as animation time, so each call draws the scene as it is now
  // and pictures fetched in turn differ.
  const double t = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  const int w = huge ? 4096 : o.width;
  const int h = huge ? 4096 : o.height;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  // The ball circles on an ellipse with radii w/3 and h/3. At 640x480 and t = 0 its centre is (320
  // + 213, 240) = (533, 240), and r = 60.
  const int cx = w / 2 + static_cast<int>(w / 3 * std::cos(t * 1.3));
  const int cy = h / 2 + static_cast<int>(h / 3 * std::sin(t * 1.3));
  const int r = h / 8;
  // The bar sweeps across the width once every 4 seconds; for example when t mod 4 = 1, bar =
  // 640/4 = 160.
  const int bar = static_cast<int>((std::fmod(t, 4.0) / 4.0) * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Red rises with y from 40 to 159 and green with x from 90 to 189 over a fixed blue.
      p[0] = static_cast<unsigned char>(40 + 120 * y / h);
      p[1] = static_cast<unsigned char>(90 + 100 * x / w);
      p[2] = 160;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) p[0] = 240, p[1] = 200, p[2] = 40;
      // The bar is drawn only in the bottom quarter and spans pixels with |x - bar| < w/40, so 31
      // columns at width 640.
      if (std::abs(x - bar) < w / 40 && y > h * 3 / 4) p[0] = 220, p[1] = 40, p[2] = 60;
      // Noise for a huge picture, so it stays huge after compression.
      if (huge) p[1] = static_cast<unsigned char>((x * 7919 + y * 104729) >> 3);
    }
  }
  // A pitch of 0 means rows of w*3 bytes for TJPF_RGB. Subsampling is 4:2:0, and quality is 100
  // for a huge picture and 80 otherwise. turbojpeg allocates the output, which is copied into the
  // string and then released with tjFree.
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(encoder, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, huge ? 100 : 80, 0);
  std::string out(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return out;
}

// Digest parameters of an Authorization header.
std::map<std::string, std::string> DigestParams(const std::string& header) {
  // Parsing starts after the first space, which skips the scheme word. Pairs are separated by
  // commas or spaces. A quoted value runs to the next quote and an unquoted one to the next comma.
  // A repeated key keeps its last value. A header with no space gives an empty map, and a pair
  // without '=' or with an unclosed quote stops parsing but keeps the pairs already read.
  std::map<std::string, std::string> params;
  size_t i = header.find(' ');
  while (i != std::string::npos && i < header.size()) {
    while (i < header.size() && (header[i] == ' ' || header[i] == ',')) ++i;
    const size_t eq = header.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = header.substr(i, eq - i);
    std::string value;
    i = eq + 1;
    if (i < header.size() && header[i] == '"') {
      const size_t end = header.find('"', i + 1);
      if (end == std::string::npos) break;
      value = header.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      const size_t end = header.find(',', i);
      value = header.substr(i, end == std::string::npos ? std::string::npos : end - i);
      // When no comma follows, end is npos, and that ends the loop.
      i = end;
    }
    params[key] = value;
  }
  return params;
}

class Camera {
 public:
  // The nonce is 16 random bytes as 32 hex characters, made once per Camera. Every challenge and
  // every accepted response for the life of the process therefore uses the same nonce.
  explicit Camera(Options options) : o_(std::move(options)) {
    unsigned char nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    nonce_ = Hex(nonce, sizeof nonce);
  }

  // True when the request may be served; otherwise the response is the login challenge.
  bool Admit(const httplib::Request& req, httplib::Response& res) const {
    // With no --auth, every request is admitted.
    if (o_.auth.empty()) return true;
    const std::string header = req.get_header_value("Authorization");
    if (o_.auth == "basic") {
      // The whole header must match exactly, so a different scheme spelling or extra spaces are
      // refused.
      if (header == "Basic " + orvane::Base64Encode(o_.user + ":" + o_.password)) {
        return true;
      }
      res.set_header("WWW-Authenticate", "Basic realm=\"" + o_.name + "\"");
    } else {
      if (header.rfind("Digest ", 0) == 0) {
        auto p = DigestParams(header);
        // This is the qop=auth form. The uri comes from the client's own parameters rather than
        // req.path, and an absent parameter reads as an empty string. Only username, nonce and
        // response are compared; realm, nc, cnonce and qop count only through the hash.
        const std::string ha1 = Md5Hex(o_.user + ":" + o_.name + ":" + o_.password);
        const std::string ha2 = Md5Hex(req.method + ":" + p["uri"]);
        const std::string expected = Md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" +
                                            p["cnonce"] + ":" + p["qop"] + ":" + ha2);
        if (p["username"] == o_.user && p["nonce"] == nonce_ && p["response"] == expected) {
          return true;
        }
      }
      // A failed Digest attempt gets the same challenge again, with the same nonce.
      res.set_header("WWW-Authenticate", "Digest realm=\"" + o_.name + "\", nonce=\"" + nonce_ +
                                             "\", qop=\"auth\", algorithm=MD5");
    }
    // Both schemes end here with 401 and a small HTML body.
    res.status = 401;
    res.set_content("<html><body>401 Unauthorized</body></html>", "text/html");
    return false;
  }

  void Snapshot(const httplib::Request& req, httplib::Response& res) const {
    // The mode is read once, before any hold. A slow request that is released, whether by a
    // switch, a stop or the 60 s limit, is then answered as a normal picture.
    if (!Admit(req, res)) return;
    const int mode = g_mode.load();
    if (mode == kSlow) HoldWhile(kSlow);
    if (mode == kHtml) {
      res.set_content("<html><body>Camera home page</body></html>", "text/html");
      return;
    }
    std::string jpeg = Picture(o_, mode == kHuge);
    // Truncated keeps the first half of the JPEG bytes. The Content-Length matches, so the HTTP
    // response is complete but the image is cut.
    if (mode == kTruncated) jpeg.resize(jpeg.size() / 2);
    if (mode == kHeaders) {
      // Endless headers: keeps sending header lines until the client gives up.
      res.set_chunked_content_provider("image/jpeg",
                                       [](size_t, httplib::DataSink&) { return false; });
      for (int i = 0; i < 20000; ++i) {
        res.set_header("X-Filler-" + std::to_string(i), std::string(64, 'x'));
      }
      return;
    }
    res.set_content(jpeg, "image/jpeg");
    ++g_picturesServed;
  }

  void Stream(const httplib::Request& req, httplib::Response& res) const {
    if (!Admit(req, res)) return;
    // The frame callback runs after Stream returns. It reads the Camera's options through this
    // pointer, and main keeps the Camera until the server has stopped.
    const Options* o = &o_;
    res.set_chunked_content_provider(
        "multipart/x-mixed-replace; boundary=frame", [o](size_t, httplib::DataSink& sink) {
          // The mode is re-read for every frame, so a switch changes a running stream from its
          // next part, and gone ends the stream.
          const int mode = g_mode.load();
          if (mode == kGone) return false;
          std::string jpeg = Picture(*o, mode == kHuge);
          if (mode == kTruncated) jpeg.resize(jpeg.size() / 2);
          std::string part = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                             std::to_string(jpeg.size()) + "\r\n\r\n" + jpeg + "\r\n";
          // Html mode replaces the whole part with 4096 bytes that have no boundary or part
          // headers.
          if (mode == kHtml) part = std::string(4096, 'x');  // a stream without boundaries
          if (!sink.write(part.data(), part.size())) return false;
          // Frames are spaced 1000/fps ms apart, so fps 5 gives 200 ms. An fps of 0 or less is
          // treated as 1, one frame a second.
          std::this_thread::sleep_for(std::chrono::milliseconds(1000 / std::max(1, o->fps)));
          return true;
        });
  }

  const Options& options() const { return o_; }

 private:
  Options o_;
  std::string nonce_;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  // Arguments are read in name/value pairs. With an odd count the last name is never read, and the
  // argc check at the end rejects the command line.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--port") {
      o.port = std::atoi(value.c_str());
    } else if (name == "--snapshot") {
      // A missing leading slash is added. --snapshot may repeat, and each path gets its own route.
      o.snapshots.push_back(value.front() == '/' ? value : "/" + value);
    } else if (name == "--mjpeg") {
      o.mjpeg = value.front() == '/' ? value : "/" + value;
    } else if (name == "--auth") {
      o.auth = value;
    } else if (name == "--user") {
      o.user = value;
    } else if (name == "--password") {
      o.password = value;
    } else if (name == "--mode") {
      // An unknown mode name leaves the mode unchanged. The global is set directly, because no
      // server thread exists yet.
      for (int m = 0; m < 7; ++m) {
        if (value == kModes[m]) g_mode = m;
      }
    } else if (name == "--fps") {
      o.fps = std::atoi(value.c_str());
    } else {
      return false;
    }
  }
  // /snapshot.jpg is used only when no --snapshot was given.
  if (o.snapshots.empty()) o.snapshots.push_back("/snapshot.jpg");
  // Only the scheme is checked; user and password may be left empty.
  return (argc % 2 == 1) && (o.auth.empty() || o.auth == "basic" || o.auth == "digest");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: orvane_ipcamdouble [--port N] [--snapshot PATH]... [--mjpeg PATH]\n"
                 "       [--auth basic|digest --user U --password P] [--fps N]\n"
                 "       [--mode normal|slow|html|truncated|huge|headers|gone]\n"
                 "GET /control?mode=M switches the behaviour while it runs;\n"
                 "GET /control?served counts the snapshots served.\n");
    return 1;
  }
  orvane::BlockStopSignals();
  Camera camera(options);
  httplib::Server server;
  // There are 16 worker threads. Each slow or gone request holds one for up to a minute, so at
  // most 16 requests are in progress at a time.
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  // Runs before routing for every request, so gone mode answers every path but /control.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    // A camera that is gone answers nothing but the switch that brings it back: it holds the
    // request until it comes back (or for a minute) and then drops it.
    if (g_mode == kGone && req.path != "/control") {
      HoldWhile(kGone);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The served parameter takes priority. Otherwise an unknown or missing mode name gets 400 with
  // no body and leaves the mode as it was.
  server.Get("/control", [](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("served")) {
      res.set_content("served " + std::to_string(g_picturesServed.load()) + "\n", "text/plain");
      return;
    }
    const std::string mode = req.get_param_value("mode");
    for (int m = 0; m < 7; ++m) {
      if (mode == kModes[m]) {
        ChangeMode(m);
        res.set_content(std::string("mode ") + kModes[m] + "\n", "text/plain");
        return;
      }
    }
    res.status = 400;
  });
  // Every snapshot path routes to the same Camera. The handlers hold it by reference, and it
  // outlives the server loop.
  for (const std::string& path : options.snapshots) {
    server.Get(path, [&camera](const httplib::Request& req, httplib::Response& res) {
      camera.Snapshot(req, res);
    });
  }
  server.Get(options.mjpeg, [&camera](const httplib::Request& req, httplib::Response& res) {
    camera.Stream(req, res);
  });
  // The home page asks for the same login as the pictures.
  server.Get("/", [&camera](const httplib::Request& req, httplib::Response& res) {
    if (!camera.Admit(req, res)) return;
    res.set_content("<html><body>" + camera.options().name + "</body></html>", "text/html");
  });
  // With port 0 a free port is chosen, and the line printed below gives the real one.
  const int port = orvane::doubles::ListenOnLoopback(server, options.port, "orvane_ipcamdouble");
  if (port < 0) return 1;
  std::printf("port %d\nready\n", port);
  std::fflush(stdout);
  orvane::RunUntilStopSignal([&] { server.listen_after_bind(); },
                             [&] {
                               // The current mode is kept, but the stop flag wakes every held
                               // request at once, so server.stop is not kept waiting up to a
                               // minute by slow or gone requests.
                               ChangeMode(g_mode, true);
                               server.stop();
                             });
  return 0;
}
