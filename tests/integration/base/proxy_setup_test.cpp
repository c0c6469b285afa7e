// The one proxy set-up of the panel's and the service's transfers, against a real HTTP proxy and a
// loopback web server: the proxy of the settings when it is usable, else none, never the one the
// environment names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "base/https_setup.h"
#include "support/http_proxy.h"
#include "support/loopback_socket.h"

namespace orvane {
namespace {

// A web server on a free loopback port answering every GET with 200 and counting them; stopped and
// joined at the end.
class LoopbackSite {
 public:
  LoopbackSite() {
    server_.Get("/", [this](const httplib::Request&, httplib::Response& response) {
      ++served_;
      response.set_content("hello", "text/plain");
    });
    // Bound and listening from here on: requests wait in the backlog until the thread serves them.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackSite() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int served() const { return served_; }

 private:
  std::atomic<int> served_ = 0;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Points the environment's proxy variables at `proxy` for the life of the object.
class EnvironmentProxy {
 public:
  explicit EnvironmentProxy(const std::string& proxy) {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
      if (std::string_view(kNames[i]).ends_with("no_proxy") ||
          std::string_view(kNames[i]).ends_with("NO_PROXY")) {
        unsetenv(kNames[i]);
      } else {
        setenv(kNames[i], proxy.c_str(), 1);
      }
    }
  }
  ~EnvironmentProxy() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "all_proxy",
                                           "ALL_PROXY",  "no_proxy",   "NO_PROXY"};
  std::optional<std::string> saved_[std::size(kNames)];
};

size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

// The HTTP status of a GET of `url` set up with ApplyProxy (0 when no answer came); `viaProxy` is
// what ApplyProxy returned.
long Get(const std::string& url, const ProxyInfo& proxy, bool& viaProxy) {
  CurlHandle curl = MakeCurlHandle();
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  viaProxy = ApplyProxy(h, proxy);
  if (curl_easy_perform(h) != CURLE_OK) return 0;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ProxySetup, TransfersTakeTheUsableProxyOfTheSettingsOrNone) {
  LoopbackSite site;
  test::HttpProxy open;
  test::HttpProxy guarded("ann", "right");
  // A transfer that followed the environment would meet a closed port and fail.
  const EnvironmentProxy environment("http://127.0.0.1:" + std::to_string(test::FreePort()));

  const auto use = [](const test::HttpProxy& proxy, std::string user = {},
                      std::string password = {}) {
    return ProxyInfo{true, "127.0.0.1", proxy.port(), !user.empty(), user, password};
  };
  ProxyInfo off = use(open);
  off.use = false;
  struct Case {
    const char* what;
    ProxyInfo proxy;
    const test::HttpProxy* passer;  // the proxy the request goes to, if any
    bool served;                    // the request reaches the site
  };
  const Case cases[] = {
      {"switched off", off, nullptr, true},
      {"in use without a host", {true, "", open.port(), false, "", ""}, nullptr, true},
      {"in use with a port out of range", {true, "127.0.0.1", 70000, false, "", ""}, nullptr, true},
      {"in use", use(open), &open, true},
      {"basic login", use(guarded, "ann", "right"), &guarded, true},
      {"wrong login", use(guarded, "ann", "wrong"), &guarded, false},
  };
  // The proxies log each request they pass on with its address.
  const std::string request = "GET http://" + site.address() + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int servedBefore = site.served();
    const size_t openBefore = Count(open.log(), request);
    const size_t guardedBefore = Count(guarded.log(), request);
    bool viaProxy = false;
    EXPECT_EQ(Get("http://" + site.address() + "/", c.proxy, viaProxy) == 200, c.served);
    EXPECT_EQ(site.served() - servedBefore, c.served ? 1 : 0);
    EXPECT_EQ(viaProxy, c.passer != nullptr);
    if (c.passer != &open) {
      EXPECT_EQ(Count(open.log(), request), openBefore) << open.log();
    }
    if (c.passer != &guarded) {
      EXPECT_EQ(Count(guarded.log(), request), guardedBefore);
    }
    if (c.passer != nullptr && c.served) {
      EXPECT_EQ(Count(c.passer->log(), request) - (c.passer == &open ? openBefore : guardedBefore),
                1u)
          << c.passer->log();
    }
  }
}

}  // namespace
}  // namespace orvane
