#include "base/event_log.h"

#include <ctime>
#include <string>

#include "base/settings.h"
#include "platform/private_file.h"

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
  // One write per line, so lines of concurrent writers never interleave. A new log is private.
  return AppendToFile(LogFilePath(), line);
}

}  // namespace orvane
