/*
 * Marks a listening socket's address as reusable at once and sets no other socket option.
 */
#include "platform/listen_socket.h"

#include <sys/socket.h>

namespace orvane {

void SetExclusiveListenOptions(int socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace orvane
