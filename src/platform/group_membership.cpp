/*
 * Checks the user's primary group, then the supplementary group list from getgrouplist.
 */
#include "platform/group_membership.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orvane {

bool UserInGroup(uid_t uid, gid_t gid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* user = nullptr;
  // Doubles the buffer on ERANGE, stopping once it reaches 1 MiB.
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (user == nullptr) return false;
  if (user->pw_gid == gid) return true;
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  while (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    // On failure getgrouplist reports the needed count; give up if it did not grow or exceeds
    // 65536.
    if (count <= static_cast<int>(groups.size()) || count > 65536) return false;
    groups.resize(static_cast<size_t>(count));
  }
  groups.resize(static_cast<size_t>(count));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace orvane
