/*
 * Starts the account service: settles which TLS certificate to use (making a self-signed one when
 * none is given), prints its fingerprint, checks the database by listing its accounts, then builds
 * the gateway with a login throttle and hands it to ServeGateway until serving ends. The throttle
 * lives in the database when the database argument is a PostgreSQL URI, and in this process's
 * memory otherwise. What the panel needs goes to `out`, while failures and request lines go to
 * `log`.
 */
#include "serve_command.h"

#include <filesystem>

#include "gateway.h"
#include "gateway_server.h"
#include "platform/login_throttle.h"
#include "platform/self_signed_certificate.h"
#include "request_log.h"
#include "storage_choice.h"

namespace orvane::accountd {

namespace {

// The address the panel uses: the listening address, or localhost for the loopback and wildcard
// ones (which the self-made certificate names).
std::string PanelAddress(const std::string& listen, int port) {
  bool local = listen == "127.0.0.1" || listen == "0.0.0.0" || listen == "::" || listen == "::1" ||
               listen == "localhost";
  std::string host = local ? "localhost" : listen;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "https://" + host + ":" + std::to_string(port);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // Puts ", " only between items: {"a", "b"} gives "a, b", and an empty list gives an empty
  // string.
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

int RunServe(const CommandLine& line, const std::string& database,
             const std::string& certificateFolder, AccountStorage& storage, PasswordHasher& hasher,
             std::ostream& out, std::ostream& log) {
  // A copy, so the self-made certificate paths can be filled in without touching the parsed
  // command line.
  ServeOptions options = line.serve;
  auto fail = [&](const std::string& why) {
    log << "orvane_accountd: " << why << std::endl;
    return 1;
  };
  if (options.certFile.empty()) {
    // Made absolute so the certificate path printed for ORVANE_CA_FILE stays valid from any
    // working directory.
    std::filesystem::path folder = std::filesystem::absolute(certificateFolder);
    options.certFile = (folder / kSelfMadeCertificateName).string();
    options.keyFile = (folder / kSelfMadeKeyName).string();
    std::vector<std::string> hosts = DefaultCertificateHosts();
    hosts.insert(hosts.end(), line.hosts.begin(), line.hosts.end());
    bool made = false;
    std::string error;
    if (!EnsureSelfSignedCertificate(options.certFile, options.keyFile, hosts, made, error)) {
      return fail(error);
    }
    out << (made ? "Made the certificate " : "Using the certificate ") << options.certFile
        << " for " << Joined(hosts) << '\n';
  } else {
    out << "Using the certificate " << options.certFile << '\n';
  }
  std::string error;
  std::string fingerprint = CertificateFingerprint(options.certFile, error);
  if (fingerprint.empty()) return fail(error);
  out << "Certificate SHA-256 fingerprint: " << fingerprint << '\n';

  std::vector<AccountRecord> accounts;
  // Listing doubles as the first check that the database answers, and gives the account count
  // logged below.
  StoreStatus listed = storage.ListAccounts(accounts);
  if (!listed.ok()) return fail("the database failed: " + listed.error);

  RequestLog requestLog(log);
  // Processes sharing a database share the waiting times of addresses; one process alone keeps
  // them in memory.
  LoginThrottle processThrottle;
  ProcessThrottle ownThrottle(processThrottle);
  DatabaseThrottle sharedThrottle(storage);
  // Both throttles are built but only one is used; they live until ServeGateway returns, so the
  // gateway's reference stays valid.
  AddressThrottle& throttle = IsDatabaseUri(database)
                                  ? static_cast<AddressThrottle&>(sharedThrottle)
                                  : static_cast<AddressThrottle&>(ownThrottle);
  Gateway gateway(storage, hasher, throttle,
                  [&](const std::string& text) { requestLog.Write(text); });
  requestLog.Write("Accounts from " + database + " (" + std::to_string(accounts.size()) +
                   (accounts.size() == 1 ? " account)" : " accounts)"));
  if (!options.trustedProxy.empty()) {
    requestLog.Write("Trusting the X-Forwarded-For header of the proxy at " + options.trustedProxy +
                     " only");
  }
  bool served = ServeGateway(
      gateway, options, requestLog,
      [&](int port) {
        out << "Panel: account service " << PanelAddress(options.listen, port)
            << " in its connection settings, and ORVANE_CA_FILE=" << options.certFile
            << " unless the system trusts the certificate\n"
            << "port " << port << "\nready" << std::endl;
      },
      error);
  return served ? 0 : fail(error);
}

}  // namespace orvane::accountd
