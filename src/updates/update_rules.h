#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The panel's own version code, compared with the update feed's.
inline constexpr std::string_view kProgramVersionCode = "201206250";
// The feed's name of the desktop program and of the camera-model catalogue.
inline constexpr std::string_view kFeedProductName = "Orvane Desktop Windows";
inline constexpr std::string_view kFeedModelsName = "models.xml";

enum class VersionVerdict { kNewer, kNotNewer, kIncorrect };
// An offered version code has exactly 9 characters and is newer when the installed one sorts
// before it byte by byte.
VersionVerdict CompareVersion(std::string_view installed, std::string_view offered);

// The three numbers a dotted version shows: the first, the second, and the fourth when there are
// exactly four parts, else the third (missing parts and parts that are no number count as 0).
struct ShownVersion {
  long long a = 0, b = 0, c = 0;
};
ShownVersion VersionNumbers(std::string_view dotted);
// `format` with %1, %2 and %3 replaced by the numbers.
std::string FormatVersion(std::string_view format, const ShownVersion& v);

// Two-letter code of the news texts for a language name ("German" gives "de"; unknown gives "en").
std::string NewsLanguageCode(std::string_view languageName);

// The check time as stored, local time YYYYMMDDhhmmsszzz, and back (nothing when it is not one).
using SystemTime = std::chrono::system_clock::time_point;
std::string CheckTimeText(SystemTime t);
std::optional<SystemTime> ParseCheckTime(std::string_view text);

enum class AutoCheckDecision { kRun, kDisabled, kTooSoon };
// Whether a check runs: manual and forced checks always do; an automatic one only with the
// automatic check on and at least seven whole days after the last one. A last time that cannot be
// read counts as none, so a damaged value does not stop automatic checks for good.
AutoCheckDecision DecideCheck(bool automatic, bool forced, bool autoCheck,
                              std::string_view lastCheckTime, SystemTime now);

// The url with "?" (or "&" when it has one) and ten digits 0..8 appended, past caches.
std::string CacheBustedUrl(std::string_view url, unsigned seed);

// Whether the address is an http or https address (any letter case) with a host.
bool IsWebAddress(std::string_view address);

// Whether an update source is set up: a feed address other than none or the placeholder that the
// program carries as its default, which names no real site.
bool UpdateSourceSet(std::string_view url);

// The text with %1, %2, ... replaced by the values in order; other '%' stay as they are.
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace orvane
