/*
 * Holds the plain rules of the update check, none of them touching windows or the network: version
 * comparison and display, the stored check-time text, the weekly due rule, cache-busting, address
 * checks and placeholder filling.
 */
#include "updates/update_rules.h"

#include <charconv>
#include <ctime>
#include <random>
#include <vector>

#include "base/settings_catalogue.h"

namespace orvane {

VersionVerdict CompareVersion(std::string_view installed, std::string_view offered) {
  // Versions compare as text: installed "100200300" against offered "100200301" gives kNewer.
  if (offered.size() != 9) return VersionVerdict::kIncorrect;
  return installed < offered ? VersionVerdict::kNewer : VersionVerdict::kNotNewer;
}

ShownVersion VersionNumbers(std::string_view dotted) {
  std::vector<long long> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = dotted.find('.', start);
    const std::string_view part = dotted.substr(start, dot - start);
    long long n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // A part that is not wholly a number counts as 0, and so does an empty part.
    parts.push_back(ec == std::errc() && end == part.data() + part.size() ? n : 0);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  parts.resize(std::max<size_t>(parts.size(), 3), 0);
  return {parts[0], parts[1], parts.size() == 4 ? parts[3] : parts[2]};
}

std::string FormatVersion(std::string_view format, const ShownVersion& v) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // Only %1 to %3 are replaced; any other % is copied as it stands.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '3') {
      const long long n = format[i + 1] == '1' ? v.a : format[i + 1] == '2' ? v.b : v.c;
      out += std::to_string(n);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string NewsLanguageCode(std::string_view name) {
  if (name == "Flemish") return "fl";
  if (name == "German") return "de";
  if (name == "French") return "fr";
  if (name == "Russian") return "ru";
  return "en";
}

std::string CheckTimeText(SystemTime t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  // Writes local time as 17 digits, from the year down to milliseconds, which ParseCheckTime reads
  // back.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms.count() < 0 ? ms.count() + 1000 : ms.count()));
  return text;
}

std::optional<SystemTime> ParseCheckTime(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto number = [&](size_t at, size_t length) {
    int n = 0;
    std::from_chars(text.data() + at, text.data() + at + length, n);
    return n;
  };
  std::tm local{};
  local.tm_year = number(0, 4) - 1900;
  local.tm_mon = number(4, 2) - 1;
  local.tm_mday = number(6, 2);
  local.tm_hour = number(8, 2);
  local.tm_min = number(10, 2);
  local.tm_sec = number(12, 2);
  local.tm_isdst = -1;
  // Seconds up to 60 allow a leap second; mktime normalises what passes, and its failure gives no
  // time.
  if (local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 60)
    return std::nullopt;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(number(14, 3));
}

AutoCheckDecision DecideCheck(bool automatic, bool forced, bool autoCheck,
                              std::string_view lastCheckTime, SystemTime now) {
  if (!automatic || forced) return AutoCheckDecision::kRun;
  if (!autoCheck) return AutoCheckDecision::kDisabled;
  const std::optional<SystemTime> last = ParseCheckTime(lastCheckTime);
  // A missing or unreadable last check time lets the automatic check run.
  if (!last) return AutoCheckDecision::kRun;
  // The distance is taken either way, so a clock set back also waits; whole days round down, so 6
  // days and 23 hours is still too soon.
  const auto apart = now > *last ? now - *last : *last - now;
  const auto days = std::chrono::duration_cast<std::chrono::hours>(apart).count() / 24;
  return days < 7 ? AutoCheckDecision::kTooSoon : AutoCheckDecision::kRun;
}

std::string CacheBustedUrl(std::string_view url, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> digit(0, 8);
  std::string out(url);
  // The suffix starts with ? or &, depending on whether the address already has a query, and then
  // has ten digits from 0 to 8; the same seed gives the same suffix.
  out += url.find('?') == std::string_view::npos ? '?' : '&';
  for (int i = 0; i < 10; ++i) out += static_cast<char>('0' + digit(random));
  return out;
}

bool IsWebAddress(std::string_view address) {
  auto startsNoCase = [&](std::string_view prefix) {
    if (address.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
    }
    return true;
  };
  const size_t scheme = startsNoCase("https://") ? 8 : startsNoCase("http://") ? 7 : 0;
  if (scheme == 0) return false;
  // An address must be longer than its scheme, so address[scheme] exists; a host starting with /,
  // ? or # is refused, and so is any whitespace.
  const char host = address[scheme];
  return host != '/' && host != '?' && host != '#' &&
         address.find_first_of(" \t\r\n") == std::string_view::npos;
}

bool UpdateSourceSet(std::string_view url) {
  const size_t first = url.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  url.remove_prefix(first);
  // After trimming, an address that is blank or equals the default address counts as no source.
  url = url.substr(0, url.find_last_not_of(" \t") + 1);
  return url != cfg::kDefaultUpdateUrl;
}

std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // n is the placeholder's index; a character below '1' wraps around in size_t and, like an
    // index past the values, copies the text unchanged: "%1 (%2)" with two values fills both,
    // while "%3" stays as it is.
    const size_t n = i + 1 < format.size() ? size_t(format[i + 1] - '1') : values.size();
    if (format[i] == '%' && n < values.size()) {
      out += values.begin()[n];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace orvane
