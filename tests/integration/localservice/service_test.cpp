#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/process_control.h"
#include "base/codec.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "platform/window_registry.h"
#include "service_settings.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "servicelink/session_wire.h"
#include "support/helper_window.h"
#include "support/jpeg_decode.h"
#include "support/orvanectl_runner.h"
#include "support/raw_session_peer.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    InitFolders();
    // Something of the panel's in the settings file, to see that bad input leaves it alone.
    WriteSetting(cfg::kEmail, "ann@example.com");
  }

  std::string SettingsFile() const {
    return env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  }

  // One exchange on a session; fails the test when the exchange fails.
  std::pair<uint8_t, std::string> Exchange(ServiceSession& session, const std::string& command,
                                           uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session.Execute(command, reply, type)) << command;
    return {type, reply};
  }

  test::IsolatedEnvironment env_;
  test::ServiceProcess service_{test::FreePort()};
};

TEST_F(ServiceTest, ServesStatusCamerasAndQuadPictures) {
  ASSERT_TRUE(service_.listening());
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());

  const auto status = Exchange(session, "PS");
  EXPECT_EQ(status.second.size(), 20u);
  EXPECT_EQ(status.second.substr(0, 6), "PS 001");

  const auto list = Exchange(session, "R");
  EXPECT_EQ(list.first, 3);
  EXPECT_EQ(list.second.substr(0, 18), "W000Demo camera 1;");
  EXPECT_EQ(list.second.substr(list.second.size() - 4), std::string("\x00\x01\x02\x03", 4));

  // Pictures of the quad view until the scenes have moved (the printed time changes every second
  // even while the shapes rest): each decodes into four tiles.
  std::vector<test::PictureReader> pictures;
  auto reply = Exchange(session, "S 0 0 320 240 320 240 0");
  const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
  do {
    if (!pictures.empty()) reply = Exchange(session, "", 1);
    test::PictureReader reader;
    reader.Read(reply.second);
    while (reply.first == 1) {
      reply = Exchange(session, "");
      reader.Read(reply.second);
    }
    ASSERT_EQ(reply.first, 4);
    EXPECT_EQ(reader.faults, 0);
    ASSERT_EQ(reader.tiles.size(), 4u);
    pictures.push_back(reader);
  } while (pictures.front().tiles[0].rgb == pictures.back().tiles[0].rgb &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(pictures.front().tiles[0].rgb, pictures.back().tiles[0].rgb);
  Exchange(session, "E");

  Exchange(session, "PD03");
  const auto refusal = Exchange(session, "S 0 0 320 240 320 240 4");
  EXPECT_EQ(refusal.first, 8);
  EXPECT_EQ(Exchange(session, "", 200).second.size(), 8u);
  session.Disconnect();

  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  EXPECT_NE(log.find("Listening on 127.0.0.1:" + std::to_string(service_.port())),
            std::string::npos);
}

TEST_F(ServiceTest, BadInputDropsOnlyThatConnection) {
  ASSERT_TRUE(service_.listening());
  const std::string settingsBefore = SettingsFile();
  const uint16_t port = service_.port();

  using test::LoopbackSocket;
  // After each attack, made on a raw connection that is closed at its end, the service still
  // serves a new session.
  const auto stillServes = [&](const char* name) {
    ServiceSession session(port);
    ASSERT_TRUE(session.Open()) << "after " << name;
    EXPECT_EQ(Exchange(session, "PS").second.substr(0, 3), "PS ") << "after " << name;
  };

  const std::pair<const char*, std::function<void(LoopbackSocket&)>> handshakes[] = {
      {"garbage",
       [](LoopbackSocket& raw) {
         raw.SendAll(std::string(300, '\x5A'));
         EXPECT_TRUE(raw.Dropped());
       }},
      {"wrong token",
       [](LoopbackSocket& raw) {
         raw.SendAll(wire::kHello);
         raw.Read(wire::kChallengeLength);
         raw.SendAll(std::string(wire::kAnswerLength, '\x11'));
         EXPECT_TRUE(raw.Dropped());
       }},
      {"answer cut short",
       [](LoopbackSocket& raw) {
         raw.SendAll(wire::kHello);
         raw.Read(wire::kChallengeLength);
         raw.SendAll(std::string(20, '\x11'));
       }},
  };
  for (const auto& [name, attack] : handshakes) {
    {
      LoopbackSocket raw = LoopbackSocket::Connect(port);
      attack(raw);
    }
    stillServes(name);
  }

  // Attacks on a granted session, given its identifier and cipher.
  using SessionAttack = std::function<void(LoopbackSocket&, const test::SessionGrant&)>;
  const std::pair<const char*, SessionAttack> sessions[] = {
      {"huge payload announced",
       [](LoopbackSocket& raw, const test::SessionGrant& grant) {
         wire::FrameHeader header;
         header.sessionId = grant.id;
         header.length = 0x7FFFFFFF;
         raw.SendAll("\x02" + Seal(grant.cipher->Triple(), wire::EncodeHeader(header)));
         EXPECT_TRUE(raw.Dropped());
       }},
      {"frame cut short",
       [](LoopbackSocket& raw, const test::SessionGrant& grant) {
         const std::string frame = wire::BuildFrame(wire::kCommandMarker, grant.id, 0, "PD13",
                                                    *grant.cipher, wire::PayloadSealing::kTriple);
         raw.SendAll(frame.substr(0, frame.size() - 5));
       }},
      {"client vanishes mid-reply",
       [](LoopbackSocket& raw, const test::SessionGrant& grant) {
         const std::string frame =
             wire::BuildFrame(wire::kCommandMarker, grant.id, 0, "S 0 0 320 240 320 240 1",
                              *grant.cipher, wire::PayloadSealing::kTriple);
         raw.ResetOnClose();
         raw.SendAll(frame);
       }},
  };
  for (const auto& [name, attack] : sessions) {
    {
      LoopbackSocket raw = LoopbackSocket::Connect(port);
      const test::SessionGrant grant = test::ClientHandshake(raw);
      ASSERT_TRUE(grant.cipher) << name;
      attack(raw, grant);
    }
    stillServes(name);
  }
  EXPECT_EQ(SettingsFile(), settingsBefore);
}

