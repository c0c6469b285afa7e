/*
 * Loads the certificate chain and key into an OpenSSL server context.
 */
#include "platform/tls_server_context.h"

#include <openssl/err.h>

namespace orvane {

bool SetUpServerTls(SSL_CTX& context, const std::string& certPath, const std::string& keyPath,
                    std::string& error) {
  SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(&context, certPath.c_str()) != 1) {
    error = "cannot read the certificate " + certPath;
  } else if (SSL_CTX_use_PrivateKey_file(&context, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = "cannot read the key " + keyPath;
  } else if (SSL_CTX_check_private_key(&context) != 1) {
    error = "the key " + keyPath + " does not belong to " + certPath;
  }
  // Emptying OpenSSL's error queue on every path keeps these failures from surfacing in a later,
  // unrelated call. Success is read from `error` still being empty.
  ERR_clear_error();
  return error.empty();
}

}  // namespace orvane
