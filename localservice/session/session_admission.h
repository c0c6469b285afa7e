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

// The session's account key is the same in every copy of the panel, so on a shared computer any
// local user could drive the service through it. Only the user who runs the service is let in:
// a connection whose other end belongs to another user, or to no user that can be found, is
// refused with a log line. A refused user cannot fill the log: after a user's refusal is logged,
// the next is logged a minute later at the soonest, with the count of those left out between.
// For ServiceEndpoint::SetAdmission; the owner is read from the kernel's socket tables unless a
// lookup is given. Safe from any thread.
class SessionAdmission {
 public:
  static constexpr std::chrono::minutes kLogPeriod{1};
  // Users whose refusals are counted at once; more are logged each time.
  static constexpr size_t kMaxUsers = 256;

  SessionAdmission(ServiceEventLog& log, PeerOwnerLookup ownerOf,
                   const Clock& clock = Clock::System());
  explicit SessionAdmission(ServiceEventLog& log);

  bool Admit(uint64_t connection, int socket);

 private:
  struct Quiet {
    Clock::SteadyTime logged;
    uint64_t left = 0;  // refusals not logged since
  };

  ServiceEventLog& log_;
  PeerOwnerLookup ownerOf_;
  const Clock& clock_;
  std::mutex mutex_;  // guards quiet_
  std::map<std::optional<uid_t>, Quiet> quiet_;
};

}  // namespace orvane