// The recording notices (start or stop of the tray animation) a stand-in for the panel's main
// window has received.
std::vector<uint64_t> RecordingNotices(test::MessageInbox& inbox) {
  std::vector<uint64_t> notices;
  for (const WindowMessage& message : inbox.messages()) {
    if (message.code == WM_NULL) notices.push_back(message.wParam);
  }
  return notices;
}

TEST_F(ServiceTest, CloseRequestEndsTheServiceAndRecordingIsAnnounced) {
  ASSERT_TRUE(service_.listening());
  ASSERT_TRUE(test::WaitFor([] { return WindowExists(kServiceWindowClass); }));

  // A stand-in for the panel's main window receives the recording notices.
  test::MessageInbox inbox;
  WindowRegistration panel;
  ASSERT_TRUE(panel.Register(kMainWindowClass, "Orvane", inbox.handler()));
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  Exchange(session, "PV10");
  Exchange(session, "PV00");
  // The first is the state when the session opened: nothing recorded then.
  EXPECT_TRUE(test::WaitFor([&] {
    return RecordingNotices(inbox) ==
           std::vector<uint64_t>{kTrayAnimationStop, kTrayAnimationStart, kTrayAnimationStop};
  }));

  const auto window = FindWindow(kServiceWindowClass);
  ASSERT_TRUE(window.has_value());
  ASSERT_TRUE(PostWindowMessage(*window, WM_CLOSE, 0, 0));
  EXPECT_TRUE(service_.WaitExit(5s));
  EXPECT_EQ(service_.exitCode(), 0);
  EXPECT_FALSE(WindowExists(kServiceWindowClass));
}

// A panel that connects while the service records (started after the service, or again after a
// restart of its own) learns it when its session opens, not only at the next change.
TEST_F(ServiceTest, APanelThatConnectsWhileRecordingHearsOfIt) {
  ASSERT_TRUE(service_.listening());
  ServiceSession recorder(service_.port());
  ASSERT_TRUE(recorder.Open());
  Exchange(recorder, "PV10");
  ASSERT_EQ(Exchange(recorder, "PS").second[3 + kFlagManualRecording], '1');

  test::MessageInbox inbox;
  WindowRegistration panel;
  ASSERT_TRUE(panel.Register(kMainWindowClass, "Orvane", inbox.handler()));
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  Exchange(session, "PS");
  EXPECT_TRUE(test::WaitFor(
      [&] { return RecordingNotices(inbox) == std::vector<uint64_t>{kTrayAnimationStart}; }));
  Exchange(recorder, "PV00");
  EXPECT_TRUE(test::WaitFor([&] {
    return RecordingNotices(inbox) ==
           std::vector<uint64_t>{kTrayAnimationStart, kTrayAnimationStop};
  }));
}

