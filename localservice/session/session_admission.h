#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace orvane {

class ServiceEventLog;

// The user who owns the other end of a connection's socket, nothing when none can be found.
using PeerOwnerLookup = std::function<std::optional<uid_t>(int socket)>;

// The session's account key is the same in every copy of the panel, so on a shared computer any
// local user could drive the service through it. Only the user who runs the service is let in:
// a connection whose other end belongs to another user, or to no user that can be found, is
// refused with a log line. For ServiceEndpoint::SetAdmission; the owner is read from the kernel's
// socket tables unless a lookup is given.
bool AdmitServiceUserOnly(uint64_t connection, int socket, ServiceEventLog& log);
bool AdmitServiceUserOnly(uint64_t connection, int socket, ServiceEventLog& log,
                          const PeerOwnerLookup& ownerOf);

}  // namespace orvane
