#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "capture/camera_test_runner.h"
#include "session/command_reply.h"

namespace orvane {

class ServiceEventLog;
class LocalServiceState;
class Recordings;
class ScheduleCommands;
struct ConnectionView;

// Answers the panel's commands: one reply per command, whatever the command. Keeps a live preview
// and a playback per connection; everything else is the service's shared state and its recordings.
// Safe to call for different connections from different threads; the calls of one connection come
// one after another.
class CommandHandler {
 public:
  CommandHandler(LocalServiceState& state, ServiceEventLog& log, Recordings& recordings);
  ~CommandHandler();

  CommandReply Handle(uint64_t connection, const std::string& command, uint8_t type);
  // The connection has ended: forget its preview.
  void Closed(uint64_t connection);
  // The schedule commands' handler; set before the connections start.
  void SetScheduleCommands(ScheduleCommands* schedule) { schedule_ = schedule; }
  // What a restart request runs (a system service), once the asking connection has ended; without
  // it the request is refused. Set before the connections start.
  void SetRestartRequest(std::function<void()> restart) { restart_ = std::move(restart); }
  // Reads a network camera record again and starts that camera anew; the error, empty when done.
  // Set before the connections start.
  using NetworkCameraReloader = std::function<std::string(const std::string& name)>;
  void SetNetworkCameraReloader(NetworkCameraReloader reload) { reload_ = std::move(reload); }

 private:
  ConnectionView& ViewOf(uint64_t connection);
  CommandReply HandleText(ConnectionView& view, const std::string& command);
  CommandReply StartLive(ConnectionView& view, const std::string& command);
  CommandReply Playback(ConnectionView& view, const std::string& command);
  CommandReply ShowRecordedCamera(ConnectionView& view, const std::string& command);
  CommandReply ListDay(const std::string& command);

  LocalServiceState& state_;
  ServiceEventLog& log_;
  Recordings& recordings_;
  ScheduleCommands* schedule_ = nullptr;
  std::function<void()> restart_;
  NetworkCameraReloader reload_;
  std::mutex mutex_;  // guards views_; each view is used only by its connection's thread
  std::map<uint64_t, std::unique_ptr<ConnectionView>> views_;
  CameraTestRunner cameraTest_;
};

}  // namespace orvane
