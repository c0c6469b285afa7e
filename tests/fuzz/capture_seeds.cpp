// Writes the seed corpora of the fuzz targets (tests/data/fuzz/<target>/) from real messages: the
// commands the panel's catalogue builds, the replies our own local service gives to them, the
// settings file it writes, the replies of our own account service, and the shipped language file.
// Run by hand when a message format changes:
//   build/bin/orvane_capture_seeds tests/data/fuzz [source folder]
// Files the fuzzer found and that were kept (crash-*, named after what they found) are left alone.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "account/web_service_state.h"
#include "base/codec.h"
#include "base/settings.h"
#include "base/stored_secret.h"
#include "capture/scene_renderer.h"
#include "fuzz/fuzz_input.h"
#include "gateway_replies.h"
#include "local_service_state.h"
#include "media/jpeg_tile_encoder.h"
#include "media/rgb_frame.h"
#include "recording/minute_file_writer.h"
#include "recording/recording_names.h"
#include "recordings.h"
#include "service_event_log.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/motion_settings_text.h"
#include "servicelink/panel_account.h"
#include "servicelink/session_wire.h"
#include "servicelink/viewer_account.h"
#include "session/command_handler.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

fs::path g_out;

// Creates the target's folder if needed and writes the content as binary, replacing any file of
// the same name; files with other names, such as kept crash-* findings, are left as they are.
// Write failures are not checked.
void Seed(const std::string& target, const std::string& name, std::string_view content) {
  fs::create_directories(g_out / target);
  std::ofstream(g_out / target / name, std::ios::binary).write(content.data(), content.size());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty string, so a missing source
  // file becomes an empty seed rather than an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A piece as fuzz::InputReader::Piece reads it.
std::string Piece(std::string_view payload) {
  std::string out;
  // The length goes first as two bytes, low byte first, as InputReader::Piece reads it: a 300-byte
  // payload starts with 0x2C, 0x01. Only lengths up to 0xFFFF fit, which is why PictureParts
  // checks the size before calling this.
  out += static_cast<char>(payload.size() & 0xFF);
  out += static_cast<char>(payload.size() >> 8);
  out.append(payload);
  return out;
}

// Runs the local service in an isolated environment and answers commands through its command
// handler. The members depend on each other in declaration order (environment, log, state,
// recordings, handler), so they must stay in that order.
class Capture {
 public:
  // Sends "PV10", ticks the recordings ten frame periods from 09:15 on 6 May 2024, then sends
  // "PV00". The recording this leaves is what ServiceSeeds later lists with ListRecordings(2024,
  // 5, 6) and plays with StartPlayback(1, "202405060915").
  Capture() {
    const auto start = FromLocalStamp({2024, 5, 6, 9, 15, 0, 0});
    Send("PV10");
    for (int i = 0; i < 10; ++i) recordings_.Tick(start + i * test::kFramePeriod);
    Send("PV00");
    // One more tick, two seconds after the start and past the last of the ten frames.
    recordings_.Tick(start + std::chrono::seconds(2));
  }

  // Every command goes out on session 1; the type defaults to an ordinary command request.
  CommandReply Send(const std::string& command, uint8_t type = kRequestCommand) {
    return handler_.Handle(1, command, type);
  }

  // The parts of one picture, starting with the reply given, as picture_stream reads them.
  std::string PictureParts(CommandReply reply) {
    std::string parts;
    for (int i = 0; i < 8; ++i) {
      if (reply.payload.size() > 0xFFFF) return {};
      parts += static_cast<char>(reply.type == kReplyPicturePart ? 1 : 0);
      parts += Piece(reply.payload);
      if (reply.type != kReplyPicturePart) break;
      reply = Send("");
    }
    return parts;
  }

  // Reads the shared settings file, where the service's writes and the WriteSetting calls in
  // ServiceSeeds end up.
  std::string SettingsFile() const { return ReadFile(SharedSettingsPath()); }

 private:
  test::IsolatedEnvironment environment_;
  // The service's log file sits in the isolated data folder.
  ServiceEventLog log_{(environment_.dataFolder() / "orvane_server.log").string()};
  LocalServiceState state_{CameraList::Build(4, {"Network camera #1"}), &log_};
  // Recordings are kept under a "rec" folder of the same data folder.
  Recordings recordings_{state_, log_, test::RecordingsIn(environment_.dataFolder() / "rec")};
  CommandHandler handler_{state_, log_, recordings_};
};

// Seals a reply frame with the fixed fuzz session key, fixed seeds and a fixed session id, so each
// run gives the same bytes and the frame targets, which share kSessionKey, can open it.
// ReplySealing(type) chooses how the frame is sealed.
std::string Frame(uint8_t type, std::string_view payload) {
  const wire::SessionCipher cipher(fuzz::kSessionKey);
  const wire::FrameSeeds seeds{SealSeed{1, 2, 3, 4, 5, 6, 7, 8}, SealSeed{8, 7, 6, 5, 4, 3, 2, 1}};
  return wire::BuildFrame(wire::kReplyMarker, wire::SessionId{9, 8, 7, 6}, type, payload, cipher,
                          wire::ReplySealing(type), &seeds);
}

void ServiceSeeds(Capture& service) {
  const std::string viewerDigest = Base64Encode(ViewerPasswordDigest("viewer password"));
  // Each session is written as text, one command per line, for the service_commands target. Raw
  // entries such as "\x01" or "" stay lines of their own.
  const std::vector<std::pair<std::string, std::vector<std::string>>> sessions = {
      {"status_and_cameras",
       {StatusRequest(), PendingMessageRequest(), CameraListRequest(), PutCamera(4), TakeCamera(0),
        PutCamera(0), StatusRequest()}},
      {"live_quad_then_slot",
       {StartLive(0), "\x01", "", "", "", "\x02", StartLive(2), "\x01", EndPreview(), "\x03"}},
      {"day_and_playback",
       {ListRecordings(2024, 5, 6), StartPlayback(1, "202405060915"), ShowFrame(3),
        SetPlaybackStep(-2), ShowRecordedCamera(2), "\x01", EndPreview()}},
      {"export",
       {StartExport({0,
                     0x47504A4D,
                     7,
                     "/tmp/x.avi",
                     {"2024050609"},
                     true,
                     "Recording",
                     "Started at",
                     "Duration"}),
        StopExport(false), StopExport(true)}},
      {"account_and_log",
       {ViewerPassword(true, viewerDigest, "default"), RegisterDesktop("me@home.example", "Home"),
        PendingMessageRequest(), ServiceLog("panel started"), NormalLogLevel(),
        ManualRecording(true), ManualRecording(false), OfflineMode(true), OfflineMode(false),
        DeviceSettingsRequest(0), VideoInputsRequest(0)}},
  };
  for (const auto& [name, commands] : sessions) {
    std::string text;
    for (const std::string& command : commands) text += command + "\n";
    Seed("service_commands", name, text);
  }

  // Replies of the service to the same commands.
  const CommandReply cameraList = service.Send(CameraListRequest());
  Seed("camera_list", "service", cameraList.payload);
  Seed("session_frames", "camera_list",
       std::string(1, '\0') + Frame(cameraList.type, cameraList.payload));

  std::string texts;
  std::string slotMaps;
  // Reply texts are joined with LF. Replies to commands starting with "PD" also give a slot_map
  // seed, named after the command, from the payload's fourth byte on.
  for (const std::string& command : {StatusRequest(), PutCamera(4), TakeCamera(1), PutCamera(1),
                                     ViewerPassword(true, viewerDigest, "default")}) {
    const CommandReply reply = service.Send(command);
    texts += reply.payload + "\n";
    if (command.starts_with("PD")) Seed("slot_map", command, reply.payload.substr(3));
  }
  // The desktop is registered twice, the second time with a '|' in its name, and the pending
  // message after each is recorded, so both answers are in the seed.
  service.Send(RegisterDesktop("me@home.example", "Home"));
  texts += service.Send(PendingMessageRequest()).payload + "\n";
  service.Send(RegisterDesktop("me@home.example", "Bad|Name"));
  texts += service.Send(PendingMessageRequest()).payload + "\n";
  // Three hand-written reply lines are added after the service's own.
  texts += "PY started\nPY progress 500\nPY success\n";
  Seed("text_replies", "service", texts);

  // Device settings and video inputs as the service reports them, and the motion texts the panel
  // sends it.
  const std::string deviceSettings = service.Send(DeviceSettingsRequest(0)).payload;
  // A device settings seed is written only when the reply starts with "PN "; otherwise none is
  // made. The video inputs below follow the same rule with "PB ".
  if (deviceSettings.starts_with("PN "))
    Seed("device_settings", "service", deviceSettings.substr(3));
  const std::string videoInputs = service.Send(VideoInputsRequest(0)).payload;
  if (videoInputs.starts_with("PB "))
    Seed("device_settings", "service_inputs", videoInputs.substr(3));
  // The motion texts come from the panel's own builders, with the default areas, slot 2 and e-mail
  // alerts on.
  MotionCommandSettings motion;
  motion.slot = 2;
  motion.detectionOff = false;
  motion.sendEmail = true;
  motion.address = "alerts@home.example";
  motion.areaText = BuildMotionAreas(MotionAreas::Defaults());
  Seed("motion_settings", "panel", BuildMotionSettings(motion));
  Seed("motion_settings", "panel_preview", BuildAreaPreview(1, motion.areaText));
  const CommandReply status = service.Send(StatusRequest());
  Seed("session_frames", "status", std::string(1, '\0') + Frame(status.type, status.payload));
  // The same status reply, unsealed: start byte 1, the type byte, then the raw payload.
  Seed("session_frames", "status_plain", std::string(1, '\1') + char(status.type) + status.payload);

  // The panel's session against a service answering as ours did, and our service's endpoint
  // receiving the panel's commands.
  Seed("session_client", "status", std::string(1, '\0') + Frame(status.type, status.payload));
  // A plain camera list reply behind an encoded header, with start byte 2.
  Seed("session_client", "camera_list_plain",
       std::string(1, '\2') + wire::EncodeHeader({{}, 0, cameraList.type, 0}) + cameraList.payload);
  // Start byte 2, then for each command a type byte and its length-prefixed text. The last entry
  // uses type 0x81, outside the named request types.
  std::string commands(1, '\2');
  for (const auto& [type, command] :
       std::vector<std::pair<uint8_t, std::string>>{{kRequestCommand, StatusRequest()},
                                                    {kRequestCommand, CameraListRequest()},
                                                    {kRequestCommand, StartLive(1)},
                                                    {kRequestPicture, ""},
                                                    {kRequestMotion, ""},
                                                    {kRequestCommand, ""},
                                                    {0x81, "PS"}}) {
    commands += static_cast<char>(type) + Piece(command);
  }
  Seed("session_endpoint", "commands", commands);
  // The header carries the CRC-32 of "PS". The seed is start byte 3, the header as a piece, then
  // "PS" as a piece.
  const std::string header = wire::EncodeHeader({{}, Crc32("PS"), kRequestCommand, 16});
  Seed("session_endpoint", "headers", std::string(1, '\3') + Piece(header) + Piece("PS"));

  const CommandReply day = service.Send(ListRecordings(2024, 5, 6));
  Seed("day_record", "service", day.payload);

  // Start byte 0 chooses live in picture_stream; the even start byte below chooses it there too,
  // and 1 chooses playback.
  const CommandReply live = service.Send(StartLive(0));
  Seed("picture_stream", "live_quad", std::string(1, '\0') + service.PictureParts(live));
  const CommandReply slot = service.Send(StartLive(3));
  const std::string slotParts = service.PictureParts(slot);
  Seed("picture_stream", "live_slot", std::string(1, '\0') + slotParts);
  // Only the first reply of the slot's live picture is also kept as a sealed frame.
  Seed("session_frames", "picture_part", std::string(1, '\0') + Frame(slot.type, slot.payload));

  const CommandReply opened = service.Send(StartPlayback(1, "202405060915"));
  Seed("playback_description", "service", opened.payload);
  // Playback pictures are asked for with the picture request type and an empty payload.
  Seed("picture_stream", "playback",
       std::string(1, '\1') + service.PictureParts(service.Send("", kRequestPicture)));
  // Ends the preview that StartPlayback opened.
  service.Send(EndPreview());

  // The grant of a handshake: a non-zero byte and the sealed session record.
  const wire::SessionCipher cipher(fuzz::kSessionKey);
  // The same record is sealed with the panel account's key for session_client and with the fuzz
  // session key for session_frames. Both come after a start byte of 3 and the non-zero byte 1.
  const std::string record = std::string("\1\2\3\4", 4) + "FEDCBA9876543210" + "xyz";
  const wire::SessionCipher account(PanelAccount().Key());
  Seed("session_client", "grant",
       std::string(1, '\3') + '\1' + Seal(account.Triple(), record, {1, 1, 2, 3, 5, 8, 13, 21}));
  Seed("session_frames", "grant",
       std::string(1, '\3') + '\1' + Seal(cipher.Triple(), record, {1, 1, 2, 3, 5, 8, 13, 21}));

  // What the service left in the settings file, with the sections it and the panel read.
  WriteSetting("IpCameras", "Cam1", EncodeStoredSecret("1|192.168.0.7|80|admin|secret|0|0"));
  WriteSetting("Motions|Demo camera 1", "Ignore", "0");
  WriteSetting("Motions|Demo camera 1", "NL", "40");
  WriteSetting("Camera|Demo camera 2", "Unplugged", "1");
  WriteSetting("LocalService", "Slots", "0,1,-1,4");
  WriteSetting("Viewer", "Port", "8554");
  const std::string settings = service.SettingsFile();
  Seed("service_settings", "service", settings);
  Seed("profile_file", "service", settings);
  std::string crlf;
  // A CRLF copy: each LF becomes CR LF, with a hand-written comment line in front.
  for (char c : settings) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Seed("profile_file", "service_crlf", "; written by hand\r\n" + crlf);
  // Both read with an empty default, so a missing key gives an empty seed.
  Seed("stored_texts", "acc1", ReadSetting("Accounts", "Acc1", ""));
  Seed("stored_texts", "ip_camera", ReadSetting("IpCameras", "Cam1", ""));
}

// Small recording files as the service writes them: two cameras, three frames of 32 x 24 pictures;
// closed with its index, and cut short while being written.
void RecordingSeeds(const fs::path& folder) {
  // Same start moment as Capture, so the file name, the stamps and the recording keys below agree.
  const auto start = FromLocalStamp({2024, 5, 6, 9, 15, 0, 0});
  const std::string path = (folder / "20240506091500_1.mkv").string();
  JpegTileEncoder encoder(50);
  RgbFrame frame;
  frame.Resize(32, 24);
  MinuteFileWriter writer;
  std::string error;
  // Two cameras, numbered 1 and 3, each 32 x 24. An error here is not checked before writing.
  writer.Open(path, start, {{1, "Demo camera 1", 32, 24}, {3, "Network camera #1", 32, 24}}, error);
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> jpegs(2);
    for (int camera = 0; camera < 2; ++camera) {
      // Each camera's picture is drawn in its own style at the frame's moment, then encoded whole.
      RenderScene(frame, WebcamStyle(camera), "", start + i * test::kFramePeriod);
      encoder.EncodeWhole(frame, jpegs[camera]);
    }
    writer.Write(start + i * test::kFramePeriod, jpegs, error);
  }
  // Read before Close, so the file is as it is while being written. Three quarters of it are kept:
  // 4000 bytes give 3000.
  const std::string open = ReadFile(path);
  Seed("recording_file", "cut_short", open.substr(0, open.size() * 3 / 4));
  writer.Close(error);
  Seed("recording_file", "closed", ReadFile(path));
  // Open, Write and Close all report into one string, which is only printed; the seeds are written
  // and the program still ends with 0.
  if (!error.empty()) std::cerr << "recording seed: " << error << "\n";

  Seed("recording_names", "file", FormatRecordingFileName({2024, 5, 6, 9, 15, 0, 0}, 2, 3));
  Seed("recording_names", "key", "202405060915");
  Seed("recording_names", "day", "20240506:0:0");
}

