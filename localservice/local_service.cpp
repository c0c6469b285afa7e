/*
 * LocalService builds the service's parts, wires them together through callbacks, serves until
 * asked to stop, and takes the parts down again. The Start steps depend on one another:
 * StartCameras makes state_, which the viewer and the recordings use; StartRecordingsAndMotion
 * starts the hub before the motion monitor's thread; StartSchedule needs the recordings' engine
 * and the motion actions; StartSession, last, needs the scheduler, the recordings and the state.
 * Serve waits on a condition variable for RequestStop or RequestClose, polling the viewer endpoint
 * each kViewerPollPeriod in between. Stop resets each part in a fixed order and does nothing for
 * parts already gone.
 */
#include "local_service.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/mqtt_settings.h"
#include "base/netcam_catalogue.h"
#include "base/settings.h"
#include "capture/network_cameras.h"
#include "capture/rtsp_cameras.h"
#include "capture/scene_renderer.h"
#include "capture/webcam_capture.h"
#include "hub/hub_bridge.h"
#include "local_service_state.h"
#include "motion/mail_alert.h"
#include "motion/mail_alerts.h"
#include "motion/motion_actions.h"
#include "motion/motion_monitor.h"
#include "platform/group_membership.h"
#include "platform/shared_folder.h"
#include "presence.h"
#include "recording/stream_packets.h"
#include "recordings.h"
#include "schedule/schedule_runner.h"
#include "service_event_log.h"
#include "service_settings.h"
#include "servicelink/service_endpoint.h"
#include "session/command_handler.h"
#include "session/schedule_commands.h"
#include "session/session_admission.h"
#include "viewer/viewer_server.h"

