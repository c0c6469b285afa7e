// A stand-in for the product web site: HTTPS on a loopback port serving the update feed
// (/updates/updates.xml), a newer camera-model catalogue (/updates/models.xml) and the download
// page (/download.html). Every request must carry the product's guest credentials. Switches make
// the feed missing or not XML, and the catalogue missing, truncated, oversized or slow. Prints
// "port N" and then "ready" on stdout once it accepts connections; one line per request goes to
// stderr.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "base/basic_credentials.h"
#include "base/product.h"
#include "loopback_listen.h"
#include "platform/stop_signals.h"
#include "updates/update_rules.h"

namespace {

// Feed and download hold a mode word that is compared as text, and an unrecognised word falls
// through to the normal answer. The two version strings are copied into the feed as they are.
struct Options {
  int port = 0;
  std::string cert, key, models;
  std::string feed = "normal";      // normal | missing | notxml
  std::string download = "normal";  // normal | missing | truncated | huge | slow
  std::string desktopVersion = "201206250";
  std::string modelsVersion = "201301010";
  std::string pageUrl;  // the desktop program's page; the double's own download page when empty
};

// Arguments are read in pairs. Any unknown name fails. The command line is accepted only with an
// odd argc, both a cert and a key, and a port from 0 to 65535, where 0 asks for a free port.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--port") {
      o.port = std::atoi(value.c_str());
    } else if (name == "--cert") {
      o.cert = value;
    } else if (name == "--key") {
      o.key = value;
    } else if (name == "--models") {
      o.models = value;
    } else if (name == "--feed") {
      o.feed = value;
    } else if (name == "--download") {
      o.download = value;
    } else if (name == "--desktop-version") {
      o.desktopVersion = value;
    } else if (name == "--models-version") {
      o.modelsVersion = value;
    } else if (name == "--page-url") {
      o.pageUrl = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !o.cert.empty() && !o.key.empty() && o.port >= 0 && o.port <= 65535;
}

// This catalogue is served when --models is not given.
const char* kDefaultCatalogue =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cameras>\n"
    "  <manufacturer name=\"Demo Cameras\">\n"
    "    <model id=\"1\"><name>Newcam 3000</name><urls><jpg>/snapshot.jpg</jpg>"
    "<mjpg>/video.mjpg</mjpg></urls></model>\n"
    "    <model id=\"2\"><name>Streamcam 2</name><rtsp><main>/stream1</main>"
    "<sub>/stream2</sub></rtsp></model>\n"
    "  </manufacturer>\n</cameras>\n";

// Reads the file as bytes. An unreadable path gives an empty string, which is then served as an
// empty catalogue with Content-Length 0.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Feed(const Options& o, const std::string& base) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates>\n  <products>\n"
         "    <product name=\"" +
         std::string(orvane::kFeedProductName) + "\">\n      <version>" + o.desktopVersion +
         "</version>\n      <prodversion>2.1.0.345</prodversion>\n"
         "      <pageurl>" +
         (o.pageUrl.empty() ? base + "/download.html" : o.pageUrl) +
         "</pageurl>\n"
         "      <news lang=\"en\">A newer desktop program.</news>\n    </product>\n"
         "  </products>\n  <files>\n    <file name=\"models.xml\">\n      <version>" +
         o.modelsVersion + "</version>\n      <url>" + base +
         "/updates/models.xml</url>\n    </file>\n  </files>\n</updates>\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: orvane_sitedouble --port N --cert server.pem --key server.key "
                 "[--models FILE] [--feed normal|missing|notxml] "
                 "[--download normal|missing|truncated|huge|slow] [--desktop-version V] "
                 "[--models-version V] [--page-url URL]\n");
    return 2;
  }
  const std::string catalogue =
      options.models.empty() ? std::string(kDefaultCatalogue) : ReadAll(options.models);

  orvane::BlockStopSignals();
  // The certificate and key are loaded while the server is built, and is_valid reports whether
  // that worked.
  httplib::SSLServer server(options.cert.c_str(), options.key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "orvane_sitedouble: cannot load the certificate or key\n");
    return 1;
  }
  // Binding comes before the routes, because base has to hold the real port when 0 was asked for.
  const int port = orvane::doubles::ListenOnLoopback(server, options.port, "orvane_sitedouble");
  if (port < 0) return 1;
  const std::string base = "https://127.0.0.1:" + std::to_string(port);

  // Every request is logged to stderr before the check, refused ones included. Only user "service"
  // with the guest access code reaches a route; anything else gets 401 with a Basic challenge.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    std::fprintf(stderr, "%s %s\n", req.method.c_str(), req.path.c_str());
    std::string user, password;
    orvane::ParseBasicCredentials(req.get_header_value("Authorization"), user, password);
    if (user == "service" && password == orvane::kGuestAccessCode)
      return httplib::Server::HandlerResponse::Unhandled;
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"site\"");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/updates/updates.xml", [&](const httplib::Request&, httplib::Response& res) {
    if (options.feed == "missing") {
      res.status = 404;
      res.set_content("not found", "text/plain");
    } else if (options.feed == "notxml") {
      // Notxml sends HTML with an unclosed tag but labels it text/xml.
      res.set_content("<html><body>Maintenance <b>today</body>", "text/xml");
    } else {
      res.set_content(Feed(options, base), "text/xml");
    }
  });
  server.Get("/updates/models.xml", [&](const httplib::Request&, httplib::Response& res) {
    const std::string& mode = options.download;
    if (mode == "missing") {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // Huge announces 64 MiB. The provider writes a 64 KiB block of spaces on each call whatever
    // the offset, so the full length takes 1024 calls.
    if (mode == "huge") {
      // Announces more than any catalogue may hold; the client must not wait for it.
      const size_t length = size_t(64) << 20;
      res.set_content_provider(length, "text/xml",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 static const std::string block(64 * 1024, ' ');
                                 (void)offset;
                                 return sink.write(block.data(), block.size());
                               });
      return;
    }
    // In every other mode the announced length is the full catalogue size, so truncated falls
    // short of its own Content-Length.
    res.set_content_provider(
        catalogue.size(), "text/xml",
        [&catalogue, mode](size_t offset, size_t, httplib::DataSink& sink) {
          // Truncated: half the announced bytes, then the connection closes.
          const size_t end = mode == "truncated" ? catalogue.size() / 2 : catalogue.size();
          // Returning false before the announced length is reached ends the response early.
          // Truncated stops at half the bytes.
          if (offset >= end) return false;
          if (mode == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(100));
          // Slow sends at most 1024 bytes per call after a 100 ms sleep, so a 4 KiB catalogue
          // takes 4 calls and about 400 ms. Other modes send the rest in one call.
          const size_t n = std::min(mode == "slow" ? size_t(1024) : end - offset, end - offset);
          return sink.write(catalogue.data() + offset, n);
        });
  });
  // The download page has no switches.
  server.Get("/download.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<!DOCTYPE html><html><head><title>Download</title></head><body><h1>Download the "
        "desktop program</h1></body></html>",
        "text/html");
  });

  // These lines are printed only after the bind succeeded, and flushed so that a parent reading
  // the pipe sees them at once.
  std::printf("port %d\nready\n", port);
  std::fflush(stdout);
  // The stop handler only stops the server; a slow catalogue finishes its current 100 ms sleep
  // first.
  orvane::RunUntilStopSignal([&] { server.listen_after_bind(); }, [&] { server.stop(); });
  return 0;
}