TEST_F(ServiceTest, ViewerPasswordAndRegistrationAreKept) {
  ASSERT_TRUE(service_.listening());
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  EXPECT_EQ(Exchange(session, "PA 0;" + Base64Encode("0123456789abcdef") + ";default").second,
            "PA 1");
  EXPECT_FALSE(ReadSetting(cfg::kAcc1).empty());

  Exchange(session, "PR 0;ann@example.com;Ann");
  EXPECT_EQ(Exchange(session, "PS").second[3], '1') << "a message is pending";
  const std::string message = Exchange(session, "PP").second;
  EXPECT_EQ(message, "PP RG1" + ReadSetting(cfg::kGateId) + " registered");
  EXPECT_EQ(Exchange(session, "PS").second.substr(3, 5), "00101");
}

// The settings file holds secrets and the log private records: the service creates both, and the
// settings lock, readable by its own user only, and keeps the mode an administrator chose.
TEST_F(ServiceTest, FilesItCreatesArePrivate) {
  ASSERT_TRUE(service_.listening());
  const auto modeOf = [](const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const auto ini = env_.dataFolder() / "orvane_server.ini";
  std::filesystem::remove(ini);
  std::filesystem::remove(env_.dataFolder() / "orvane_server.ini.lock");
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  Exchange(session, "PD03");
  ASSERT_EQ(ReadSetting(svc::kSlots), "0,1,2,-1");
  EXPECT_EQ(modeOf(ini), 0600u);
  EXPECT_EQ(modeOf(env_.dataFolder() / "orvane_server.ini.lock"), 0600u);
  EXPECT_EQ(modeOf(env_.dataFolder() / "orvane_server.log"), 0600u);

  ASSERT_EQ(chmod(ini.c_str(), 0640), 0);
  Exchange(session, "PD13");
  ASSERT_EQ(ReadSetting(svc::kSlots), "0,1,2,3");
  EXPECT_EQ(modeOf(ini), 0640u);
}

// The session's account key is in every copy of the panel, so only the service's own user gets
// in: a client run as another user is dropped before the handshake, with a log line.
TEST_F(ServiceTest, ClientsOfOtherUsersAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
  ASSERT_TRUE(service_.listening());
  const auto other = test::RunOrvanectlOnAsNobody(service_.port(), {"status"});
  EXPECT_EQ(other.exitCode, 2) << other.out << other.err;
  EXPECT_EQ(other.out, "");
  EXPECT_TRUE(test::WaitFor([this] {
    return env_.appdata()
               .read("Orvane/Orvane/orvane_server.log")
               .find(" refused: it comes from user 65534, the service runs as user 0") !=
           std::string::npos;
  }));

  const auto own = test::RunOrvanectlOn(service_.port(), {"status"});
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_NE(own.out.find("online: on"), std::string::npos) << own.out;
}

// A simulated webcam that its settings call unplugged fails: the camera's failure, not the
// service's. One status carries the failure pop-up flag and a pop-up names the camera; plugged in
// again it recovers quietly, and unplugged again it is announced again.
TEST_F(ServiceTest, UnpluggedCameraInASlotIsAnnouncedOncePerFailure) {
  ASSERT_TRUE(service_.listening());
  ServiceSession session(service_.port());
  ASSERT_TRUE(session.Open());
  const auto failureFlags = [&] {
    const std::string status = Exchange(session, "PS").second;
    return status.size() > 3 + kFlagFailurePopup
               ? std::string{status[3 + kFlagFailure], status[3 + kFlagFailurePopup]}
               : std::string();
  };
  EXPECT_EQ(failureFlags(), "00");
  const std::string camera = cfg::CameraSection("Demo camera 2");
  const std::string popup =
      "PP POPUP: icoEDemo camera 2 stopped sending pictures. Its tile shows NO PICTURE until it "
      "sends again; the cause is in the service log (orvane_server.log).";
  const auto log = [this] { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); };

  for (int failure = 1; failure <= 2; ++failure) {
    SCOPED_TRACE(failure);
    ASSERT_EQ(WriteSetting(camera, svc::kUnplugged, true), "");
    EXPECT_TRUE(test::WaitFor([&] { return failureFlags() == "01"; }));
    EXPECT_EQ(failureFlags(), "00");
    EXPECT_EQ(Exchange(session, "PP").second, popup);

    ASSERT_EQ(WriteSetting(camera, svc::kUnplugged, false), "");
    // Cameras are looked at when the status is asked for.
    EXPECT_TRUE(test::WaitFor([&] {
      if (failureFlags() != "00") return false;
      const std::string text = log();
      size_t count = 0;
      for (size_t at = text.find("Demo camera 2 works again"); at != std::string::npos;
           at = text.find("Demo camera 2 works again", at + 1)) {
        ++count;
      }
      return count == static_cast<size_t>(failure);
    }));
    EXPECT_EQ(failureFlags(), "00");
    EXPECT_EQ(Exchange(session, "PP").second, "");
  }
  EXPECT_NE(log().find("Demo camera 2 has stopped working: the camera is unplugged"),
            std::string::npos);
}