namespace orvane {

LocalService::LocalService(ServiceEventLog& log, bool systemService)
    : log_(log), systemService_(systemService) {}

LocalService::~LocalService() {
  Stop();
}

// When the session endpoint cannot listen, false is returned with the other parts already running;
// Stop or the destructor takes them down.
bool LocalService::Start(uint16_t port) {
  StartCameras();
  StartViewer();
  StartRecordingsAndMotion();
  StartSchedule();
  if (!StartSession(port)) return false;
  presence_ = std::make_unique<Presence>();
  std::string error;
  // The system stops a system service; a panel asks it to restart through the session instead.
  const auto onClose = [this] {
    if (systemService_) {
      log_.Write("Close request ignored: the system stops this service");
    } else {
      RequestClose();
    }
  };
  // A window that cannot be registered is only logged; the service still runs.
  if (!presence_->Start(onClose, error,
                        systemService_ ? WindowScope::kSystem : WindowScope::kUser)) {
    log_.Write("Cannot register the service window: " + error);
  }
  log_.Write("Listening on 127.0.0.1:" + std::to_string(port));
  return true;
}

void LocalService::StartCameras() {
  // Catalogue problems are logged and do not stop the cameras.
  if (const std::string error = InstallNetcamCatalogue(); !error.empty()) log_.Write(error);

  CameraList cameraList = LoadCameraList();
  std::vector<std::pair<int, std::string>> webcams;
  // List entries with a device are real webcams; their indices are kept because cameraList is
  // moved into the state below.
  for (int index = 0; index < cameraList.size(); ++index) {
    const std::string& device = cameraList.cameras()[index].device;
    if (!device.empty()) webcams.emplace_back(index, device);
  }
  std::vector<NetworkCameras::Camera> networkCameras;
  std::vector<std::pair<int, IpCameraRecord>> rtspRecords;
  for (const IpCameraRecord& record : ReadNetworkCameraRecords(&log_)) {
    // Records are matched to network list entries by name, with no break, so a record matching two
    // network entries starts a camera for each; a record matching none is ignored.
    for (int i = 0; i < cameraList.size(); ++i) {
      if (cameraList.cameras()[i].network && cameraList.cameras()[i].name == record.name) {
        // A record without RTSP main addresses goes to network_, any other to rtsp_.
        if (RtspMainAddresses(record).empty()) {
          networkCameras.push_back({i, record});
        } else {
          rtspRecords.emplace_back(i, record);
        }
      }
    }
  }
  state_ = std::make_unique<LocalServiceState>(std::move(cameraList), &log_);
  LocalServiceState& state = *state_;
  // Off-line mode outlives the service: the viewer endpoint stays closed until PO0.
  if (ReadSetting(svc::kOffline)) state.SetOffline(true);
  network_ = std::make_unique<NetworkCameras>(state, &log_);
  // The coded streams of the RTSP cameras wait in these queues for the recorder.
  streamPackets_ = std::make_unique<StreamPackets>(&log_);
  rtsp_ = std::make_unique<RtspCameras>(state, &log_, streamPackets_.get());
  // For a slot index held by an RTSP camera its picture is drawn, otherwise the network camera's.
  state.SetNetworkPictures(
      [network = network_.get(), rtsp = rtsp_.get()](int index, RgbFrame& frame) {
        return rtsp->Has(index) ? rtsp->Draw(index, frame) : network->Draw(index, frame);
      });
  network_->Start(std::move(networkCameras));
  rtsp_->Start(RtspCameras::FromRecords(rtspRecords));
  // Real webcams, each captured on its own thread; one that fails shows no signal until it works
  // again.
  for (const auto& [index, device] : webcams) {
    log_.Write("Webcam " + device + " is camera " + std::to_string(index));
    webcams_.push_back(std::make_unique<WebcamCapture>(
        device,
        [&state, index](std::shared_ptr<const RgbFrame> picture) {
          state.SetLivePicture(index, std::move(picture));
        },
        [&state, index](bool working, const std::string& reason) {
          state.ReportCameraHealth(index, working, reason);
        }));
  }
  std::vector<std::string> problems;
  // Problems with the stored device settings are logged, not fatal.
  state.properties().LoadStored(problems);
  for (const std::string& problem : problems) log_.Write("Device settings: " + problem);
  // A system service has no desktop user's windows to reach: the panels of the members take the
  // recording state from the status instead.
  if (!systemService_) {
    state.SetRecordingNotifier([](bool recording) { Presence::NotifyPanel(recording); });
  }
}

std::string LocalService::ReloadNetworkCamera(const std::string& name) {
  // reloadMutex_ serializes reloads, so two sessions reloading one name cannot both remove and add
  // it at once.
  std::lock_guard lock(reloadMutex_);
  const std::vector<IpCameraRecord> records = ReadNetworkCameraRecords(&log_);
  const auto record = std::find_if(records.begin(), records.end(),
                                   [&name](const IpCameraRecord& r) { return r.name == name; });
  if (record == records.end()) return "no network camera record is named " + name;
  // An existing network entry keeps its index and a new name is appended; -1 means the name
  // belongs to a camera that is not a network one or cannot be added.
  const int index = state_->NetworkCameraIndex(name);
  if (index < 0) return "the camera list has no room for " + name;
  // Removed from both sides, because an edited record can move the camera between kinds: a record
  // that gains an RTSP address leaves network_ for rtsp_.
  network_->Remove(index);
  rtsp_->Remove(index);
  if (RtspMainAddresses(*record).empty()) {
    network_->Add({index, *record});
  } else {
    for (RtspCameras::Camera& camera : RtspCameras::FromRecords({{index, *record}}))
      rtsp_->Add(std::move(camera));
  }
  log_.Write("Network camera " + name + " read again");
  return {};
}

void LocalService::StartViewer() {
  viewer_ = std::make_unique<ViewerServer>(*state_, log_, ReadViewerOptions());
  std::string error;
  // A viewer endpoint that cannot be prepared is only logged; viewer_ still exists and Serve still
  // polls it.
  if (!viewer_->Prepare(error)) log_.Write("Viewer endpoint off: " + error);
  state_->SetViewerCounter([viewer = viewer_.get()] { return viewer->ViewerCount(); });
}

// The engine gets the packet queues before its thread starts, so RTSP recordings can use them from
// the start.
void LocalService::StartRecordingsAndMotion() {
  LocalServiceState& state = *state_;
  recordings_ = std::make_unique<Recordings>(state, log_, ReadRecordingSettings(&log_));
  recordings_->engine().SetStreamPackets(streamPackets_.get());
  recordings_->StartThread();
  motionActions_ = std::make_unique<MotionActions>(recordings_->engine(), &log_);
  mailAlerts_ = std::make_unique<MailAlerts>(
      &log_, [&state](int slot) { return state.CameraNameInSlot(slot); },
      [&state](int slot, bool small) { return state.SlotPicture(slot, small); },
      [](const std::string& to, const std::string& message) {
        // The mail relay settings are read again for each message sent.
        return SendMail(ReadMailRelay(), to, message);
      });
  motionActions_->SetAlertSink(mailAlerts_.get());
  motionMonitor_ = std::make_unique<MotionMonitor>(state, *motionActions_);
  // The hub runs before the monitor's thread, so its motion observer is set before any motion is
  // measured.
  StartHub();
  motionMonitor_->StartThread();
}

void LocalService::StartHub() {
  MqttSettings settings = ReadMqttSettings();
  if (!settings.enabled) return;
  HubBridge::Sources sources;
  sources.state = state_.get();
  sources.engine = &recordings_->engine();
  sources.recordings = [store = &recordings_->store()] { return store->AllFiles(); };
  sources.freeBytes = [folder = recordings_->store().folder(),
                       reserveMb = recordings_->settings().reserveMb]() -> std::optional<uint64_t> {
    const auto space = MeasureDiscSpace(folder);
    if (!space) return std::nullopt;
    const uint64_t reserve = cfg::RecordingReserveBytes(space->totalBytes, reserveMb);
    return space->availableBytes > reserve ? space->availableBytes - reserve : 0;
  };
  sources.snapshot = [state = state_.get()](int slot) { return state->SlotPicture(slot, false); };
  sources.holdSeconds = [actions = motionActions_.get()] { return actions->HoldSeconds(); };
  auto hub = std::make_unique<HubBridge>(std::move(settings), std::move(sources), log_);
  std::string error;
  if (!hub->Start(error)) {
    log_.Write("MQTT off: " + error);
    return;
  }
  // hub_ is set only after a successful start, so a failed hub leaves hub_ null and the monitor
  // without an observer.
  hub_ = std::move(hub);
  motionMonitor_->SetObserver(
      [hub = hub_.get()](const MotionRecord& record, auto now) { hub->Motion(record, now); });
}

void LocalService::StartSchedule() {
  std::string clockError;
  // A clock error is logged and the computer's clock is used; a non-zero offset is logged in
  // seconds.
  scheduleClock_ = ScheduleClock::FromEnvironment(clockError);
  if (!clockError.empty()) {
    log_.Write("Schedule clock: " + clockError + "; the computer's clock runs");
  }
  if (scheduleClock_.offset().count() != 0) {
    log_.Write("Schedule clock: " + std::to_string(scheduleClock_.offset().count()) +
               " s from the computer's clock");
  }
  scheduler_ = std::make_unique<ScheduleRunner>(recordings_->engine(), *state_, log_,
                                                [this] { return scheduleClock_.Moment(); });
  // The motion actions take the slots that running schedule items arm from here.
  scheduler_->SetMotionSlotsListener([this](unsigned slots) {
    motionActions_->SetScheduledMotionSlots(slots);
    std::string list;
    for (int slot = 1; slot <= 4; ++slot) {
      if (slots & (1u << (slot - 1))) list += (list.empty() ? "" : ", ") + std::to_string(slot);
    }
    log_.Write("Scheduled motion watching on slots: " + (list.empty() ? "none" : list));
  });
  scheduler_->Start();
}

bool LocalService::StartSession(uint16_t port) {
  scheduleCommands_ = std::make_unique<ScheduleCommands>(*scheduler_, log_);
  handler_ = std::make_unique<CommandHandler>(*state_, log_, *recordings_);
  handler_->SetScheduleCommands(scheduleCommands_.get());
  handler_->SetNetworkCameraReloader(
      [this](const std::string& name) { return ReloadNetworkCamera(name); });
  // Both endpoint callbacks capture the handler by reference; Stop resets endpoint_ before
  // handler_.
  CommandHandler& handler = *handler_;
  endpoint_ = std::make_unique<ServiceEndpoint>(
      [&handler](const ServiceRequest& request) {
        CommandReply reply = handler.Handle(request.connection, request.command, request.type);
        return ServiceReply{reply.type, std::move(reply.payload), std::nullopt};
      },
      [&handler](uint64_t connection) { handler.Closed(connection); });
  admission_ = std::make_unique<SessionAdmission>(log_);
  if (systemService_) {
    // In a system service a panel's restart request becomes a close with the restart flag set.
    handler.SetRestartRequest([this] { RequestClose(true); });
    // With the data folder shared with a group, the group's members are admitted as well; without
    // one only the service's own user, as logged.
    if (const gid_t group = SharedFolderGroup(); group != static_cast<gid_t>(-1)) {
      admission_->AdmitGroup(group, UserInGroup);
      log_.Write("System service: members of group " + std::to_string(group) + " are let in");
    } else {
      log_.Write("System service: the data folder is not shared with a group, so only user " +
                 std::to_string(geteuid()) + " is let in");
    }
  }
  endpoint_->SetAdmission([admission = admission_.get()](uint64_t connection, int socket) {
    return admission->Admit(connection, socket);
  });
  if (!endpoint_->Start(port)) {
    log_.Write("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
               endpoint_->LastError());
    return false;
  }
  return true;
}

void LocalService::Serve() {
  std::unique_lock lock(mutex_);
  const auto requested = [this] { return stopRequested_ || closeRequested_; };
  // wait_for returns true once a request is set and false on each timeout; the viewer is polled
  // outside the lock so RequestStop and RequestClose are never held up by it.
  while (!wake_.wait_for(lock, kViewerPollPeriod, requested)) {
    lock.unlock();
    viewer_->Poll();
    lock.lock();
  }
  const bool closed = closeRequested_;
  const bool restart = restartRequested_;
  lock.unlock();
  // A restart wins over a close, a close over a stop signal, in what is logged.
  log_.Write(restart ? "Restart requested" : closed ? "Close requested" : "Stop signal received");
}

void LocalService::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

void LocalService::RequestClose(bool restart) {
  {
    std::lock_guard lock(mutex_);
    closeRequested_ = true;
    // The restart flag sticks: a plain close after a restart request keeps it set.
    restartRequested_ = restartRequested_ || restart;
  }
  wake_.notify_all();
}

bool LocalService::RestartRequested() {
  std::lock_guard lock(mutex_);
  return restartRequested_;
}

void LocalService::Stop() {
  // Each reset is a no-op on a null pointer, so a second Stop, or the destructor after Stop, does
  // nothing.
  endpoint_.reset();
  admission_.reset();
  handler_.reset();
  scheduleCommands_.reset();
  viewer_.reset();
  scheduler_.reset();
  motionMonitor_.reset();
  hub_.reset();
  // The alert sink is detached and the recording stopped before the mail alerts and the motion
  // actions are freed, so no alert can reach freed mail alerts.
  if (motionActions_) {
    motionActions_->SetAlertSink(nullptr);
    motionActions_->StopRecording();
  }
  mailAlerts_.reset();
  motionActions_.reset();
  recordings_.reset();
  webcams_.clear();
  network_.reset();
  rtsp_.reset();
  streamPackets_.reset();
  presence_.reset();
  state_.reset();
}

}  // namespace orvane
