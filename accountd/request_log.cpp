/*
 * Each call cuts the text to kMaxLine bytes, puts it on one line and writes it after a local
 * timestamp.
 */
#include "request_log.h"

#include <ctime>
#include <string>

#include "base/event_log.h"

namespace orvane::accountd {

void RequestLog::Write(std::string_view text) {
  const std::string line = OnOneLine(text.substr(0, kMaxLine));
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // Only the stream write is locked, so entries from different threads do not interleave.
  std::lock_guard lock(mutex_);
  out_ << stamp << ' ' << line << std::endl;
}

}  // namespace orvane::accountd
