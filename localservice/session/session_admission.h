#pragma once

#include <cstdint>

namespace orvane {

class ServiceEventLog;

// The session's account key is the same in every copy of the panel, so on a shared computer any
// local user could drive the service through it. Only the user who runs the service is let in:
// a connection whose other end belongs to another user, or to no user that can be found, is
// refused with a log line. For ServiceEndpoint::SetAdmission.
bool AdmitServiceUserOnly(uint64_t connection, int socket, ServiceEventLog& log);

}  // namespace orvane
