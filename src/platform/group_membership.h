#pragma once

#include <sys/types.h>

namespace orvane {

// Whether the user `uid` belongs to the group `gid`, as its primary group or a supplementary one,
// looked up in the user and group databases now (a user added to the group is seen at once,
// without a new login). False for a user the database does not know.
bool UserInGroup(uid_t uid, gid_t gid);

}  // namespace orvane
