#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings_catalogue.h"
#include "servicelink/viewer_account.h"

namespace orvane {

class PasswordHasher;

// The viewer password at rest. The panel sends the 16-byte digest of the password (PA) and reads
// [Accounts] Acc1 only to learn whether a password exists. The service keeps a slow salted hash
// (Argon2id) of that digest under a key of its own, and Acc1's 16-byte field holds a marker made
// from the hash instead of the digest: nothing in the shared settings signs in, and a guess costs
// a slow hash.
inline constexpr cfg::StringSetting kViewerPasswordHash{cfg::kAccounts, "Acc1Hash", ""};

// The one hasher of the viewer password in this process: storing, converting and checking it
// share its slots, so no more than two slow hashes run at once whatever arrives.
PasswordHasher& ViewerPasswordHasher();

// The sealed account record as stored in Acc1, with `field` in its 16-byte field.
std::string SealViewerAccount(uint32_t flags, std::string_view field, std::string_view name);

// The marker Acc1's field holds for a stored hash.
std::string ViewerPasswordMarker(std::string_view hash);

// Hashes the 16-byte digest and stores the hash and the account record. Empty on success,
// otherwise the reason; the password stored before stays.
std::string SaveViewerPassword(uint32_t flags, std::string_view digest, std::string_view name);

// The stored hash of the viewer password; nothing when there is no record, it cannot be opened or
// it holds no password. A record from before the hash, whose field is the digest itself, is
// converted: the digest is hashed and the field replaced by the marker (when the settings cannot
// be written, the hash is kept in memory and the conversion tried again when the record changes).
// An old record of the empty password is removed: it let anyone in.
std::optional<std::string> ReadViewerPasswordHash();

}  // namespace orvane
