/*
 * Computes and reads the viewer password digest. The digest is the MD5 of the JSON-escaped
 * password. The stored Acc1 record is Base64-decoded, unsealed with DES under the shared key, and
 * the digest field is cut out at fixed offsets. ViewerAccount keeps the digest from the record
 * plus a pending one from the last SetPassword, which CommitPassword promotes once the service
 * accepts.
 */
#include "servicelink/viewer_account.h"

#include <openssl/evp.h>

#include "base/codec.h"
#include "base/des_cipher.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

std::string ViewerPasswordDigest(std::string_view password) {
  const std::string escaped = JsonEscape(password);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // If hashing fails, the result is empty, and CommitPassword then leaves the account unchanged.
  if (EVP_Digest(escaped.data(), escaped.size(), out, &size, EVP_md5(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::optional<std::string> OpenViewerAccountRecord(std::string_view acc1) {
  if (acc1.empty()) return std::nullopt;
  const DesCipher cipher(kViewerAccountKey);
  std::optional<std::string> plain = Unseal(cipher, Base64Decode(acc1));
  // A record no longer than the minimum size counts as holding no password.
  if (!plain || plain->size() <= kViewerAccountMinSize) return std::nullopt;
  return plain;
}

std::string ViewerDigestFromRecord(std::string_view acc1) {
  const std::optional<std::string> plain = OpenViewerAccountRecord(acc1);
  if (!plain) return {};
  return plain->substr(kViewerAccountDigestOffset, kViewerAccountDigestSize);
}

ViewerAccount::ViewerAccount() {
  Load();
}

void ViewerAccount::Load() {
  digest_ = ViewerDigestFromRecord(ReadSetting(cfg::kAcc1));
}

std::string ViewerAccount::SetPassword(std::string_view password) {
  pending_ = ViewerPasswordDigest(password);
  // The command is kViewerPassword, then "0;", the Base64 digest, ";" and the account name.
  return std::string(cmd::kViewerPassword) + "0;" + Base64Encode(pending_) + ";" +
         std::string(kName);
}

void ViewerAccount::CommitPassword() {
  if (!pending_.empty()) digest_ = pending_;
}

}  // namespace orvane
