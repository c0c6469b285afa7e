/*
 * Lists the storage folder's recording files and narrows them by day, readability and recording
 * key. List reads the folder afresh on each call, keeping regular files whose names parse as
 * recordings, sorted by name. FilesOfDay then drops files that fail LooksReadable. LooksReadable
 * caches each verdict by name under mutex_ and reuses it while the file's size and modification
 * time are unchanged. DayRecord and FilesOf build on FilesOfDay, while AllFiles skips the
 * readability check.
 */
#include "recording/recording_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_set>

#include "recording/day_minutes.h"
#include "service_event_log.h"

namespace orvane {

namespace {

// Container element identifiers: the file signature and the start of a cluster of pictures.
constexpr std::string_view kSignature = "\x1A\x45\xDF\xA3";
constexpr std::string_view kClusterId = "\x1F\x43\xB6\x75";
// The first cluster follows the container header within this many bytes.
constexpr size_t kHeadBytes = 4096;

// The prefix List matches names against; the modulo keeps each field at its width, so a month of 3
// gives "03" and the text always fits the buffer.
std::string DayPrefix(const CalendarDay& day) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04d%02d%02d", day.year % 10000, day.month % 100,
                day.day % 100);
  return prefix;
}

// 13:45 gives 825.
int MinuteOfDay(const StoredRecording& file) {
  return file.parsed.start.hour * 60 + file.parsed.start.minute;
}

}  // namespace

// head holds at most kHeadBytes bytes, so a file whose first cluster begins later than that counts
// as unreadable.
bool HasRecordingSignature(std::string_view head) {
  return head.starts_with(kSignature) && head.find(kClusterId) != std::string_view::npos;
}

RecordingStore::RecordingStore(std::string folder, ServiceEventLog* log)
    : folder_(std::move(folder)), log_(log) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::vector<StoredRecording> RecordingStore::List(const std::string& prefix) {
  std::vector<StoredRecording> files;
  DIR* dir = opendir(folder_.c_str());
  if (!dir) return files;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const auto parsed = ParseRecordingFileName(name);
    if (!parsed) continue;
    struct stat info {};
    // A link with a recording's name is none of ours: it is never followed.
    if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    files.push_back({std::string(name), folder_ + std::string(name), *parsed,
                     static_cast<uintmax_t>(info.st_size), static_cast<int64_t>(info.st_mtime)});
  }
  closedir(dir);
  // readdir gives no order, so the list is sorted by name, which callers take as time order.
  std::sort(files.begin(), files.end(),
            [](const StoredRecording& a, const StoredRecording& b) { return a.name < b.name; });
  return files;
}

bool RecordingStore::LooksReadable(const StoredRecording& file) {
  {
    std::lock_guard lock(mutex_);
    const auto it = checked_.find(file.name);
    if (it != checked_.end() && it->second.size == file.size &&
        it->second.modified == file.modified) {
      return it->second.readable;
    }
  }
  std::string head(kHeadBytes, '\0');
  ssize_t got = -1;
  const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    got = pread(fd, head.data(), head.size(), 0);
    close(fd);
  }
  // A failed open or read leaves an empty head, which fails the signature test.
  head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  const bool readable = HasRecordingSignature(head);
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // A file changed within the grace period, e.g. 4 seconds ago, is neither cached nor logged, so
  // the next call reads it again.
  if (!readable && now - file.modified < kWritingGraceSeconds) return false;  // ask again later
  // The cache entry stored below keeps this from being logged again until the file's size or time
  // changes or the entry is forgotten.
  if (!readable && log_) {
    log_->Write("Recording file " + file.name + " cannot be read (" + std::to_string(file.size) +
                " bytes); skipped");
  }
  std::lock_guard lock(mutex_);
  checked_[file.name] = {file.size, file.modified, readable};
  return readable;
}

std::vector<StoredRecording> RecordingStore::FilesOfDay(const CalendarDay& day) {
  const std::string prefix = DayPrefix(day);
  std::vector<StoredRecording> files = List(prefix);
  {
    // Forget what was learnt about files of the day that are gone.
    std::unordered_set<std::string_view> present;
    // present views names inside files, so it must go out of scope before files is filtered below.
    // Only entries under this day's prefix are pruned.
    for (const StoredRecording& file : files) present.insert(file.name);
    std::lock_guard lock(mutex_);
    std::erase_if(checked_, [&](const auto& entry) {
      return entry.first.starts_with(prefix) && !present.contains(entry.first);
    });
  }
  std::erase_if(files, [this](const StoredRecording& file) { return !LooksReadable(file); });
  return files;
}

std::string RecordingStore::DayRecord(const CalendarDay& day) {
  DayMinutes kinds{};
  for (const StoredRecording& file : FilesOfDay(day)) {
    // kinds starts with one zeroed slot per minute of the day, and each file's kind is merged into
    // the slot of its start minute.
    uint8_t& kind = kinds[MinuteOfDay(file)];
    kind = MergeMinuteKinds(kind, static_cast<uint8_t>(file.parsed.kind));
  }
  return BuildDayRecord(day.year, day.month, day.day, kinds);
}

std::vector<StoredRecording> RecordingStore::FilesOf(const RecordingKey& key) {
  std::vector<StoredRecording> day = FilesOfDay({key.year, key.month, key.day});
  std::vector<StoredRecording> chosen;
  const int first = key.hour * 60 + key.minute;
  const int hourEnd = key.hour * 60 + 60;
  if (key.wholeHour) {
    for (StoredRecording& file : day) {
      const int minute = MinuteOfDay(file);
      // Whole-hour mode takes every file from the key's minute to the end of its hour, gaps
      // included.
      if (minute >= first && minute < hourEnd) chosen.push_back(std::move(file));
    }
    return chosen;
  }
  // Files at 10:05, 10:05, 10:06 and 10:08 with a key of 10:05 give the first three: the second
  // 10:05 file is taken without advancing expected, and 10:08 is past the expected 10:07.
  int expected = first;
  for (StoredRecording& file : day) {
    const int minute = MinuteOfDay(file);
    if (minute < first) continue;
    if (minute >= hourEnd || minute > expected) break;  // the run ends at a gap or with the hour
    if (minute == expected) ++expected;
    chosen.push_back(std::move(file));
  }
  return chosen;
}

std::vector<StoredRecording> RecordingStore::AllFiles() {
  return List({});
}

}  // namespace orvane
