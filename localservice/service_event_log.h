#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane {

// The local service's own log file: one time-stamped line per entry. Control characters of a line
// are replaced by blanks (a line never splits or forges another), long lines are cut, and the file
// is moved aside to <path>.old when it grows past its limit. A new log is readable by the
// service's user only; a log that replaces one moved aside keeps that one's mode. The members of
// the data folder's group share the log (see FileOwner::kFolderGroup); anything else at its name (a
// link, a second link, a file from outside the group) is never written to but moved aside to
// <path>.refused, and a new log begins with the reason. Safe to call from any thread.
class ServiceEventLog {
 public:
  static constexpr size_t kMaxLine = 2000;
  static constexpr uintmax_t kMaxFileSize = 4u << 20;
  // How much is written, as the settings' log type gives it: the normal and the expanded log hold
  // the service's events; the detailed log adds one line per live picture with its timings.
  static constexpr int kNormal = 0;
  static constexpr int kExpanded = 1;
  static constexpr int kDetailed = 2;

  explicit ServiceEventLog(std::string path) : path_(std::move(path)) {}
  void Write(std::string_view text);
  // Writes a refusal the platform reports (see SetRefusalListener), unless it is of this log's own
  // file, which Write reports itself.
  void WriteRefusal(const std::string& text);
  const std::string& path() const { return path_; }

  void SetDetail(int detail) { detail_ = detail; }
  bool Detailed() const { return detail_ >= kDetailed; }

 private:
  std::mutex mutex_;
  std::string path_;
  std::atomic<int> detail_{kNormal};
};

}  // namespace orvane
