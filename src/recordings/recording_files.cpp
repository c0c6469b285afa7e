/*
 * Recognises the service's recording files by the twelve leading digits of their names, and
 * deletes them from the recordings folder: either those of one day-list item or all of them. A
 * file belongs to an item when its name starts with the item's date-hour key and the two minute
 * digits after that key fall inside the item's range.
 */
#include "recordings/recording_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace orvane {

namespace fs = std::filesystem;

bool IsRecordingFileName(std::string_view fileName) {
  // Only the first 12 characters are checked; anything may follow them.
  if (fileName.size() < 12) return false;
  for (size_t i = 0; i < 12; ++i) {
    if (fileName[i] < '0' || fileName[i] > '9') return false;
  }
  return true;
}

bool IsFileOfItem(std::string_view fileName, const RecordingItem& item) {
  // A name without a dot keeps its whole length, because rfind's npos makes substr take the rest.
  const std::string_view stem = fileName.substr(0, fileName.rfind('.'));
  const std::string_view dateHour = std::string_view(item.key).substr(0, 10);
  // A key shorter than 10 characters matches no file.
  if (dateHour.size() != 10 || stem.size() < 12 || !stem.starts_with(dateHour)) return false;
  const char tens = stem[10];
  const char ones = stem[11];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  // For example, minute digits "17" give 17, which a run starting at minute 15 with length 5
  // covers (15 to 19).
  return item.Covers((tens - '0') * 10 + (ones - '0'));
}

bool DeleteRecordingFiles(const std::string& folder, const RecordingItem* item) {
  if (folder.empty()) return false;
  std::error_code error;
  // A folder that does not exist has nothing to delete and counts as success, unless the existence
  // check itself failed.
  if (!fs::exists(folder, error)) return !error;
  // The names first: removing entries while the folder is being read may skip others.
  std::vector<fs::path> doomed;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) continue;
    const std::string name = it->path().filename().string();
    if (item != nullptr ? IsFileOfItem(name, *item) : IsRecordingFileName(name)) {
      doomed.push_back(it->path());
    }
  }
  // A read error fails the whole result, though the names gathered before it are still removed.
  bool all = !error;
  for (const fs::path& path : doomed) {
    // A file that is already gone (the service's own clean-up) counts as deleted.
    std::error_code removeError;
    fs::remove(path, removeError);
    if (removeError) all = false;
  }
  return all;
}

}  // namespace orvane
