#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "service_reply.h"

namespace orvane {

class TLiveView;
class TServiceLog;
class TServiceState;

// Answers the panel's commands: one reply per command, whatever the command. Keeps a live preview
// per connection; everything else is the service's shared state. Safe to call for different
// connections from different threads; the calls of one connection come one after another.
class TCommandHandler {
 public:
  TCommandHandler(TServiceState& state, TServiceLog& log);
  ~TCommandHandler();

  TServiceReply Handle(uint64_t connection, const std::string& command, uint8_t type);
  // The connection has ended: forget its preview.
  void Closed(uint64_t connection);

 private:
  TLiveView& ViewOf(uint64_t connection);
  TServiceReply HandleText(TLiveView& view, const std::string& command);
  TServiceReply StartLive(TLiveView& view, const std::string& command);

  TServiceState& state_;
  TServiceLog& log_;
  std::mutex mutex_;  // guards views_; each view is used only by its connection's thread
  std::map<uint64_t, std::unique_ptr<TLiveView>> views_;
};

}  // namespace orvane
