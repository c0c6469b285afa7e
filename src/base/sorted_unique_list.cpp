/*
 * Keeps items_ in CompareNoCase order, so Add and IndexOf both find a text's place by binary
 * search; each insertion shifts the index of every later item.
 */
#include "base/sorted_unique_list.h"

#include <algorithm>

#include "platform/no_case.h"

namespace orvane {

bool SortedUniqueList::Add(std::string_view text) {
  auto it = std::lower_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
  // lower_bound stops at the first item not below text, so an equal item can only sit there.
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
