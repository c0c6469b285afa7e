#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/port_announcing_process.h"
#include "support/temp_dir.h"

namespace orvane::test {

// The online-service double (orvane_webdouble) run on a free loopback port for one test, with its
// certificate from a test authority that scripts/make-test-ca creates.
class WebDouble {
 public:
  // The authority the tests trust; made once per test program.
  static const TempDir& TrustedCa() {
    static TempDir folder;
    static bool made = MakeCa(folder);
    (void)made;
    return folder;
  }
  // Creates ca.pem, server.pem and server.key in the folder.
  static bool MakeCa(const TempDir& folder) {
    std::string command =
        std::string(ORVANE_SOURCE_DIR) + "/scripts/make-test-ca '" + folder.str() + "'";
    return std::system(command.c_str()) == 0;
  }
  // Makes the web client of this process trust the test authority.
  static void TrustTestCa() { setenv("ORVANE_CA_FILE", (TrustedCa() / "ca.pem").c_str(), 1); }

  enum class Transport { kTls, kPlainHttp };

  // Starts the double with the given accounts file content and certificate folder, or without a
  // certificate on plain HTTP.
  explicit WebDouble(const std::string& accountsJson, const TempDir* certs = nullptr,
                     Transport transport = Transport::kTls)
      : scheme_(transport == Transport::kTls ? "https" : "http") {
    files_.write("accounts.json", accountsJson);
    std::vector<std::string> arguments{"--port", "0", "--accounts",
                                       (files_ / "accounts.json").string()};
    if (transport == Transport::kTls) {
      const TempDir& ca = certs ? *certs : TrustedCa();
      arguments.insert(arguments.end(), {"--cert", (ca / "server.pem").string(), "--key",
                                         (ca / "server.key").string()});
    }
    process_ = std::make_unique<PortAnnouncingProcess>(
        std::string(ORVANE_BINARY_DIR) + "/bin/orvane_webdouble", arguments);
  }

  int port() const { return process_->port(); }
  std::string baseUrl() const { return scheme_ + "://127.0.0.1:" + std::to_string(port()); }
  std::string accounts() const { return files_.read("accounts.json"); }

 private:
  std::string scheme_;
  TempDir files_;
  std::unique_ptr<PortAnnouncingProcess> process_;
};

// The product web-site double (orvane_sitedouble) on a free loopback port for one test, with the
// test authority's certificate. `switches` are its own (--feed, --download, --models, versions).
// Its request log (one "METHOD path" line each) goes to a file the test can read.
class SiteDouble {
 public:
  explicit SiteDouble(const std::vector<std::string>& switches = {}) {
    const TempDir& ca = WebDouble::TrustedCa();
    std::vector<std::string> arguments{"--port", "0",
                                       "--cert", (ca / "server.pem").string(),
                                       "--key",  (ca / "server.key").string()};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    process_ = std::make_unique<PortAnnouncingProcess>(
        std::string(ORVANE_BINARY_DIR) + "/bin/orvane_sitedouble", arguments,
        (files_ / "requests.log").string());
  }

  int port() const { return process_->port(); }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port()); }
  std::string feedUrl() const { return baseUrl() + "/updates/updates.xml"; }
  std::string requests() const { return files_.read("requests.log"); }

 private:
  TempDir files_;
  std::unique_ptr<PortAnnouncingProcess> process_;
};

}  // namespace orvane::test
