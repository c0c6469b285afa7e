/*
 * Loads the texts of one language from a sectioned profile file in which each section is a
 * language, chosen by the stored language setting or else the first section. Open records the file
 * and its section names, then LoadLanguage reads that section into a case-insensitive map and
 * splits its langs entry into display names. Text looks keys up with a cc_ prefix and joins
 * numbered pieces when the whole key is missing. A shared mutex lets readers run together while
 * Open and LoadLanguage swap the data in.
 */
#include "app/l10n.h"

#include <strings.h>

#include <algorithm>
#include <mutex>

#include "app/product.h"
#include "app/settings.h"
#include "platform/profile_file.h"

namespace orvane {
namespace {

// Name lists of the language file are read as one block of this many bytes (names with their
// terminators, and the final terminator); names beyond it are not seen.
constexpr size_t kNameListBytes = 16384;

// Keeps the leading items whose names fit the block: used starts at 1 for the final terminator,
// and each name adds its length plus one, so "en" and "de" use 7 bytes; the first name that would
// pass the limit is dropped with all after it.
template <typename T, typename Name>
std::vector<T> WithinNameList(std::vector<T> items, Name&& nameOf) {
  size_t used = 1;
  size_t keep = 0;
  for (; keep < items.size(); ++keep) {
    used += nameOf(items[keep]).size() + 1;
    if (used > kNameListBytes) break;
  }
  items.resize(keep);
  return items;
}

std::vector<std::string> SplitAtSpaces(std::string_view s) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = s.find(' ', pos);
    if (next == std::string_view::npos) next = s.size();
    // Runs of spaces give no empty parts: "a  b" splits into "a" and "b".
    if (next > pos) parts.emplace_back(s.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

void ReplaceEscapedBreaks(std::string& text) {
  // Stepping by the two replacement characters keeps the scan from finding them again.
  for (size_t pos = 0; (pos = text.find("\\n", pos)) != std::string::npos; pos += 2)
    text.replace(pos, 2, "\n\r");
}

}  // namespace

bool TL10n::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  // Only the shared prefix is compared without case; on a tie the shorter string sorts first, so
  // "ab" comes before "AbC".
  int c = strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c < 0 || (c == 0 && a.size() < b.size());
}

TL10n::TL10n(const std::string& languageFile) {
  Open(languageFile);
}

void TL10n::Open(const std::string& languageFile) {
  std::vector<std::string> languages = WithinNameList(
      ProfileSections(languageFile), [](const std::string& n) -> const std::string& { return n; });
  std::string chosen;
  if (!languages.empty()) {
    chosen = languages.front();
    std::string stored = ReadSetting(cfg::kLanguage);
    // A section name that equals the setting apart from case replaces the first section; without
    // such a match the first section stays chosen.
    for (const std::string& name : languages)
      if (strcasecmp(name.c_str(), stored.c_str()) == 0 && name.size() == stored.size())
        chosen = name;
  }
  {
    std::unique_lock lock(mutex_);
    file_ = languageFile;
    languages_ = std::move(languages);
  }
  LoadLanguage(chosen);
}

void TL10n::LoadLanguage(const std::string& name) {
  std::string file;
  {
    std::shared_lock lock(mutex_);
    file = file_;
  }
  ProfileEntries entries;
  // With no chosen name the map stays empty, so every Text lookup returns an empty string.
  if (!name.empty()) {
    entries = WithinNameList(ProfileSectionEntries(file, name),
                             [](const auto& e) -> const std::string& { return e.first; });
  }
  std::map<std::string, std::string, NoCaseLess> texts(entries.begin(), entries.end());
  std::vector<std::string> display;
  if (auto langs = texts.find(std::string_view("langs")); langs != texts.end())
    display = SplitAtSpaces(langs->second);
  // The file is read and parsed outside the lock; only the swap of the three members takes it
  // exclusively.
  std::unique_lock lock(mutex_);
  current_ = name;
  displayNames_ = std::move(display);
  texts_ = std::move(texts);
}

std::string TL10n::CurrentLanguage() const {
  std::shared_lock lock(mutex_);
  return current_;
}

std::vector<std::string> TL10n::LanguageNames() const {
  std::shared_lock lock(mutex_);
  return languages_;
}

std::vector<std::string> TL10n::DisplayNames() const {
  std::shared_lock lock(mutex_);
  return displayNames_;
}

std::string TL10n::Value(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

std::string TL10n::Text(std::string_view key, bool joinWithSpaces) const {
  std::string prefixed = "cc_" + std::string(key);
  std::string result;
  {
    std::shared_lock lock(mutex_);
    result = Value(prefixed);
    // When the whole key is missing, pieces _1 to _10 are joined, stopping at the first missing
    // one. With spaces, "multi-" and "line" join as "multi-line", while a hyphen after a space
    // still gets a space; without spaces, each piece starts a new line.
    if (result.empty()) {
      for (int n = 1; n <= 10; ++n) {
        std::string piece = Value(prefixed + "_" + std::to_string(n));
        if (piece.empty()) break;
        if (!result.empty()) {
          bool hyphenated =
              result.size() >= 2 && result.back() == '-' && result[result.size() - 2] != ' ';
          if (!joinWithSpaces)
            result += '\n';
          else if (!hyphenated)
            result += ' ';
        }
        result += piece;
      }
    }
  }
  result = ExpandTemplates(std::move(result));
  // Escaped breaks are replaced after template expansion, so the expanded text is also converted.
  ReplaceEscapedBreaks(result);
  return result;
}

TL10n& L10n() {
  // Built on the first call from the language file path and kept for the life of the process.
  static TL10n instance(LanguageFilePath());
  return instance;
}

void ResetL10n() {
  // Reads the file again and picks the stored language afresh.
  L10n().Open(LanguageFilePath());
}

}  // namespace orvane
