#include "viewer/stored_viewer_digest.h"

#include <mutex>

#include "base/codec.h"
#include "base/des_cipher.h"
#include "base/password_hasher.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"

namespace orvane {

namespace {

// Held while the record and the hash are read and rewritten together, so that a conversion and a
// new password never mix their halves.
std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}

void AppendUint32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t ReadUint32(std::string_view in) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(in[i]);
  return value;
}

// Writes the hash, then the record that marks it. When the record cannot be written the hash
// stored before is put back, so the two keep belonging together.
std::string WriteHashAndRecord(const std::string& hash, uint32_t flags, std::string_view name) {
  const std::string before = ReadSetting(kViewerPasswordHash);
  std::string error = WriteSetting(kViewerPasswordHash, hash);
  if (!error.empty()) return error;
  error = WriteSetting(cfg::kAcc1, SealViewerAccount(flags, ViewerPasswordMarker(hash), name));
  if (!error.empty()) {
    if (before.empty()) {
      DeleteSetting(kViewerPasswordHash.section, kViewerPasswordHash.key);
    } else {
      WriteSetting(kViewerPasswordHash, before);
    }
  }
  return error;
}

// The last conversion that could not be written: its record, the hash stored beside it and the
// hash made, so that a record that stays unwritable is not hashed again on every read.
struct UnwrittenConversion {
  std::string record;
  std::string storedHash;
  std::string hash;
};

}  // namespace

PasswordHasher& ViewerPasswordHasher() {
  static PasswordHasher hasher;
  return hasher;
}

std::string SealViewerAccount(uint32_t flags, std::string_view field, std::string_view name) {
  std::string plain;
  AppendUint32(plain, 1);  // the one account the service keeps
  AppendUint32(plain, flags);
  plain.append(field);
  plain.append(name);
  const DesCipher cipher(kViewerAccountKey);
  return Base64Encode(Seal(cipher, plain));
}

std::string ViewerPasswordMarker(std::string_view hash) {
  return KeyedDigest({}, hash, kViewerAccountDigestSize);
}

std::string SaveViewerPassword(uint32_t flags, std::string_view digest, std::string_view name) {
  std::string hash, error;
  if (!ViewerPasswordHasher().Hash(digest, hash, error)) return error;
  std::lock_guard lock(StoreMutex());
  return WriteHashAndRecord(hash, flags, name);
}

std::optional<std::string> ReadViewerPasswordHash() {
  std::lock_guard lock(StoreMutex());
  const std::string record = ReadSetting(cfg::kAcc1);
  const std::optional<std::string> plain = OpenViewerAccountRecord(record);
  if (!plain) return std::nullopt;
  const std::string field = plain->substr(kViewerAccountDigestOffset, kViewerAccountDigestSize);
  const std::string storedHash = ReadSetting(kViewerPasswordHash);
  if (!storedHash.empty() && field == ViewerPasswordMarker(storedHash)) return storedHash;

  // A record from before the hash: its field is the digest of the password.
  if (field == ViewerPasswordDigest("")) {
    DeleteSetting(cfg::kAcc1.section, cfg::kAcc1.key);
    DeleteSetting(kViewerPasswordHash.section, kViewerPasswordHash.key);
    return std::nullopt;
  }
  static UnwrittenConversion unwritten;
  if (unwritten.record == record && unwritten.storedHash == storedHash) return unwritten.hash;
  std::string hash, error;
  if (!ViewerPasswordHasher().Hash(field, hash, error)) return std::nullopt;
  const uint32_t flags = ReadUint32(std::string_view(*plain).substr(kViewerAccountFlagsOffset));
  if (WriteHashAndRecord(hash, flags, plain->substr(kViewerAccountNameOffset)).empty()) {
    unwritten = {};
  } else {
    unwritten = {record, storedHash, hash};
  }
  return hash;
}

}  // namespace orvane
