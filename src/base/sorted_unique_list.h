#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A sorted list of texts that ignores duplicates; texts are compared without regard to ASCII case.
class SortedUniqueList {
 public:
  // Inserts in order; false (and no change) when an equal text is already listed.
  bool Add(std::string_view text);
  // Index of an equal text, or -1.
  int IndexOf(std::string_view text) const;
  bool Contains(std::string_view text) const { return IndexOf(text) >= 0; }
  void Clear() { items_.clear(); }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::string& operator[](size_t i) const { return items_[i]; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<std::string> items_;
};

inline SortedUniqueList NewSortedUniqueList() {
  return {};
}

}  // namespace orvane
