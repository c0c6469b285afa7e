#pragma once

namespace orvane {

// Options for a listening socket of ours: the address may be taken again at once after a restart
// (SO_REUSEADDR), but never shared with a second listener on the same port. The HTTP library's
// default also sets SO_REUSEPORT, which would let another process bind the same port and take
// over part of the connections.
void SetExclusiveListenOptions(int socket);

}  // namespace orvane
