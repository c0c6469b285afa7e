#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The certificate of a service that has none from an authority: a self-signed certificate with an
// elliptic-curve key, valid for ten years for the given host names and addresses. The panel
// trusts it through ORVANE_CA_FILE, or the system store once it is added there.

// Keeps the pair at certPath / keyPath when both are this user's own files (regular, one link, not
// reached through a link) and the certificate is current and names every host; otherwise makes a
// new pair there (certificate readable by all, key by the owner only), replacing whatever stood at
// those names without writing through it. `made` tells which, and `reason`, when given, why a new
// pair was made. False with a reason when neither works.
bool EnsureSelfSignedCertificate(const std::string& certPath, const std::string& keyPath,
                                 const std::vector<std::string>& hosts, bool& made,
                                 std::string& error, std::string* reason = nullptr);

// The SHA-256 fingerprint of the PEM certificate, as colon-separated upper-case hex pairs; empty
// with a reason when it cannot be read. The file is opened as OpenExisting does for a file of the
// folder's group: never through a link, a regular file with one link.
std::string CertificateFingerprint(const std::string& certPath, std::string& error);

// The same fingerprint of a certificate given as PEM text; empty when the text holds none.
std::string PemCertificateFingerprint(std::string_view pem);

// localhost, 127.0.0.1, ::1 and this computer's host name.
std::vector<std::string> DefaultCertificateHosts();

}  // namespace orvane
