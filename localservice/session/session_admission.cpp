/*
 * Admit lets in a connection whose peer is the service's own user or, after AdmitGroup, a member
 * of the given group. Every other connection is refused with a log line. quiet_, guarded by
 * mutex_, keeps for each owner the time of its last logged refusal and how many refusals were left
 * out since. An owner that cannot be found is kept under the empty key.
 */
#include "session/session_admission.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/tcp_peer_owner.h"
#include "service_event_log.h"

namespace orvane {

SessionAdmission::SessionAdmission(ServiceEventLog& log, PeerOwnerLookup ownerOf,
                                   const Clock& clock)
    : log_(log), ownerOf_(std::move(ownerOf)), clock_(clock) {}

SessionAdmission::SessionAdmission(ServiceEventLog& log) : SessionAdmission(log, TcpPeerOwner) {}

void SessionAdmission::AdmitGroup(gid_t group, GroupMembership isMember) {
  group_ = group;
  isMember_ = std::move(isMember);
}

bool SessionAdmission::Admit(uint64_t connection, int socket) {
  const uid_t serviceUser = geteuid();
  const std::optional<uid_t> owner = ownerOf_(socket);
  // An empty owner never equals a user id, so an unknown owner falls through to refusal.
  if (owner == serviceUser) return true;
  if (owner && group_ && isMember_ && isMember_(*owner, *group_)) return true;
  uint64_t left = 0;
  {
    std::lock_guard lock(mutex_);
    const Clock::SteadyTime now = clock_.Now();
    const auto known = quiet_.find(owner);
    // Within a minute of the last line for this owner, the refusal is only counted.
    if (known != quiet_.end() && now - known->second.logged < kLogPeriod) {
      ++known->second.left;
      return false;
    }
    if (known != quiet_.end()) {
      left = known->second.left;
      known->second = Quiet{now, 0};
    } else if (quiet_.size() < kMaxUsers) {
      quiet_.emplace(owner, Quiet{now, 0});
    }
  }
  log_.Write("Session " + std::to_string(connection) + " refused: " +
             (owner ? "it comes from user " + std::to_string(*owner) +
                          ", the service runs as user " + std::to_string(serviceUser) +
                          (group_ ? " for the members of group " + std::to_string(*group_) : "")
                    : "the user it comes from cannot be found") +
             (left > 0 ? " (" + std::to_string(left) + " more refused since the last line)" : ""));
  return false;
}

}  // namespace orvane
