/*
 * Checks viewer credentials against the stored hash while keeping slow hashes rare. Each request's
 * triple of hash, user and password becomes a keyed tag under a random per-process key. A tag
 * matching the last right pair passes at once; any other runs the slow Verify and, when right,
 * becomes the remembered tag.
 */
#include "viewer/viewer_sign_in.h"

#include "base/password_hasher.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kTagSize = 32;

}  // namespace

ViewerSignIn::ViewerSignIn() : key_(SecureRandomBytes(kKeySize)) {}

std::string ViewerSignIn::Tag(std::string_view storedHash, std::string_view user,
                              std::string_view password) const {
  // Each part after its length, so that no two different triples make the same text.
  std::string text;
  for (std::string_view part : {storedHash, user, password}) {
    // For example ("ab", "c") gives "2:ab1:c" while ("a", "bc") gives "1:a2:bc".
    text += std::to_string(part.size()) + ":";
    text.append(part);
  }
  return KeyedDigest(key_, text, kTagSize);
}

bool ViewerSignIn::Check(std::string_view storedHash, std::string_view user,
                         std::string_view password) {
  if (user != ViewerAccount::kName || storedHash.empty()) return false;
  const std::string tag = Tag(storedHash, user, password);
  if (tag.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    // Only one tag is kept. A changed stored hash changes the tag, so the old pair no longer
    // matches and is checked slowly again.
    if (tag == remembered_) return true;
    // Counted before the hash runs, so wrong guesses are included.
    ++slowChecks_;
  }
  if (!ViewerPasswordHasher().Verify(storedHash, ViewerPasswordDigest(password))) return false;
  std::lock_guard lock(mutex_);
  remembered_ = tag;
  return true;
}

size_t ViewerSignIn::SlowChecks() const {
  std::lock_guard lock(mutex_);
  return slowChecks_;
}

}  // namespace orvane
