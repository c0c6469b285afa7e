#include "account/web_records.h"

#include <algorithm>

namespace orvane {

const rdServerInfo* TServerList::FindServer(const std::string& serverId) const {
  auto found = std::find_if(servers_.begin(), servers_.end(),
                            [&](const rdServerInfo& s) { return s.serverId == serverId; });
  return found == servers_.end() ? nullptr : &*found;
}

void TServerList::MergeServer(const rdServerInfo& server) {
  auto found = std::find_if(servers_.begin(), servers_.end(),
                            [&](const rdServerInfo& s) { return s.serverId == server.serverId; });
  if (found == servers_.end()) {
    servers_.push_back(server);
  } else {
    *found = server;
  }
}

}  // namespace orvane
