#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane {

// The local service's own log file: one time-stamped line per entry. Control characters of a line
// are replaced by blanks (a line never splits or forges another), long lines are cut, and the file
// is moved aside to <path>.old when it grows past its limit. A new log is readable by the
// service's user only; a log that replaces one moved aside keeps that one's mode. Safe to call
// from any thread.
class ServiceEventLog {
 public:
  static constexpr size_t kMaxLine = 2000;
  static constexpr uintmax_t kMaxFileSize = 4u << 20;

  explicit ServiceEventLog(std::string path) : path_(std::move(path)) {}
  void Write(std::string_view text);
  const std::string& path() const { return path_; }

 private:
  std::mutex mutex_;
  std::string path_;
};

}  // namespace orvane
