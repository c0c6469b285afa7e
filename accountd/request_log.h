#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace orvane::accountd {

// The account service's log: one line per entry, local date and time first. Control characters
// are replaced by blanks (a line never splits or forges another) and long lines are cut. It holds
// what happened and to whom, never a password. Safe to call from any thread.
class RequestLog {
 public:
  static constexpr size_t kMaxLine = 1000;

  explicit RequestLog(std::ostream& out) : out_(out) {}
  void Write(std::string_view text);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace orvane::accountd
