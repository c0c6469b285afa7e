/*
 * Manages the XDG autostart entry that starts the panel at log-in. WriteAutostart builds the
 * command with AutostartCommand, escapes it for the file with ExecValue, and writes the whole file
 * through a temporary file beside it. ReadAutostartEntry reads the file within type and size
 * limits, finds Exec in the [Desktop Entry] group and undoes the file escapes with UnescapeValue.
 * ReadAutostart and RemoveAutostart work on the same path from AutostartFilePath.
 */
#include "platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/runtime_folder.h"

namespace orvane {

namespace {

constexpr char kFileName[] = "orvane.desktop";
constexpr char kExecKey[] = "Exec=";
// An autostart file is a few lines; anything larger is not ours to parse.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;

// Exec values quote arguments with '"', inside which '"', '`', '$' and '\' take a backslash; the
// file's string escapes then double every backslash, and '%' is written "%%" (field codes).
std::string ExecValue(const std::string& command) {
  // Applies only the file-level escapes to an already quoted command. For example, a '$' in the
  // path becomes \$ in QuoteArgument and then \\$ here.
  std::string out;
  for (char c : command) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '%') {
      out += "%%";
    } else if (c == '\n') {
      // A newline becomes the two characters \n, which keeps the value on one line.
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    // Each special character gets one backslash before it; for example, a"b becomes "a\"b" inside
    // the surrounding quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Undoes ExecValue's file-level escapes (backslash sequences and "%%").
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A backslash that is the last character is kept as it is. Any other backslash consumes the
    // next character: n, t, s and r become newline, tab, space and carriage return, and any other
    // character stands for itself.
    if (c == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 's' ? ' ' : n == 'r' ? '\r' : n;
    } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string AutostartFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    // Returns an empty path when HOME is missing or empty; callers turn that into their own error
    // text or false.
    if (!home || !*home) return {};
    base = std::string(home) + "/.config";
  }
  return base + "/autostart/" + kFileName;
}

std::string AutostartCommand(const std::string& executable) {
  // /OSRUN follows the quotes as a separate argument.
  return QuoteArgument(executable) + " /OSRUN";
}

std::string WriteAutostart(const std::string& executable) {
  std::string path = AutostartFilePath();
  if (path.empty()) return "no configuration folder (HOME is not set)";
  std::filesystem::path file(path);
  std::error_code ec;
  // The error_code overload does not throw, and a folder that already exists is not an error.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();

  std::string content =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Orvane\n"
      "Exec=" +
      ExecValue(AutostartCommand(executable)) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";

  // Write beside and rename, so a crash never leaves half an entry.
  std::string tmp = path + ".tmp";
  // O_NOFOLLOW refuses a symbolic link at the temporary path, so the write cannot land in the
  // link's target; O_TRUNC clears a temporary file left by an earlier run.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return "cannot write " + tmp + ": " + ErrnoText(errno);
  size_t done = 0;
  // write may write less than asked, so the loop resumes at done; an EINTR is retried.
  while (done < content.size()) {
    ssize_t k = write(fd, content.data() + done, content.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      std::string err = "cannot write " + tmp + ": " + ErrnoText(errno);
      close(fd);
      unlink(tmp.c_str());
      return err;
    }
    done += static_cast<size_t>(k);
  }
  // fsync runs before the rename, so the data is on disk by the time the new name appears.
  if (fsync(fd) != 0 || close(fd) != 0) {
    std::string err = "cannot write " + tmp + ": " + ErrnoText(errno);
    unlink(tmp.c_str());
    return err;
  }
  // Within one folder, rename replaces any existing entry in a single step.
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    std::string err = "cannot write " + path + ": " + ErrnoText(errno);
    unlink(tmp.c_str());
    return err;
  }
  return {};
}

bool RemoveAutostart() {
  std::string path = AutostartFilePath();
  if (path.empty()) return false;
  // Also false when there was no entry or it could not be removed.
  return unlink(path.c_str()) == 0;
}

std::string ReadAutostart() {
  AutostartEntry entry = ReadAutostartEntry();
  return entry.state == AutostartEntry::kPresent ? std::move(entry.command) : std::string();
}

AutostartEntry ReadAutostartEntry() {
  AutostartEntry entry;
  const std::string path = AutostartFilePath();
  auto unreadable = [&entry](std::string why) {
    entry.state = AutostartEntry::kUnreadable;
    entry.error = std::move(why);
    return entry;
  };
  if (path.empty()) return unreadable("no configuration folder (HOME is not set)");
  // The user's own folder: a link there (kept by a dotfile manager) is read where it points.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return entry;  // no entry: the panel does not start at log-in
    return unreadable(path + ": " + ErrnoText(errno));
  }
  std::string content;
  struct stat info {};
  // The open above uses O_NONBLOCK, so a FIFO at this path cannot block it; this check then
  // rejects the FIFO and any other file that is not regular.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return unreadable(path + ": not a file");
  }
  // Checked before the resize, so the buffer never grows beyond kMaxFileSize.
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileSize) {
    close(fd);
    return unreadable(path + ": larger than an autostart entry");
  }
  content.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t k = read(fd, content.data() + done, content.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      const int error = errno;
      close(fd);
      return unreadable(path + ": " + ErrnoText(error));
    }
    // If the file shrank after fstat, the loop ends early and the resize below drops the unread
    // tail.
    if (k == 0) break;
    done += static_cast<size_t>(k);
  }
  close(fd);
  content.resize(done);
  // The entry is present from here on, even if no Exec line follows; the command then stays empty.
  entry.state = AutostartEntry::kPresent;
  std::istringstream in(content);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    // Lines ending in CRLF are accepted.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each group header resets inEntry, so only lines inside [Desktop Entry] are searched and an
    // Exec line in any other group is ignored.
    if (!line.empty() && line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.starts_with(kExecKey)) {
      // sizeof counts the terminating NUL, hence the minus one; the first Exec line in the group
      // is the one used.
      entry.command = UnescapeValue(line.substr(sizeof kExecKey - 1));
      break;
    }
  }
  return entry;
}

}  // namespace orvane
