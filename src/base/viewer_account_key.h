#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

// The local viewer account record, [Accounts] Acc1, is written by the local service and read by the
// panel: Base64 text of a triple-DES block in the session's sealed form (CBC, the first block the
// vector, the last block carrying the length) under this key, which both programs share.
inline constexpr std::array<uint8_t, 16> kViewerAccountKey = {
    0xCD, 0x2E, 0x61, 0xC3, 0xE6, 0x78, 0xC7, 0x1E, 0x53, 0x84, 0xB4, 0xB5, 0x60, 0x8E, 0xDD, 0x32};

// Layout of the opened record, offsets from 0: a 32-bit little-endian account number, a 32-bit
// little-endian flags word (the flag of the command that set the password), a 16-byte field, then
// the account name. The field is a marker of the slow hash the service keeps of the password
// digest (in records of older services, the digest itself). A record of kViewerAccountMinSize
// bytes or fewer holds no password.
inline constexpr size_t kViewerAccountNumberOffset = 0;
inline constexpr size_t kViewerAccountFlagsOffset = 4;
inline constexpr size_t kViewerAccountDigestOffset = 8;
inline constexpr size_t kViewerAccountDigestSize = 16;
inline constexpr size_t kViewerAccountNameOffset = 24;
inline constexpr size_t kViewerAccountMinSize = 24;

}  // namespace orvane
