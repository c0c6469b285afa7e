#include "request_log.h"

#include <ctime>
#include <string>

namespace orvane::accountd {

void RequestLog::Write(std::string_view text) {
  std::string line(text.substr(0, kMaxLine));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::lock_guard lock(mutex_);
  out_ << stamp << ' ' << line << std::endl;
}

}  // namespace orvane::accountd
