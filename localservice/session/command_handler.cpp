/*
 * Answers each panel request with exactly one reply and keeps, per connection, a ConnectionView
 * that is created on the connection's first request and dropped in Closed. Handle sends an empty
 * command (a poll for motion, a playback part or a live picture part) to the view's playback or
 * live preview. A command text goes to HandleText, which tests the known commands in a fixed order
 * and hands each one to the shared state, the recordings, the schedule handler, the account or
 * device helpers, or the camera test. A restart request only marks the view; Closed runs it.
 */
#include "session/command_handler.h"

#include <charconv>
#include <chrono>

#include "local_service_state.h"
#include "recordings.h"
#include "service_event_log.h"
#include "servicelink/motion_settings_text.h"
#include "session/account_commands.h"
#include "session/device_commands.h"
#include "session/live_view.h"
#include "session/playback_view.h"
#include "session/schedule_commands.h"

namespace orvane {

// What one connection shows: a live preview or a recording being played, never both.
struct ConnectionView {
  ConnectionView(LocalServiceState& state, Recordings& recordings, ServiceEventLog& log,
                 uint64_t connection)
      : connection(connection), live(state, &log, connection), playback(recordings.store(), &log) {}
  uint64_t connection;
  LiveView live;
  PlaybackView playback;
  // The connection asked the service to restart, which it does once the connection has ended, so
  // the answer reaches the asker first.
  bool restartAsked = false;
};

namespace {

CommandReply Text(std::string text) {
  return {kReplyText, std::move(text)};
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A list index written as 1 to 3 decimal digits and nothing else; -1 otherwise.
int ParseIndex(std::string_view text) {
  int value = -1;
  // The size check limits the value to 999. from_chars accepts a leading '-', so "-5" gives -5,
  // and the callers here treat any negative value as no index.
  if (text.empty() || text.size() > 3) return -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The words of a text separated by single blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    const size_t blank = text.find(' ');
    // Each blank ends a word, so "1 2" gives {"1", "2"} and two blanks in a row give an empty
    // word.
    words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) return words;
    text.remove_prefix(blank + 1);
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12x", "" and out-of-range values fail, and for an unsigned T
  // a minus sign fails too.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A short, printable form of a command for the log.
std::string Printable(const std::string& command) {
  // Keeps at most 80 bytes and turns each byte below 0x20 into '.', so the command stays one short
  // log line.
  std::string out = command.substr(0, 80);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '.';
  }
  return out;
}

}  // namespace

CommandHandler::CommandHandler(LocalServiceState& state, ServiceEventLog& log,
                               Recordings& recordings)
    : state_(state), log_(log), recordings_(recordings), cameraTest_(&log) {}

CommandHandler::~CommandHandler() = default;

ConnectionView& CommandHandler::ViewOf(uint64_t connection) {
  ConnectionView* opened = nullptr;
  {
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty pointer for a new connection, and that pointer is filled under
    // the same lock, so the view is created only once.
    auto& view = views_[connection];
    if (view) return *view;
    view = std::make_unique<ConnectionView>(state_, recordings_, log_, connection);
    opened = view.get();
  }
  // These steps run only for a new view and after the lock is released, so other connections'
  // lookups do not wait for them.
  state_.OpenInbox(connection);
  log_.Write("Session " + std::to_string(connection) + " opened");
  // The panel hears of recording when it starts or stops; one that connects later, or again after
  // a restart, learns the current state now.
  state_.AnnounceRecording();
  // The reference stays usable without the lock: std::map keeps an element's address across other
  // insertions and erasures, and only Closed removes this element.
  return *opened;
}

void CommandHandler::Closed(uint64_t connection) {
  bool known = false;
  bool restart = false;
  {
    std::lock_guard lock(mutex_);
    const auto view = views_.find(connection);
    known = view != views_.end();
    if (known) {
      // The flag is read before erase destroys the view. restart_ runs last, outside the lock and
      // after the inbox is closed.
      restart = view->second->restartAsked;
      views_.erase(view);
    }
  }
  if (known) {
    state_.CloseInbox(connection);
    log_.Write("Session " + std::to_string(connection) + " closed");
  }
  // An unknown connection closes nothing and logs nothing. A restart runs only when the view asked
  // for one and a restart function was set.
  if (restart && restart_) restart_();
}

CommandReply CommandHandler::Handle(uint64_t connection, const std::string& command, uint8_t type) {
  ConnectionView& view = ViewOf(connection);
  if (command.empty()) {
    // A motion poll is answered from the shared state at the current time, whatever the view
    // shows.
    if (type == kRequestMotion) {
      return {kReplyMotion, MotionRecordBytes(state_.Motion(std::chrono::system_clock::now()))};
    }
    // An open playback takes every poll, so a picture request during playback gets the next
    // playback part instead of resuming the live preview.
    if (view.playback.open()) return view.playback.NextPart(type);
    // A picture request, the continuation of a picture, or a bare poll while no preview runs.
    if (type == kRequestPicture) view.live.Resume();
    if (type == kRequestPicture || view.live.running()) {
      return view.live.NextPart(std::chrono::system_clock::now());
    }
    return Text({});
  }
  // A command text is run only with the command request type; with any other type it gets an empty
  // reply.
  if (type != kRequestCommand) return Text({});
  return HandleText(view, command);
}

CommandReply CommandHandler::StartLive(ConnectionView& view, const std::string& command) {
  // "S 0 0 320 240 320 240 " + slot: only the slot counts, the layout is fixed.
  view.playback.Close();
  // When the command holds no blank, blank + 1 wraps to 0 and the whole command is parsed as the
  // slot.
  const size_t blank = command.find_last_of(' ');
  const int slot = ParseIndex(std::string_view(command).substr(blank + 1));
  std::string refusal = "Unknown camera slot.";
  // Slots 0 to 4 are accepted, and Start may replace the refusal with its own reason. On any
  // failure the live preview is stopped too, and since the playback was closed above, the
  // connection then shows nothing.
  if (slot < 0 || slot > 4 || !view.live.Start(slot, refusal)) {
    view.live.Stop();
    return {kReplyRefusal, refusal};
  }
  return view.live.NextPart(std::chrono::system_clock::now());
}

CommandReply CommandHandler::Playback(ConnectionView& view, const std::string& command) {
  // "V " + frame index; "V 0 0 320 240 320 240 " + step; the same + " " + recording key. The
  // layout numbers are fixed and not read.
  const std::vector<std::string_view> words = Words(std::string_view(command).substr(2));
  // After the two-character prefix, "V 12" leaves the single word "12". The long forms leave 7 or
  // 8 words, with the step as the seventh. The step is read as int when a recording is opened and
  // as int64_t when only the step changes.
  if (words.size() == 8) {
    int step = 0;
    if (!ParseNumber(words[6], step)) return {kReplyRefusal, "The playback step is not valid."};
    // Only opening a recording stops the live preview; a step change or a seek leaves it as it is.
    view.live.Stop();
    return view.playback.Open(words[7], step);
  }
  if (words.size() == 7) {
    int64_t step = 0;
    if (!ParseNumber(words[6], step)) return {kReplyRefusal, "The playback step is not valid."};
    return view.playback.SetStep(step);
  }
  uint64_t frame = 0;
  if (words.size() == 1 && ParseNumber(words[0], frame)) return view.playback.Seek(frame);
  // A frame index of digits only that overflows uint64_t, such as twenty nines, fails ParseNumber
  // and lands here.
  if (words.size() == 1 && words[0].find_first_not_of("0123456789") == std::string_view::npos &&
      !words[0].empty()) {
    return view.playback.Seek(UINT64_MAX);  // beyond any recording: its last frame
  }
  return {kReplyRefusal, "The playback command is not valid."};
}

CommandReply CommandHandler::ShowRecordedCamera(ConnectionView& view, const std::string& command) {
  // The text after the prefix must be 1 to 3 digits, so "12" shows index 12 of the recording;
  // anything else is refused.
  const int camera = ParseIndex(std::string_view(command).substr(cmd::kShowRecordedCamera.size()));
  if (camera < 0) return {kReplyRefusal, "Unknown camera."};
  return view.playback.ShowCamera(camera);
}

CommandReply CommandHandler::ListDay(const std::string& command) {
  // "L " + YYYYMMDD + ":0:0". A day that is no date gets an empty list, which the panel ignores.
  const auto day = ParseListDay(std::string_view(command).substr(cmd::kListRecordings.size()));
  // A day that ParseListDay cannot read gets a recordings reply with an empty payload, not a
  // refusal.
  if (!day) return {kReplyRecordings, {}};
  return {kReplyRecordings, recordings_.store().DayRecord(*day)};
}

CommandReply CommandHandler::HandleText(ConnectionView& view, const std::string& command) {
  if (command == cmd::kStatus) return Text("PS " + state_.StatusText(view.connection));
  if (command == cmd::kPendingMessage) {
    // Messages are taken per connection. With nothing pending the reply is an empty text.
    const auto message = state_.TakeMessage(view.connection);
    return Text(message ? "PP " + *message : std::string());
  }
  if (command == cmd::kCameraList) return {kReplyCameraList, state_.CameraListText()};
  // Without a reloader, this command falls through to the later tests.
  if (StartsWith(command, cmd::kReloadNetworkCamera) && reload_) {
    const std::string error = reload_(command.substr(cmd::kReloadNetworkCamera.size()));
    if (!error.empty()) log_.Write("Network camera not reloaded: " + error);
    // The reply is "PC 1" on success; otherwise it is "PC 0 " followed by the reason, which is
    // also logged.
    return Text(error.empty() ? "PC 1" : "PC 0 " + error);
  }
  if (StartsWith(command, cmd::kPutCamera) || StartsWith(command, cmd::kTakeCamera)) {
    // The third character picks the action: '1' puts the camera with that list index into a slot,
    // and any other character takes it out. The reply carries the resulting slot map.
    const int index = ParseIndex(std::string_view(command).substr(3));
    const std::string map =
        command[2] == '1' ? state_.PutInSlot(index) : state_.TakeOutOfSlot(index);
    return Text("PD " + map);
  }
  if (command == ManualRecording(true) || command == ManualRecording(false)) {
    recordings_.SetManualRecording(command == ManualRecording(true));
    return Text("PV");
  }
  if (command == OfflineMode(true) || command == OfflineMode(false)) {
    state_.SetOffline(command == OfflineMode(true));
    return Text({});
  }
  // Only the first two characters of kStartLive are compared; StartLive reads the numbers that
  // follow.
  if (StartsWith(command, cmd::kStartLive.substr(0, 2))) return StartLive(view, command);
  if (command == cmd::kEndPreview) {
    view.live.Stop();
    view.playback.Close();
    return Text({});
  }
  if (StartsWith(command, cmd::kShowFrame)) return Playback(view, command);
  if (StartsWith(command, cmd::kShowRecordedCamera)) return ShowRecordedCamera(view, command);
  if (StartsWith(command, cmd::kListRecordings)) return ListDay(command);
  // kExportStop is tested before kExport, so a command that starts with both goes to Stop. The
  // exporter's text is the reply as it stands.
  if (StartsWith(command, cmd::kExportStop)) return Text(recordings_.exporter().Stop(command));
  if (StartsWith(command, cmd::kExport)) return Text(recordings_.exporter().Start(command));
  if (StartsWith(command, cmd::kViewerPassword)) {
    const std::string error = StoreViewerPassword(std::string_view(command).substr(3));
    if (!error.empty()) log_.Write("Viewer password refused: " + error);
    // The reason is only logged; the panel gets "PA 0" without it.
    return Text(error.empty() ? "PA 1" : "PA 0");
  }
  if (StartsWith(command, "PR ")) {
    const auto registration = ParseRegistration(std::string_view(command).substr(3));
    std::string error = "The name or the e-mail address is not valid.";
    // error keeps its preset text when parsing fails, and RegisterComputer replaces it with the
    // settings error when the write fails.
    const auto gateId = registration ? RegisterComputer(*registration, error) : std::nullopt;
    if (gateId) {
      log_.Write("Computer registered for " + registration->email + " as " + *gateId);
      // The outcome reaches the panel as a message in this connection's inbox, taken with the
      // pending-message command; the direct reply is empty.
      state_.PostMessage("RG1" + *gateId + " registered", view.connection);
    } else {
      log_.Write("Registration failed: " + error);
      state_.PostMessage("POPUP: RG0icoW" + error, view.connection);
    }
    return Text({});
  }
  if (schedule_ != nullptr) {
    // The schedule handler is asked after all the commands above and before those below, so it
    // takes any command it knows that would also match a later prefix.
    if (auto reply = schedule_->Handle(command)) return Text(std::move(*reply));
  }
  if (StartsWith(command, cmd::kServiceLog)) {
    log_.Write("Panel: " + command.substr(2));
    return Text({});
  }
  if (command == cmd::kRestartService) {
    if (!restart_) {
      log_.Write(
          "Restart refused: the service was not started by the system, which would start it "
          "again");
      // Without a restart function the reply ends in " 0". With one, it ends in " 1" and only the
      // flag is set here; Closed runs the restart.
      return Text(std::string(cmd::kRestartService) + " 0");
    }
    log_.Write("Restart requested by the panel; the service restarts when its session ends");
    view.restartAsked = true;
    return Text(std::string(cmd::kRestartService) + " 1");
  }
  if (command == cmd::kNormalLogLevel) {
    // The level is set first, so the line below is written under the normal level.
    log_.SetDetail(ServiceEventLog::kNormal);
    log_.Write("Log level back to normal");
    return Text({});
  }
  if (const auto test = camera_test::ParseCommand(command)) {
    return Text(std::string(cmd::kCameraTest) + cameraTest_.Handle(*test));
  }
  // HandleDeviceCommand answers every device command it knows, refused ones included, and gives
  // nothing for any other command.
  if (auto reply = HandleDeviceCommand(state_.properties(), command, log_)) return *reply;
  if (StartsWith(command, cmd::kMotionSettings)) {
    std::string error;
    const auto settings =
        ParseMotionSettings(std::string_view(command).substr(cmd::kMotionSettings.size()), error);
    if (!settings) {
      log_.Write("Motion settings refused: " + error);
    } else if (!state_.ApplyMotionSettings(*settings, error)) {
      log_.Write("Motion settings not applied: " + error);
    }
    // Malformed or unapplied settings are only logged; the panel gets the same empty reply either
    // way.
    return Text({});
  }
  // A command that no test above takes is logged in its short printable form and answered with
  // empty text, so it still gets its one reply.
  log_.Write("Command not served: " + Printable(command));
  return Text({});
}

}  // namespace orvane
