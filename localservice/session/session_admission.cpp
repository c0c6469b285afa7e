#include "session/session_admission.h"

#include <unistd.h>

#include <string>

#include "platform/tcp_peer_owner.h"
#include "service_event_log.h"

namespace orvane {

bool AdmitServiceUserOnly(uint64_t connection, int socket, ServiceEventLog& log) {
  return AdmitServiceUserOnly(connection, socket, log, TcpPeerOwner);
}

bool AdmitServiceUserOnly(uint64_t connection, int socket, ServiceEventLog& log,
                          const PeerOwnerLookup& ownerOf) {
  const uid_t serviceUser = geteuid();
  const std::optional<uid_t> owner = ownerOf(socket);
  if (owner == serviceUser) return true;
  log.Write("Session " + std::to_string(connection) + " refused: " +
            (owner ? "it comes from user " + std::to_string(*owner) +
                         ", the service runs as user " + std::to_string(serviceUser)
                   : "the user it comes from cannot be found"));
  return false;
}

}  // namespace orvane
