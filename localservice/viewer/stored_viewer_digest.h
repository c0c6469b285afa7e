#pragma once

#include <optional>
#include <string>

#include "servicelink/viewer_account.h"

namespace orvane {

// The 16-byte password digest of the viewer account in [Accounts] Acc1; nothing when there is no
// record, or it cannot be opened, or it holds no password.
std::optional<std::string> ReadViewerDigest();

}  // namespace orvane
