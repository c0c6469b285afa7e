#include "viewer/stored_viewer_digest.h"

#include "base/settings.h"

namespace orvane {

std::optional<std::string> ReadViewerDigest() {
  std::string digest = ViewerDigestFromRecord(ReadSetting(cfg::kAcc1));
  if (digest.empty()) return std::nullopt;
  return digest;
}

}  // namespace orvane
