#include "platform/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/no_case.h"
#include "platform/private_file.h"

namespace orvane {
namespace {

// ---- reading the whole file ----

enum class FileState { kRead, kAbsent, kUnreadable };

// Reads the settings file whole. A link in its place is not followed and anything but a regular
// file with one link is unreadable: the folder is shared, and a write would otherwise copy another
// user's file into the settings. `st` receives the file's status, `refusal` why a file that is
// there was refused.
FileState ReadFile(const std::string& path, std::string& out, struct stat* st = nullptr,
                   std::string* refusal = nullptr) {
  out.clear();
  // O_NONBLOCK: a FIFO in the file's place must not hold the reader.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileState::kAbsent;
    if (errno == ELOOP) {
      ReportRefusal(path + ": is a symbolic link");
      if (refusal) *refusal = "it is a symbolic link";
    }
    return FileState::kUnreadable;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      static_cast<uint64_t>(info.st_size) > kProfileMaxFileSize) {
    if (S_ISREG(info.st_mode) && info.st_nlink != 1) {
      ReportRefusal(path + ": has " + std::to_string(info.st_nlink) + " links");
      if (refusal) *refusal = "it has " + std::to_string(info.st_nlink) + " links";
    }
    close(fd);
    return FileState::kUnreadable;
  }
  if (st) *st = info;
  out.resize(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      out.clear();
      return FileState::kUnreadable;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  close(fd);
  return FileState::kRead;
}

// ---- scanning lines ----

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct Line {
  enum Kind { kOther, kComment, kSection, kEntry };
  size_t start = 0;  // first byte of the line
  size_t next = 0;   // first byte of the following line (or the end of the text)
  Kind kind = kOther;
  std::string_view name;   // section name or key
  std::string_view value;  // value of an entry
};

// Reads the line starting at `pos`; false at the end of the text.
bool NextLine(std::string_view text, size_t pos, Line& line) {
  if (pos >= text.size()) return false;
  const char* nl = static_cast<const char*>(memchr(text.data() + pos, '\n', text.size() - pos));
  size_t end = nl ? static_cast<size_t>(nl - text.data()) : text.size();
  line.start = pos;
  line.next = nl ? end + 1 : end;
  line.kind = Line::kOther;
  std::string_view content = text.substr(pos, end - pos);
  if (pos == 0 && content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  content = Trim(content);
  if (content.empty()) return true;
  if (content.front() == ';') {
    line.kind = Line::kComment;
  } else if (content.front() == '[') {
    size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = Line::kSection;
      line.name = Trim(content.substr(1, close - 1));
    }
  } else if (size_t eq = content.find('='); eq != std::string_view::npos && eq > 0) {
    line.kind = Line::kEntry;
    line.name = Trim(content.substr(0, eq));
    line.value = Trim(content.substr(eq + 1));
  }
  return true;
}

// The first section of a name: its header line and the extent of its body.
struct SectionSpan {
  bool found = false;
  size_t headerStart = 0;
  size_t bodyStart = 0;
  size_t bodyEnd = 0;         // start of the next section header, or the end of the text
  size_t afterLastEntry = 0;  // where a new key goes: after the last entry, else after the header
};

// Finds the first section named `section` at or after `from`.
SectionSpan FindSection(std::string_view text, std::string_view section, size_t from = 0) {
  SectionSpan span;
  Line line;
  size_t pos = from;
  while (NextLine(text, pos, line)) {
    pos = line.next;
    if (!span.found) {
      if (line.kind == Line::kSection && EqualNoCase(line.name, section)) {
        span.found = true;
        span.headerStart = line.start;
        span.bodyStart = span.afterLastEntry = line.next;
      }
      continue;
    }
    if (line.kind == Line::kSection) {
      span.bodyEnd = line.start;
      return span;
    }
    if (line.kind == Line::kEntry) span.afterLastEntry = line.next;
  }
  span.bodyEnd = text.size();
  return span;
}

template <typename Fn>
void ForEachEntry(std::string_view text, const SectionSpan& span, Fn&& fn) {
  Line line;
  for (size_t pos = span.bodyStart; pos < span.bodyEnd && NextLine(text, pos, line);
       pos = line.next) {
    if (line.kind == Line::kEntry && !fn(line)) return;
  }
}

std::string CutValue(std::string_view v) {
  return std::string(v.substr(0, std::min(v.size(), kProfileMaxValue)));
}

// ---- editing ----

std::string_view LineEnd(std::string_view text) {
  size_t nl = text.find('\n');
  return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n", 0) != std::string_view::npos;
}

// Names and values that could not be read back as written (they would split or change the line).
std::string CheckNames(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || Trim(section) != section)
    return "Invalid section name \"" + std::string(section) + "\"";
  if (key.empty() || HasLineBreak(key) || Trim(key) != key || key.find('=') != key.npos ||
      key.front() == ';' || key.front() == '[')
    return "Invalid key name \"" + std::string(key) + "\"";
  if (HasLineBreak(value)) return "Invalid value for key \"" + std::string(key) + "\"";
  return {};
}

void AppendLine(std::string& out, std::string_view content, std::string_view eol) {
  out.append(content);
  out.append(eol);
}

// Text that ends with a line break (or is empty), so a line can be appended.
void EndWithLineBreak(std::string& text, std::string_view eol) {
  if (text.empty() || text.back() == '\n') return;
  text.append(text.back() == '\r' ? "\n" : eol);
}

std::string SectionHeader(std::string_view section) {
  return "[" + std::string(section) + "]";
}

std::string Entry(std::string_view key, std::string_view value) {
  std::string s(key);
  s += '=';
  s.append(value);
  return s;
}

bool EditWrite(std::string_view text, std::string_view section, std::string_view key,
               std::string_view value, std::string& out) {
  std::string_view eol = LineEnd(text);
  SectionSpan span = FindSection(text, section);
  if (!span.found) {
    out.assign(text);
    EndWithLineBreak(out, eol);
    if (!out.empty()) out.append(eol);
    AppendLine(out, SectionHeader(section), eol);
    AppendLine(out, Entry(key, value), eol);
    return true;
  }
  enum { kAbsent, kSame, kReplaced } found = kAbsent;
  ForEachEntry(text, span, [&](const Line& line) {
    if (!EqualNoCase(line.name, key)) return true;
    if (line.value == value) {
      found = kSame;
      return false;
    }
    size_t contentEnd = line.next;
    while (contentEnd > line.start &&
           (text[contentEnd - 1] == '\n' || text[contentEnd - 1] == '\r'))
      --contentEnd;
    out.assign(text.substr(0, line.start));
    out.append(Entry(line.name, value));
    out.append(text.substr(contentEnd));
    found = kReplaced;
    return false;
  });
  if (found != kAbsent) return found == kReplaced;
  out.assign(text.substr(0, span.afterLastEntry));
  EndWithLineBreak(out, eol);
  AppendLine(out, Entry(key, value), eol);
  out.append(text.substr(span.afterLastEntry));
  return true;
}

bool EditDeleteKey(std::string_view text, std::string_view section, std::string_view key,
                   std::string& out) {
  SectionSpan span = FindSection(text, section);
  if (!span.found) return false;
  out.clear();
  size_t copied = 0;
  ForEachEntry(text, span, [&](const Line& line) {
    if (EqualNoCase(line.name, key)) {
      out.append(text.substr(copied, line.start - copied));
      copied = line.next;
    }
    return true;
  });
  if (copied == 0) return false;
  out.append(text.substr(copied));
  return true;
}

// Copies `text` without any section named `section`; false when there was none.
bool EditEraseSection(std::string_view text, std::string_view section, std::string& out) {
  out.clear();
  size_t copied = 0;
  for (SectionSpan span = FindSection(text, section); span.found;
       span = FindSection(text, section, span.bodyEnd)) {
    out.append(text.substr(copied, span.headerStart - copied));
    copied = span.bodyEnd;
  }
  if (copied == 0) return false;
  out.append(text.substr(copied));
  return true;
}

bool EditMoveSection(std::string_view text, std::string_view from, std::string_view to,
                     std::string& out) {
  std::string_view eol = LineEnd(text);
  SectionSpan span = FindSection(text, from);
  std::string body;
  if (span.found) body.assign(text.substr(span.bodyStart, span.bodyEnd - span.bodyStart));
  std::string step1, step2;
  bool changed = EditEraseSection(text, to, step1);
  if (!changed) step1.assign(text);
  changed |= EditEraseSection(step1, from, step2);
  if (!changed) return false;
  out = std::move(step2);
  if (!span.found) return true;
  EndWithLineBreak(out, eol);
  if (!out.empty() && out.find_last_not_of("\r\n") != out.npos) out.append(eol);
  AppendLine(out, SectionHeader(to), eol);
  out.append(body);
  EndWithLineBreak(out, eol);
  return true;
}

// ---- atomic replacement under the cross-process lock ----

class FileLock {
 public:
  // A new lock file takes the mode of the file it guards, so whoever may write that may lock it.
  // The members of the folder's group share it: see FileOwner::kFolderGroup.
  explicit FileLock(const std::string& path) {
    fd_ = OpenOrCreate(path + ".lock", O_RDWR, FileModeOr(path, kPrivateFileMode),
                       FileOwner::kFolderGroup, error_);
    if (fd_ < 0) {
      if (!IsRefusal(errno)) error_.clear();
      return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  // Why what stands at the lock file's name was refused, when it was.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes temporary files that a writer killed before its rename left behind. Only called under
// the lock, when no other writer can be using one. A link among them is removed, not followed.
void RemoveStaleTemporaries(const std::string& path) {
  std::string folder = FolderOf(path);
  std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kTemporarySuffix.size() - 4 && name.starts_with(prefix))
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Runs `edit` on the current content under the lock; when it reports a change, replaces the file
// with its output.
template <typename Edit>
std::string Transact(const std::string& path, Edit&& edit) {
  std::string failure = "Unable to write to " + path;
  FileLock lock(path);
  if (!lock.held()) return lock.error().empty() ? failure : failure + ": " + lock.error();
  std::string current;
  struct stat st {};
  std::string refusal;
  FileState state = ReadFile(path, current, &st, &refusal);
  if (state == FileState::kUnreadable) return refusal.empty() ? failure : failure + ": " + refusal;
  FileAccess kept;
  kept.mode = NewFileMode(kPrivateFileMode);
  if (state == FileState::kRead) {
    kept.mode = st.st_mode & 07777;
    kept.owner.emplace(st.st_uid, st.st_gid);
    if (access(path.c_str(), W_OK) != 0) return failure;
  }
  std::string updated;
  if (!edit(std::string_view(current), updated)) return {};
  RemoveStaleTemporaries(path);
  std::string error;
  return ReplaceFileContent(path, updated, kept, error) ? std::string() : failure;
}

// One buffer per thread for the read path, so a read allocates only for its result.
std::string& ReadBuffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

std::optional<std::string> ProfileRead(const std::string& path, std::string_view section,
                                       std::string_view key) {
  std::string& text = ReadBuffer();
  if (ReadFile(path, text) != FileState::kRead) return std::nullopt;
  SectionSpan span = FindSection(text, section);
  if (!span.found) return std::nullopt;
  std::optional<std::string> result;
  ForEachEntry(text, span, [&](const Line& line) {
    if (!EqualNoCase(line.name, key)) return true;
    result = CutValue(line.value);
    return false;
  });
  return result;
}

std::vector<std::string> ProfileSections(const std::string& path) {
  std::string text;
  std::vector<std::string> names;
  if (ReadFile(path, text) != FileState::kRead) return names;
  std::set<std::string_view, NoCaseLess> seen;
  Line line;
  for (size_t pos = 0; NextLine(text, pos, line); pos = line.next) {
    if (line.kind == Line::kSection && seen.insert(line.name).second) names.emplace_back(line.name);
  }
  return names;
}

ProfileEntries ProfileSectionEntries(const std::string& path, std::string_view section) {
  std::string text;
  ProfileEntries entries;
  if (ReadFile(path, text) != FileState::kRead) return entries;
  SectionSpan span = FindSection(text, section);
  if (!span.found) return entries;
  std::set<std::string_view, NoCaseLess> seen;
  ForEachEntry(text, span, [&](const Line& line) {
    if (seen.insert(line.name).second)
      entries.emplace_back(std::string(line.name), CutValue(line.value));
    return true;
  });
  return entries;
}

std::string ProfileWrite(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view value) {
  if (std::string bad = CheckNames(section, key, value); !bad.empty())
    return "Unable to write to " + path + ": " + bad;
  return Transact(path, [&](std::string_view text, std::string& out) {
    return EditWrite(text, section, key, value, out);
  });
}

std::string ProfileDeleteKey(const std::string& path, std::string_view section,
                             std::string_view key) {
  return Transact(path, [&](std::string_view text, std::string& out) {
    return EditDeleteKey(text, section, key, out);
  });
}

std::string ProfileEraseSection(const std::string& path, std::string_view section) {
  return Transact(path, [&](std::string_view text, std::string& out) {
    return EditEraseSection(text, section, out);
  });
}

std::string ProfileMoveSection(const std::string& path, std::string_view from,
                               std::string_view to) {
  if (EqualNoCase(from, to)) return {};
  if (std::string bad = CheckNames(to, "k", ""); !bad.empty())
    return "Unable to write to " + path + ": " + bad;
  return Transact(path, [&](std::string_view text, std::string& out) {
    return EditMoveSection(text, from, to, out);
  });
}

}  // namespace orvane
