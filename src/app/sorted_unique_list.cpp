/*
 * Keeps a vector of strings in case-insensitive order with no two entries equal apart from case,
 * using one binary search both to insert and to find.
 */
#include "app/sorted_unique_list.h"

#include <strings.h>

#include <algorithm>

namespace orvane {
namespace {

// Compares the shared prefix ignoring case, then puts the shorter first: "ab" sorts before "AbC",
// and "ABC" equals "abc".
int CompareNoCase(std::string_view a, std::string_view b) {
  int c = strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

bool SortedUniqueList::Add(std::string_view text) {
  auto it = std::lower_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
  // The entry added first wins: adding "Foo" then "FOO" keeps "Foo", and the second call returns
  // false.
  if (it != items_.end() && CompareNoCase(*it, text) == 0) return false;
  items_.emplace(it, text);
  return true;
}

int SortedUniqueList::IndexOf(std::string_view text) const {
  auto it = std::lower_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
  if (it == items_.end() || CompareNoCase(*it, text) != 0) return -1;
  return static_cast<int>(it - items_.begin());
}

}  // namespace orvane
