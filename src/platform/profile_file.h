#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// INI ("profile") files with the semantics the settings rely on:
// - section and key names are compared without regard to ASCII case;
// - the first section of a name is the section; the first key of a name in it is the key;
// - a value read back is trimmed of spaces and tabs and cut at kProfileMaxValue characters;
// - lines whose first non-blank character is ';' are comments and survive every rewrite;
// - CRLF and LF files both read; a rewrite keeps the file's line-end style.
// Every call opens and closes the file. Reads take no lock: writers replace the file atomically
// (temporary file, fsync, rename) while holding an exclusive flock on "<path>.lock", so processes
// sharing the file never lose each other's keys and a crash never leaves a half-written file.
// Writers return an error text, empty on success; a failed write leaves the file as it was.
// The file may hold secrets: a new file and its lock file are readable by their owner only; a
// replacement keeps the owner, group and mode of the file it replaces.

inline constexpr size_t kProfileMaxValue = 2047;
// Larger files are treated as unreadable (reads give nothing, writes fail).
inline constexpr size_t kProfileMaxFileSize = 16 * 1024 * 1024;

using ProfileEntries = std::vector<std::pair<std::string, std::string>>;

// The value of [section] key, or nothing when the file, the section or the key is absent.
std::optional<std::string> ProfileRead(const std::string& path, std::string_view section,
                                       std::string_view key);

// Section names in file order (a repeated name is listed once).
std::vector<std::string> ProfileSections(const std::string& path);

// The keys of the section with their values, in file order, as ProfileRead would give each
// (a repeated key is listed once, with its first value).
ProfileEntries ProfileSectionEntries(const std::string& path, std::string_view section);

std::string ProfileWrite(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view value);
// Removes every line of the key in the section. Absent key or file: success, file untouched.
std::string ProfileDeleteKey(const std::string& path, std::string_view section,
                             std::string_view key);
// Removes every section of that name with all its lines.
std::string ProfileEraseSection(const std::string& path, std::string_view section);
// Replaces section `to` by a copy of the entries of `from`, then removes `from`; one atomic step.
std::string ProfileMoveSection(const std::string& path, std::string_view from, std::string_view to);

}  // namespace orvane