// Two panels connected at once (the members of a system service) each get a failing camera's
// pop-up and failure pop-up flag, once; a panel that connects afterwards does not.
TEST_F(ServiceTest, EveryConnectedPanelGetsAFailedCamerasPopup) {
  ASSERT_TRUE(service_.listening());
  ServiceSession first(service_.port());
  ServiceSession second(service_.port());
  ASSERT_TRUE(first.Open() && second.Open());
  // Pending message and failure pop-up flags.
  const auto flags = [&](ServiceSession& session) {
    const std::string status = Exchange(session, "PS").second;
    return std::string{status[3 + kFlagMessagePending], status[3 + kFlagFailurePopup]};
  };
  EXPECT_EQ(flags(first), "00");
  EXPECT_EQ(flags(second), "00");

  ASSERT_EQ(WriteSetting(cfg::CameraSection("Demo camera 2"), svc::kUnplugged, true), "");
  ASSERT_TRUE(test::WaitFor([&] { return flags(first) == "11"; }));
  EXPECT_EQ(flags(second), "11");
  const std::string popup =
      "PP POPUP: icoEDemo camera 2 stopped sending pictures. Its tile shows NO PICTURE until it "
      "sends again; the cause is in the service log (orvane_server.log).";
  for (ServiceSession* session : {&second, &first}) {
    EXPECT_EQ(Exchange(*session, "PP").second, popup);
    EXPECT_EQ(Exchange(*session, "PP").second, "");
    EXPECT_EQ(flags(*session), "00");
  }

  ServiceSession later(service_.port());
  ASSERT_TRUE(later.Open());
  EXPECT_EQ(flags(later), "00");
  EXPECT_EQ(Exchange(later, "PP").second, "");
}

TEST_F(ServiceTest, CommandLineClientWorksAgainstIt) {
  ASSERT_TRUE(service_.listening());
  const auto status = test::RunOrvanectlOn(service_.port(), {"status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_NE(status.out.find("online: on"), std::string::npos) << status.out;

  const auto list = test::RunOrvanectlOn(service_.port(), {"send", "R"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("type 3"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("W003Demo camera 4"), std::string::npos) << list.out;

  const auto put = test::RunOrvanectlOn(service_.port(), {"send", "PD10"});
  EXPECT_EQ(put.exitCode, 0) << put.err;
  EXPECT_NE(put.out.find("PD \\x00\\x01\\x02\\x03"), std::string::npos) << put.out;
}

// Mean colour of one quadrant of a decoded 320 x 240 picture.
std::array<int, 3> QuadrantMean(const std::vector<uint8_t>& rgb, int quadrant) {
  std::array<long, 3> sum{};
  const int x0 = quadrant % 2 * 160, y0 = quadrant / 2 * 120;
  for (int y = y0 + 20; y < y0 + 100; ++y) {
    for (int x = x0; x < x0 + 160; ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += rgb[(static_cast<size_t>(y) * 320 + x) * 3 + c];
    }
  }
  return {static_cast<int>(sum[0] / (80 * 160)), static_cast<int>(sum[1] / (80 * 160)),
          static_cast<int>(sum[2] / (80 * 160))};
}

TEST_F(ServiceTest, CommandLineClientSavesTheFourMovingScenes) {
  ASSERT_TRUE(service_.listening());
  // Saves pictures until time has moved the scenes on, within a deadline.
  std::vector<std::vector<uint8_t>> pictures;
  const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
  do {
    const std::string path =
        (env_.appdata().path() / ("picture" + std::to_string(pictures.size()) + ".jpg")).string();
    const auto saved =
        test::RunOrvanectlOn(service_.port(), {"picture", "--slot", "0", "-o", path});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    auto picture = test::DecodeJpegFile(path);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 240);
    pictures.push_back(std::move(picture->rgb));
  } while ((pictures.size() < 2 || pictures.front() == pictures.back()) &&
           std::chrono::steady_clock::now() < deadline);
  // Four different scenes, one per quadrant, and time goes on between the two pictures.
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      EXPECT_NE(QuadrantMean(pictures.front(), a), QuadrantMean(pictures.front(), b))
          << a << " " << b;
    }
  }
  EXPECT_NE(pictures.front(), pictures.back());
}

}  // namespace
}  // namespace orvane
