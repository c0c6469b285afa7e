#pragma once

#include <openssl/ssl.h>

#include <string>

namespace orvane {

// Sets up the TLS context of an HTTPS server: TLS 1.2 or later, the certificate chain from the PEM
// file certPath and its key from keyPath. False with a reason when they cannot be read or do not
// belong together.
bool SetUpServerTls(SSL_CTX& context, const std::string& certPath, const std::string& keyPath,
                    std::string& error);

}  // namespace orvane
