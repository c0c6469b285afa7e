#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace orvane {

class ServiceEventLog;

// The user who owns the other end of a connection's socket, nothing when none can be found.
using PeerOwnerLookup = std::function<std::optional<uid_t>(int socket)>;
// Whether a user belongs to a group.
using GroupMembership = std::function<bool(uid_t user, gid_t group)>;

// The session's account key is the same in every copy of the panel, so on a shared computer any
// local user could drive the service through it. Only the user who runs the service is let in,
// and, for a system service, the members of the shared data folder's group, looked up in the group
// database at each connection: a connection whose other end belongs to anyone else, or to no user
// that can be found, is refused with a log line. A refused user cannot fill the log: after a user's
// refusal is logged, the next is logged a minute later at the soonest, with the count of those left
// out between. For ServiceEndpoint::SetAdmission; the owner is read from the kernel's socket tables
// unless a lookup is given. Safe from any thread.
class SessionAdmission {
 public:
  static constexpr std::chrono::minutes kLogPeriod{1};
  // Users whose refusals are counted at once; more are logged each time.
  static constexpr size_t kMaxUsers = 256;

  SessionAdmission(ServiceEventLog& log, PeerOwnerLookup ownerOf,
                   const Clock& clock = Clock::System());
  explicit SessionAdmission(ServiceEventLog& log);

  // Lets in the members of `group` besides the service's own user (a system service).
  void AdmitGroup(gid_t group, GroupMembership isMember);

  bool Admit(uint64_t connection, int socket);

 private:
  struct Quiet {
    Clock::SteadyTime logged;
    uint64_t left = 0;  // refusals not logged since
  };

  ServiceEventLog& log_;
  PeerOwnerLookup ownerOf_;
  const Clock& clock_;
  std::optional<gid_t> group_;  // set before the connections start
  GroupMembership isMember_;
  std::mutex mutex_;  // guards quiet_
  std::map<std::optional<uid_t>, Quiet> quiet_;
};

}  // namespace orvane
