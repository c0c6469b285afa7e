#include "base/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "base/settings.h"

namespace orvane {
namespace {

std::string_view LevelName(int level) {
  switch (level) {
    case kLogError:
      return "Error";
    case kLogWarning:
      return "Warning";
    case kLogInformation:
      return "Information";
    default:
      return "";
  }
}

// The locale's short date and long time.
std::string LocalTimeText() {
  time_t now = time(nullptr);
  struct tm local {};
  char buf[128];
  if (!localtime_r(&now, &local) || strftime(buf, sizeof buf, "%x %X", &local) == 0) return {};
  return buf;
}

// Appends text with its line breaks turned into spaces, so each call stays one line even when
// the message comes from outside (a web service error text).
void AppendOnOneLine(std::string& line, std::string_view text) {
  for (char c : text) line += c == '\r' || c == '\n' ? ' ' : c;
}

}  // namespace

bool WriteLog(std::string_view source, std::string_view message, int level) {
  std::string line = LocalTimeText();
  line += '\t';
  line += LevelName(level);
  line += "\t\t";
  AppendOnOneLine(line, source);
  line += " - ";
  AppendOnOneLine(line, message);
  line += "\r\n";
  int fd = open(LogFilePath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // One write per line, so lines of concurrent writers never interleave.
  std::string_view rest = line;
  bool ok = true;
  while (ok && !rest.empty()) {
    ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<size_t>(n));
  }
  return close(fd) == 0 && ok;
}

}  // namespace orvane
