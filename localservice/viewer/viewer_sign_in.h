#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane {

// Checks a viewer's user name ("default", ViewerAccount::kName) and password against the stored
// hash of the viewer password (see stored_viewer_digest.h). A browser asks for a picture about
// twice a second, so the right pair is remembered with the hash it was checked against, as a
// digest under a random key of this process: the slow hash runs on a viewer's first request and
// on wrong guesses only, never more than two at once. Thread-safe.
class ViewerSignIn {
 public:
  ViewerSignIn();

  bool Check(std::string_view storedHash, std::string_view user, std::string_view password);
  // Slow checks begun so far (a remembered pair needs none).
  size_t SlowChecks() const;

 private:
  std::string Tag(std::string_view storedHash, std::string_view user,
                  std::string_view password) const;

  const std::string key_;
  mutable std::mutex mutex_;  // guards what follows
  std::string remembered_;    // the tag of the last right pair
  size_t slowChecks_ = 0;
};

}  // namespace orvane
