#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The 16-byte digest the service keeps for a viewer password: MD5 of the password after the JSON
// escape, so the panel and the service agree on non-ASCII letters.
std::string ViewerPasswordDigest(std::string_view password);

// The opened [Accounts] Acc1 text (layout in base/viewer_account_key.h); nothing when the text is
// empty, not Base64, not a sealed block under the shared key, or holds no password.
std::optional<std::string> OpenViewerAccountRecord(std::string_view acc1);

// The 16-byte field of the opened [Accounts] Acc1 text, non-empty while a password exists; empty
// when OpenViewerAccountRecord gives nothing.
std::string ViewerDigestFromRecord(std::string_view acc1);

// The local viewer account "default" that mobile clients sign in with. The panel never stores the
// password: it sends the digest with PA and learns from [Accounts] Acc1, which the service writes,
// whether a password exists (the service keeps only a slow hash of the digest; the record's field
// is a marker). Used on the main thread only.
class ViewerAccount {
 public:
  static constexpr std::string_view kName = "default";

  // Reads [Accounts] Acc1.
  ViewerAccount();

  // Reads [Accounts] Acc1 again (after the service may have written it).
  void Load();
  bool HasPassword() const { return !digest_.empty(); }
  // Notes the digest of the password as pending and returns the PA command that sets it.
  std::string SetPassword(std::string_view password);
  // The service accepted the last PA: the pending digest is the account's now.
  void CommitPassword();

 private:
  std::string digest_;   // empty: no password
  std::string pending_;  // digest of the last PA, awaiting the reply
};

}  // namespace orvane
