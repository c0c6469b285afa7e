#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The 16-byte password digest of the viewer account in [Accounts] Acc1; nothing when there is no
// record, or it cannot be opened, or it holds no password.
std::optional<std::string> ReadViewerDigest();

// The digest a viewer password is stored as: MD5 of the JSON-escaped password.
std::string ViewerPasswordDigest(std::string_view password);

}  // namespace orvane
