#include "service_event_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace orvane {

void ServiceEventLog::Write(std::string_view text) {
  std::string line =
      text.size() > kMaxLine ? std::string(text.substr(0, kMaxLine)) : std::string(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);

  std::lock_guard lock(mutex_);
  std::error_code ec;
  if (std::filesystem::file_size(path_, ec) > kMaxFileSize && !ec) {
    std::filesystem::rename(path_, path_ + ".old", ec);
  }
  std::ofstream(path_, std::ios::app | std::ios::binary) << stamp << line << '\n';
}

}  // namespace orvane
