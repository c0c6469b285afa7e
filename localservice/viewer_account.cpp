/*
 * Opens the Acc1 account record with the fixed account key and works out the digest that viewer
 * passwords are stored as.
 */
#include "viewer_account.h"

#include <openssl/evp.h>

#include "base/codec.h"
#include "base/des_cipher.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"

namespace orvane {

std::optional<std::string> ReadViewerDigest() {
  const std::string record = ReadSetting(cfg::kAcc1);
  if (record.empty()) return std::nullopt;
  const DesCipher cipher(kViewerAccountKey);
  const auto plain = Unseal(cipher, Base64Decode(record));
  // A plain record no longer than kViewerAccountMinSize is treated as holding no password.
  if (!plain || plain->size() <= kViewerAccountMinSize) return std::nullopt;
  return plain->substr(kViewerAccountDigestOffset, kViewerAccountDigestSize);
}

std::string ViewerPasswordDigest(std::string_view password) {
  const std::string escaped = JsonEscape(password);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // When the digest cannot be made, an empty string is returned.
  if (EVP_Digest(escaped.data(), escaped.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace orvane
