/*
 * Finds and merges desktops in a list by desktopId. A merge overwrites the first record with that
 * id or appends a new one.
 */
#include "account/web_records.h"

#include <algorithm>

namespace orvane {

const DesktopInfo* DesktopList::FindDesktop(const std::string& desktopId) const {
  auto found = std::find_if(desktops_.begin(), desktops_.end(),
                            [&](const DesktopInfo& s) { return s.desktopId == desktopId; });
  // The pointer points into the vector, so a later MergeDesktop that appends can leave it
  // dangling.
  return found == desktops_.end() ? nullptr : &*found;
}

void DesktopList::MergeDesktop(const DesktopInfo& desktop) {
  auto found = std::find_if(desktops_.begin(), desktops_.end(),
                            [&](const DesktopInfo& s) { return s.desktopId == desktop.desktopId; });
  if (found == desktops_.end()) {
    desktops_.push_back(desktop);
  } else {
    *found = desktop;
  }
}

}  // namespace orvane