void AccountSeeds() {
  using namespace accountd;
  AccountRecord account;
  account.userUniqueId = "5f2c1d9e-0b1a-4c77-9d7e-3a1b2c3d4e5f";
  account.email = "me@home.example";
  account.userName = "Me";
  account.creationDate = 1733990400000;
  account.country = "DE";
  DesktopRecord desktop;
  desktop.serverId = "7a0e4f1c";
  desktop.userUniqueId = account.userUniqueId;
  desktop.serverName = "Home";
  desktop.serverDescription = "Living room";
  desktop.computerNumber = 1;
  desktop.productId = "1234-5678";
  desktop.serverSignature = "c2lnbmF0dXJl";
  desktop.boundTo = DesktopBinding{305419896, "debian-12"};
  const std::vector<DesktopRecord> desktops{desktop};
  // The status becomes one byte: 0 for 200, 1 for 201, 2 for 404, 3 for anything else, such as 409
  // or 429. A second byte is 1 for desktop exchanges and 0 otherwise, and then comes the body.
  auto seed = [](const std::string& name, const GatewayReply& reply, bool desktopExchange) {
    const char status = reply.status == 200   ? 0
                        : reply.status == 201 ? 1
                        : reply.status == 404 ? 2
                                              : 3;
    Seed("web_replies", name, std::string{status, desktopExchange ? '\1' : '\0'} + reply.body);
  };
  seed("account", AccountReply(account, &desktops), false);
  seed("desktop", DesktopReply(desktop), true);
  seed("system_message", SystemMessageReply(2, 429, "Wait 4 seconds", 429), false);
  seed("error_page", ErrorPageReply(404, "Not found", "No account of that e-mail"), false);
  seed("error_page_409", ErrorPageReply(409, "In use", "The desktop is in use by another computer"),
       true);

  // The bind request body is built from the same desktop and account as the replies above.
  Seed("bind_request", "panel",
       BuildDesktopUpdateBody(desktop.serverId, account.userUniqueId, 305419896, "debian-12",
                              desktop.productId));
  // Requests of the panel to the gateway, with the credentials of the account_gateway target.
  const std::string body =
      BuildDesktopUpdateBody("d-home", "u-fuzz", 305419896, "debian-12", "OVD");
  // A kind byte, then segment, user and password as length-prefixed pieces, and the body
  // unprefixed at the end.
  auto request = [](char kind, std::string_view segment, std::string_view user,
                    std::string_view password, std::string_view body) {
    return std::string(1, kind) + Piece(segment) + Piece(user) + Piece(password) +
           std::string(body);
  };
  Seed("account_gateway", "find",
       request(0, "me@home.example", "me@home.example", "fuzz password", ""));
  Seed("account_gateway", "read", request(1, "u-fuzz", "u-fuzz", "fuzz password", ""));
  Seed("account_gateway", "bind", request(2, "d-home", "u-fuzz", "fuzz password", body));
  // The same read request with a password that differs from the target's.
  Seed("account_gateway", "wrong_password", request(1, "u-fuzz", "u-fuzz", "guess", ""));
  Seed("basic_credentials", "viewer", "Basic " + Base64Encode("default:viewer password"));
  // The password holds a UTF-8 character and a colon, so splitting at the first colon still leaves
  // it whole.
  Seed("basic_credentials", "account", "Basic " + Base64Encode("me@home.example:p\xC3\xA4ss:word"));
}

