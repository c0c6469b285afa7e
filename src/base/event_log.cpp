#include "base/event_log.h"

#include <ctime>
#include <string>

#include "base/settings.h"
#include "platform/private_file.h"
#include "platform/user_folders.h"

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

}  // namespace

void LogFileRefusals() {
  SetRefusalListener(
      [](const std::string& text) { WriteLog("Files", "Refused " + text, kLogWarning); });
}

std::string OnOneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

bool WriteLog(std::string_view source, std::string_view message, int level) {
  std::string line = LocalTimeText();
  line += '\t';
  line += LevelName(level);
  line += "\t\t";
  line += OnOneLine(source);
  line += " - ";
  line += OnOneLine(message);
  line += "\r\n";
  // The log lies in this user's own folder, made private when missing. One write per line, so
  // lines of concurrent writers never interleave. A new log is private.
  const std::string path = LogFilePath();
  std::string error;
  if (path.empty() || UserSubFolder(UserStateHome(), "orvane", error).empty()) return false;
  return AppendToFile(path, line, kPrivateFileMode, FileOwner::kThisUser, error);
}

}  // namespace orvane
