#pragma once

#include <atomic>
#include <string>

namespace orvane {

// What the connection test learnt of an account service address.
struct AccountServiceProbe {
  // An HTTPS server answered at the address (its certificate trusted or not).
  bool reachable = false;
  // Its certificate and name were verified against the authorities the panel trusts.
  bool trusted = false;
  // The HTTP status of the guest lookup; 0 when none was made or none arrived.
  int status = 0;
  // SHA-256 of the server's certificate, colon-separated upper-case hex pairs; empty when none
  // came.
  std::string fingerprint;
  // Why the address could not be reached, or why its certificate is not trusted.
  std::string error;
};

// Asks the account service at `address` (https://host[:port]) for a guest lookup of `email`, as
// the sign-in does, trusting what the sign-in trusts. When the certificate is refused, only a TLS
// handshake follows, to show the certificate's fingerprint: nothing is sent to an untrusted server.
// `abort` ends a running test soon. Runs on a worker thread.
AccountServiceProbe ProbeAccountService(const std::string& address, const std::string& email,
                                        const std::atomic<bool>& abort);

// Whether a reply status is one the account gateway gives to a guest lookup (found, system
// message, unknown e-mail, refused credentials).
bool IsAccountServiceStatus(int status);

}  // namespace orvane