void FileSeeds(const fs::path& source) {
  // Read from the source folder; without the file this seed is empty.
  const std::string language = ReadFile(source / "data" / "orvane_lang.ini");
  Seed("language_file", "shipped", language);
  // Two languages, the second one with split keys.
  Seed("language_file", "two_languages",
       "[English]\nlangs=English,Deutsch\nen_btn_ok=OK\nen_msg_1=First\nen_msg_2=second\n"
       "[Deutsch]\nlangs=Englisch,Deutsch\nde_btn_ok=OK\nde_msg_1=Erste-\nde_msg_2=zweite\n");
  Seed("skin_file", "test_skin", ReadFile(source / "tests" / "data" / "app" / "orvane_skin.bin"));
  // An encoded secret for the stored_texts target beside the two read from the settings file.
  Seed("stored_texts", "secret", EncodeStoredSecret("proxy password"));
}

}  // namespace
}  // namespace orvane

// Needs the output folder. The source folder defaults to ORVANE_SOURCE_DIR.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvane_capture_seeds OUTPUT_FOLDER [SOURCE_FOLDER]\n";
    return 1;
  }
  // Must be set before any Seed call, since every seed is written under this folder.
  orvane::g_out = argv[1];
  const std::filesystem::path source = argc > 2 ? argv[2] : ORVANE_SOURCE_DIR;
  // The service is built, with its recording, before ServiceSeeds sends it commands. The recording
  // seeds are written in a separate temporary folder.
  orvane::Capture service;
  orvane::ServiceSeeds(service);
  const orvane::test::TempDir recordings;
  orvane::RecordingSeeds(recordings.path());
  orvane::AccountSeeds();
  orvane::FileSeeds(source);
  return 0;
}
