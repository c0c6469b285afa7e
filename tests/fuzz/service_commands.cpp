// The local service's command handler as a whole, as a hostile client reaches it after the
// handshake: one command per line, answered one after another on one connection, against a real
// service state whose settings, log and recordings (ten frames of 2024-05-06 09:15) live in a
// temporary folder, and whose schedule commands run at a fixed moment. A line made of the single
// byte 1, 2 or 3 is an empty command of request type 1 (picture), 200 (motion) or 0 (bare poll).
// Camera tests only ever reach a closed port on this computer.

#include <chrono>

#include "base/ip_camera_record.h"
#include "fuzz/fuzz_input.h"
#include "local_service_state.h"
#include "recording/recording_names.h"
#include "recordings.h"
#include "schedule/schedule_runner.h"
#include "service_event_log.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/session_wire.h"
#include "session/command_handler.h"
#include "session/schedule_commands.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

struct Service {
  test::IsolatedEnvironment environment;
  ServiceEventLog log{(environment.dataFolder() / "orvane_server.log").string()};
  LocalServiceState state{CameraList::Build(4, {"Network camera #1"}), &log};
  Recordings recordings{state, log, test::RecordingsIn(environment.dataFolder() / "rec")};
  ScheduleRunner scheduler{recordings.engine(), state, log, [] {
                             return ScheduleMoment{{2024, 5, 6}, 9 * 60 + 20};
                           }};
  ScheduleCommands scheduleCommands{scheduler, log};
  const std::string exportPath = (environment.dataFolder() / "export.avi").string();

  Service() {
    CommandHandler handler(state, log, recordings);
    const auto start = FromLocalStamp({2024, 5, 6, 9, 15, 0, 0});
    handler.Handle(0, "PV10", kRequestCommand);
    for (int i = 0; i < 10; ++i) recordings.Tick(start + i * test::kFramePeriod);
    handler.Handle(0, "PV00", kRequestCommand);
    recordings.Tick(start + std::chrono::seconds(2));
  }

  // An export writes the file its command names: every export of the fuzzer goes to one file in
  // the temporary folder.
  std::string Confined(std::string_view command) const {
    if (command.starts_with(cmd::kCameraTest)) return ConfinedCameraTest(command);
    if (!command.starts_with("PY ")) return std::string(command);
    std::string confined = "PY ";
    command.remove_prefix(3);
    while (true) {
      const size_t bar = command.find('|');
      const std::string_view field = command.substr(0, bar);
      confined += field.starts_with("filename=") ? "filename=" + exportPath : std::string(field);
      if (bar == std::string_view::npos) break;
      confined += '|';
      command.remove_prefix(bar + 1);
    }
    return confined;
  }

  // A camera test fetches from the record's addresses: they are replaced by a closed port on this
  // computer, keeping the paths.
  static std::string ConfinedCameraTest(std::string_view command) {
    const auto test = camera_test::ParseCommand(command);
    IpCameraRecord record;
    if (!test || test->verb != camera_test::kStart || !ParseIpCameraRecord(test->argument, record))
      return std::string(command);
    constexpr std::string_view kClosed = "127.0.0.1:1";
    const size_t paths = record.addressList.find('^');
    record.addressList = "?http://" + std::string(kClosed) +
                         (paths == std::string::npos ? "" : record.addressList.substr(paths));
    record.address = kClosed;
    return camera_test::StartCommand(IpCameraRecordText(record));
  }
};

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static Service service;
  CommandHandler handler(service.state, service.log, service.recordings);
  handler.SetScheduleCommands(&service.scheduleCommands);
  constexpr uint64_t kConnection = 1;
  for (const std::string_view line : fuzz::Lines(fuzz::AsText(data, size), 32)) {
    if (line.size() == 1 && line[0] >= 1 && line[0] <= 3) {
      static constexpr uint8_t kTypes[] = {kRequestPicture, kRequestMotion, kRequestCommand};
      handler.Handle(kConnection, std::string(), kTypes[line[0] - 1]);
      continue;
    }
    const CommandReply reply = handler.Handle(kConnection, service.Confined(line), kRequestCommand);
    fuzz::Require(reply.payload.size() <= wire::kMaxPayload);
  }
  handler.Handle(kConnection, "PY stop=1", kRequestCommand);
  handler.Closed(kConnection);
  return 0;
}
