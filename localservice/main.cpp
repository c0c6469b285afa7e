// orvane_server: the local service with simulated cameras that the panel drives over the command
// session on 127.0.0.1.

#include <signal.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/netcam_catalogue.h"
#include "base/settings.h"
#include "capture/network_cameras.h"
#include "capture/rtsp_cameras.h"
#include "capture/webcam_capture.h"
#include "local_service_state.h"
#include "media/jpeg_tile_encoder.h"
#include "motion/mail_alert.h"
#include "motion/mail_alerts.h"
#include "motion/motion_actions.h"
#include "motion/motion_monitor.h"
#include "presence.h"
#include "recording/stream_packets.h"
#include "recordings.h"
#include "schedule/schedule_clock.h"
#include "schedule/schedule_runner.h"
#include "service_event_log.h"
#include "service_settings.h"
#include "servicelink/service_endpoint.h"
#include "servicelink/service_port.h"
#include "session/command_handler.h"
#include "session/schedule_commands.h"
#include "session/session_admission.h"
#include "viewer/viewer_server.h"

int main() {
  using namespace orvane;

  // Termination signals are taken synchronously by the main loop below; every thread started from
  // here inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  InitFolders();
  ServiceEventLog log(DataFolder() + "orvane_server.log");
  log.SetDetail(ReadSetting(cfg::kLogType));
  log.Write("Service starting, version " + ProgramFileVersion());
  if (log.Detailed()) log.Write("Detailed log: one line per live picture");

  if (const std::string error = InstallNetcamCatalogue(); !error.empty()) log.Write(error);

  CameraList cameraList = LoadCameraList();
  std::vector<std::pair<int, std::string>> webcams;
  for (int index = 0; index < cameraList.size(); ++index) {
    const std::string& device = cameraList.cameras()[index].device;
    if (!device.empty()) webcams.emplace_back(index, device);
  }
  std::vector<NetworkCameras::Camera> networkCameras;
  std::vector<std::pair<int, IpCameraRecord>> rtspRecords;
  for (const IpCameraRecord& record : ReadNetworkCameraRecords(&log)) {
    for (int i = 0; i < cameraList.size(); ++i) {
      if (cameraList.cameras()[i].network && cameraList.cameras()[i].name == record.name) {
        if (RtspMainAddresses(record).empty()) {
          networkCameras.push_back({i, record});
        } else {
          rtspRecords.emplace_back(i, record);
        }
      }
    }
  }
  LocalServiceState state(std::move(cameraList), &log);
  NetworkCameras network(state, &log);
  // The coded streams of the RTSP cameras wait here for the recorder.
  StreamPackets streamPackets(&log);
  RtspCameras rtsp(state, &log, &streamPackets);
  state.SetNetworkPictures([&network, &rtsp](int index, RgbFrame& frame) {
    return rtsp.Has(index) ? rtsp.Draw(index, frame) : network.Draw(index, frame);
  });
  network.Start(std::move(networkCameras));
  rtsp.Start(RtspCameras::FromRecords(rtspRecords));
  // Real webcams, each captured on its own thread; one that fails shows no signal until it works
  // again.
  std::vector<std::unique_ptr<WebcamCapture>> captures;
  for (const auto& [index, device] : webcams) {
    log.Write("Webcam " + device + " is camera " + std::to_string(index));
    captures.push_back(std::make_unique<WebcamCapture>(
        device,
        [&state, index](std::shared_ptr<const RgbFrame> picture) {
          state.SetLivePicture(index, std::move(picture));
        },
        [&state, index](bool working, const std::string& reason) {
          state.ReportCameraHealth(index, working, reason);
        }));
  }
  std::vector<std::string> problems;
  state.properties().LoadStored(problems);
  for (const std::string& problem : problems) log.Write("Device settings: " + problem);
  state.SetRecordingNotifier([](bool recording) { Presence::NotifyPanel(recording); });
  ViewerServer viewer(state, log, ReadViewerOptions());
  std::string viewerError;
  if (!viewer.Prepare(viewerError)) log.Write("Viewer endpoint off: " + viewerError);
  state.SetViewerCounter([&viewer] { return viewer.ViewerCount(); });
  Recordings recordings(state, log, ReadRecordingSettings(&log));
  recordings.engine().SetStreamPackets(&streamPackets);
  recordings.StartThread();
  MotionActions motionActions(recordings.engine(), &log);
  MailAlerts mailAlerts(
      &log, [&state](int slot) { return state.CameraNameInSlot(slot); },
      [&state](int slot, bool small) {
        const auto camera = state.CameraInSlot(slot);
        if (!camera) return std::string();
        RgbFrame frame;
        frame.Resize(small ? 160 : 320, small ? 120 : 240);
        RenderScene(frame, camera->second.style, camera->second.name,
                    std::chrono::system_clock::now());
        std::string jpeg;
        JpegTileEncoder(80).EncodeWhole(frame, jpeg);
        return jpeg;
      },
      [](const std::string& to, const std::string& message) {
        return SendMail(ReadMailRelay(), to, message);
      });
  motionActions.SetAlertSink(&mailAlerts);
  MotionMonitor motionMonitor(state, motionActions);
  motionMonitor.StartThread();
  std::string clockError;
  const ScheduleClock scheduleClock = ScheduleClock::FromEnvironment(clockError);
  if (!clockError.empty())
    log.Write("Schedule clock: " + clockError + "; the computer's clock runs");
  if (scheduleClock.offset().count() != 0) {
    log.Write("Schedule clock: " + std::to_string(scheduleClock.offset().count()) +
              " s from the computer's clock");
  }
  ScheduleRunner scheduler(recordings.engine(), state, log,
                           [&scheduleClock] { return scheduleClock.Moment(); });
  // The motion actions take the slots that running schedule items arm from here.
  scheduler.SetMotionSlotsListener([&log, &motionActions](unsigned slots) {
    motionActions.SetScheduledMotionSlots(slots);
    std::string list;
    for (int slot = 1; slot <= 4; ++slot) {
      if (slots & (1u << (slot - 1))) list += (list.empty() ? "" : ", ") + std::to_string(slot);
    }
    log.Write("Scheduled motion watching on slots: " + (list.empty() ? "none" : list));
  });
  scheduler.Start();
  ScheduleCommands scheduleCommands(scheduler, log);
  CommandHandler handler(state, log, recordings);
  handler.SetScheduleCommands(&scheduleCommands);
  ServiceEndpoint endpoint(
      [&handler](const ServiceRequest& request) {
        CommandReply reply = handler.Handle(request.connection, request.command, request.type);
        return ServiceReply{reply.type, std::move(reply.payload), std::nullopt};
      },
      [&handler](uint64_t connection) { handler.Closed(connection); });
  endpoint.SetAdmission([&log](uint64_t connection, int socket) {
    return AdmitServiceUserOnly(connection, socket, log);
  });
  const uint16_t port = ServicePort();
  if (!endpoint.Start(port)) {
    log.Write("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + endpoint.LastError());
    return 1;
  }

  std::atomic<bool> closeRequested{false};
  Presence presence;
  std::string error;
  if (!presence.Start([&closeRequested] { closeRequested = true; }, error)) {
    log.Write("Cannot register the service window: " + error);
  }
  log.Write("Listening on 127.0.0.1:" + std::to_string(port));

  while (!closeRequested) {
    const timespec tick{0, 200'000'000};
    if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) break;
    viewer.Poll();
  }

  log.Write(closeRequested ? "Close requested" : "Stop signal received");
  endpoint.Stop();
  viewer.Stop();
  scheduler.Stop();
  motionMonitor.Stop();
  motionActions.SetAlertSink(nullptr);
  motionActions.StopRecording();
  recordings.Stop();
  captures.clear();
  network.Stop();
  rtsp.Stop();
  presence.Stop();
  log.Write("Service stopped");
  return 0;
}
