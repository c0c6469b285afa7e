#include "service_event_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/event_log.h"
#include "platform/private_file.h"

namespace orvane {

namespace {

// Set while this thread writes the log, whose own refusals Write handles.
thread_local bool writing = false;

}  // namespace

void ServiceEventLog::WriteRefusal(const std::string& text) {
  if (!writing) Write("Refused " + text);
}

void ServiceEventLog::Write(std::string_view text) {
  const std::string line = OnOneLine(text.substr(0, kMaxLine));
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);

  std::lock_guard lock(mutex_);
  writing = true;
  struct Done {
    ~Done() { writing = false; }
  } done;
  // The first log is private; a log that replaces one moved aside keeps that one's mode.
  const mode_t mode = FileModeOr(path_, kPrivateFileMode);
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uintmax_t>(st.st_size) > kMaxFileSize) {
    std::rename(path_.c_str(), (path_ + ".old").c_str());
  }
  std::string error;
  if (AppendToFile(path_, stamp + line + '\n', mode, FileOwner::kFolderGroup, error)) return;
  // Refused: what stands at the log's name is no log of the members (a link to another file, a
  // second link, a file from outside the group). It is moved aside, never written through, and a
  // new log begins with the reason.
  if (!IsRefusal(errno) && errno != EISDIR) return;
  const std::string aside = path_ + ".refused";
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return;
  AppendToFile(path_,
               stamp + OnOneLine("The log " + error + ": moved aside to " + aside) + '\n' + stamp +
                   line + '\n',
               kPrivateFileMode, FileOwner::kFolderGroup, error);
}

}  // namespace orvane
