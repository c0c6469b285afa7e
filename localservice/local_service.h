#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "schedule/schedule_clock.h"

namespace orvane {

class CommandHandler;
class HubBridge;
class LocalServiceState;
class MailAlerts;
class MotionActions;
class MotionMonitor;
class NetworkCameras;
class Presence;
class Recordings;
class RtspCameras;
class ScheduleCommands;
class ScheduleRunner;
class ServiceEndpoint;
class ServiceEventLog;
class SessionAdmission;
class StreamPackets;
class ViewerServer;
class WebcamCapture;

// The whole local service: builds its parts from the settings, wires them to one another and
// starts them; Stop (and the destructor, whichever comes first) takes them down in one order, the
// reverse of the order in which the members are declared:
//   the session endpoint and the command handler, so no command arrives any more;
//   the viewer endpoint;
//   the schedule runner (scheduled recording ends, scheduled motion is disarmed);
//   the motion monitor, the hub link, then the motion actions (their recording ends) and the mail
//   alerts;
//   the recordings (the file being written is finished);
//   the webcams, the network cameras and the RTSP cameras, which feed the state;
//   the queues of coded stream packets between the RTSP cameras and the recorder;
//   the service's window; last the state, which every part uses.
class LocalService {
 public:
  // How often the viewer endpoint looks at the viewer account while the service serves.
  static constexpr std::chrono::milliseconds kViewerPollPeriod{200};

  // A system service (started by the system at boot, as a user of its own) registers its window
  // where every member of the data folder's group finds it, lets those members in, restarts on a
  // panel's request and leaves stopping to the system.
  explicit LocalService(ServiceEventLog& log, bool systemService = false);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Builds and starts every part, the session endpoint listening on 127.0.0.1:port last; false
  // (logged) when that port cannot be had. Called once.
  bool Start(uint16_t port);
  // Serves on the calling thread until RequestStop or the panel's close request.
  void Serve();
  // Ends Serve, at once; safe from any thread, before Serve as well.
  void RequestStop();
  // Takes the parts down in the one order above; nothing when they are down already.
  void Stop();
  // Whether Serve ended on a panel's restart request.
  bool RestartRequested();

 private:
  void StartCameras();
  // Reads the network camera record `name` again and starts that camera anew, adding it to the
  // camera list when new; the other cameras and their recordings go on. The error, empty when done.
  std::string ReloadNetworkCamera(const std::string& name);
  void StartViewer();
  void StartRecordingsAndMotion();
  // The link to a home-automation hub, when [Mqtt] switches it on; before the motion monitor runs.
  void StartHub();
  void StartSchedule();
  bool StartSession(uint16_t port);
  void RequestClose(bool restart = false);

  ServiceEventLog& log_;
  const bool systemService_;

  std::unique_ptr<LocalServiceState> state_;
  std::unique_ptr<Presence> presence_;
  std::unique_ptr<StreamPackets> streamPackets_;
  std::unique_ptr<RtspCameras> rtsp_;
  std::unique_ptr<NetworkCameras> network_;
  std::vector<std::unique_ptr<WebcamCapture>> webcams_;
  std::unique_ptr<Recordings> recordings_;
  std::unique_ptr<MotionActions> motionActions_;
  std::unique_ptr<MailAlerts> mailAlerts_;
  std::unique_ptr<MotionMonitor> motionMonitor_;
  std::unique_ptr<HubBridge> hub_;
  ScheduleClock scheduleClock_;
  std::unique_ptr<ScheduleRunner> scheduler_;
  std::unique_ptr<ViewerServer> viewer_;
  std::unique_ptr<ScheduleCommands> scheduleCommands_;
  std::unique_ptr<CommandHandler> handler_;
  std::unique_ptr<SessionAdmission> admission_;
  std::unique_ptr<ServiceEndpoint> endpoint_;

  std::mutex reloadMutex_;  // one reload at a time
  std::mutex mutex_;        // guards the two requests
  std::condition_variable wake_;
  bool stopRequested_ = false;
  bool closeRequested_ = false;
  bool restartRequested_ = false;
};

}  // namespace orvane
