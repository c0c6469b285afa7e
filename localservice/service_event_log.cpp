#include "service_event_log.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/private_file.h"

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
  // The first log is private; a log that replaces one moved aside keeps that one's mode.
  mode_t mode = kPrivateFileMode;
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    if (static_cast<uintmax_t>(st.st_size) > kMaxFileSize) {
      std::rename(path_.c_str(), (path_ + ".old").c_str());
    }
  }
  AppendToFile(path_, stamp + line + '\n', mode);
}

}  // namespace orvane
