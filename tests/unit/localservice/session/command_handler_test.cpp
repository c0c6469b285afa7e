#include "session/command_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>

#include "base/codec.h"
#include "base/des_cipher.h"
#include "base/sealed_form.h"
#include "base/settings.h"
#include "base/viewer_account_key.h"
#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "recordings.h"
#include "service_event_log.h"
#include "servicelink/live_tiles.h"
#include "support/manual_clock.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/tile_decoder.h"
#include "viewer/stored_viewer_digest.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;

class CommandHandlerTest : public ::testing::Test {
 protected:
  CommandHandlerTest() { InitFolders(); }

  CommandReply Send(const std::string& command, uint8_t type = kRequestCommand) {
    return handler_.Handle(1, command, type);
  }
  std::string SettingsFile() const {
    return env_.appdata().read("Orvane/Orvane/orvane_server.ini");
  }

  // Collects the parts of one picture, starting with the reply given.
  test::PictureReader Picture(CommandReply reply, int* parts = nullptr) {
    test::PictureReader reader;
    int count = 1;
    reader.Read(reply.payload);
    while (reply.type == kReplyPicturePart && count < 10) {
      reply = Send("");
      reader.Read(reply.payload);
      ++count;
    }
    EXPECT_EQ(reply.type, kReplyPictureLast);
    if (parts) *parts = count;
    return reader;
  }

  test::IsolatedEnvironment env_;
  ServiceEventLog log_{(env_.dataFolder() / "orvane_server.log").string()};
  LocalServiceState state_{CameraList::Build(4, {"Network camera #1"}), &log_};
  Recordings recordings_{state_, log_, test::RecordingsIn(env_.dataFolder() / "rec")};
  CommandHandler handler_{state_, log_, recordings_};
};

TEST_F(CommandHandlerTest, QuadViewComesInOnePartPerTileAndDecodes) {
  int parts = 0;
  test::PictureReader picture = Picture(Send("S 0 0 320 240 320 240 0"), &parts);
  EXPECT_EQ(parts, 4);
  EXPECT_EQ(picture.faults, 0);
  ASSERT_EQ(picture.tiles.size(), 4u);
  const int positions[4][2] = {{0, 0}, {160, 0}, {0, 120}, {160, 120}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(picture.tiles[i].decoded);
    EXPECT_EQ(picture.tiles[i].x, positions[i][0]);
    EXPECT_EQ(picture.tiles[i].y, positions[i][1]);
    EXPECT_EQ(picture.tiles[i].width, 160);
    EXPECT_EQ(picture.tiles[i].height, 120);
  }
  EXPECT_EQ(picture.motion.substr(0, 3), std::string("\x06\x00\xFF", 3));

  // The next request, visible or hidden, starts a new picture.
  EXPECT_EQ(Send("", kRequestPicture).type, kReplyPicturePart);
}

TEST_F(CommandHandlerTest, SingleSlotIsOneFullTile) {
  test::PictureReader picture = Picture(Send("S 0 0 320 240 320 240 3"));
  ASSERT_EQ(picture.tiles.size(), 1u);
  EXPECT_TRUE(picture.tiles[0].decoded);
  EXPECT_EQ(picture.tiles[0].width, 320);
  EXPECT_EQ(picture.tiles[0].height, 240);
  EXPECT_EQ(picture.motion.size(), 8u);

  // After the end of the preview a picture request completes at once with nothing in it.
  EXPECT_EQ(Send("E").type, kReplyText);
  const CommandReply after = Send("", kRequestPicture);
  EXPECT_EQ(after.type, kReplyPictureLast);
  EXPECT_TRUE(after.payload.empty());
}

TEST_F(CommandHandlerTest, PictureRequestOnANewConnectionResumesThePreview) {
  // Nothing started yet: the quad view.
  test::PictureReader quad;
  CommandReply reply = handler_.Handle(7, "", kRequestPicture);
  quad.Read(reply.payload);
  for (int i = 0; i < 8 && reply.type == kReplyPicturePart; ++i) {
    reply = handler_.Handle(7, "", kRequestCommand);
    quad.Read(reply.payload);
  }
  EXPECT_EQ(reply.type, kReplyPictureLast);
  EXPECT_EQ(quad.tiles.size(), 4u);

  // The slot last started elsewhere; a bare poll on a fresh connection gets no picture.
  Send("S 0 0 320 240 320 240 2");
  test::PictureReader single;
  single.Read(handler_.Handle(8, "", kRequestPicture).payload);
  ASSERT_EQ(single.tiles.size(), 1u);
  EXPECT_EQ(single.tiles[0].width, 320);
  EXPECT_TRUE(handler_.Handle(9, "", kRequestCommand).payload.empty());
}

TEST_F(CommandHandlerTest, EmptyOrUnknownSlotsAreRefused) {
  Send("PD03");  // slot 4 is empty now
  for (const char* command :
       {"S 0 0 320 240 320 240 4", "S 0 0 320 240 320 240 5", "S 0 0 320 240 320 240 x", "S "}) {
    const CommandReply reply = Send(command);
    EXPECT_EQ(reply.type, kReplyRefusal) << command;
    EXPECT_FALSE(reply.payload.empty()) << command;
    EXPECT_TRUE(Send("", kRequestPicture).payload.empty()) << "no preview runs after " << command;
  }
}

// Every camera's picture carries the same two strips, whatever shows between them: a simulated
// camera's scene, a network camera's own picture, the NO PICTURE of a failed camera. The name is
// on the top strip, and the date and time in digits (the same in every language) on the bottom one.
TEST_F(CommandHandlerTest, EveryKindOfCameraCarriesTheSameStrips) {
  // What the network camera sent: a flat colour.
  state_.SetNetworkPictures([](int, RgbFrame& frame) {
    FillRect(frame, 0, 0, frame.width, frame.height, Rgb{0, 90, 200});
    return true;
  });
  Send("PD03");
  Send("PD14");  // the network camera in slot 4
  const auto when = FromLocalStamp({2024, 12, 6, 9, 15, 7, 0});
  EXPECT_EQ(TileTimeText(when), "2024-12-06 09:15:07");
  const struct {
    const char* what;
    int slot;
    bool failed;
  } cases[] = {{"simulated", 1, false},
               {"network", 4, false},
               {"network, failed", 4, true},
               {"simulated, unplugged", 2, true}};
  for (const auto& c : cases) {
    const auto camera = state_.CameraInSlot(c.slot);
    ASSERT_TRUE(camera.has_value());
    state_.ReportCameraHealth(camera->first, !c.failed, "test");
    const auto entry = state_.CameraInSlot(c.slot)->second;
    for (const int width : {160, 320}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << width << " wide");
      const int height = width * 3 / 4;
      const int strip = TileStripHeight(width);
      RgbFrame shown, strips;
      shown.Resize(width, height);
      state_.RenderCamera(camera->first, entry, shown, when);
      strips.Resize(width, height);
      DrawTileStrips(strips, entry.name, when);
      const auto rows = [&](const RgbFrame& frame, int top, int count) {
        return std::vector<uint8_t>(frame.Row(top), frame.Row(top) + count * width * 3);
      };
      EXPECT_EQ(rows(shown, 0, strip), rows(strips, 0, strip));
      EXPECT_EQ(rows(shown, height - strip, strip), rows(strips, height - strip, strip));
      EXPECT_NE(rows(shown, strip, height - 2 * strip), rows(strips, strip, height - 2 * strip))
          << "the picture shows between the strips";
    }
  }
}

// A slot without a camera has no motion level: the service sends 255 there, in the motion reply
// and in the live picture's motion record, so the panel draws no mark on the empty tile. The tile
// itself comes black, so that nothing of an earlier picture stays there on the panel.
TEST_F(CommandHandlerTest, EmptySlotsHaveNoMotionLevelAndABlackTile) {
  Send("PD01");  // slot 2 is empty now
  const std::string reply = Send("", kRequestMotion).payload;
  int parts = 0;
  test::PictureReader live = Picture(Send("S 0 0 320 240 320 240 0"), &parts);
  EXPECT_EQ(parts, 3) << "the black tile goes with the last camera's";
  ASSERT_EQ(live.tiles.size(), 4u);
  EXPECT_EQ(live.faults, 0);
  const test::PictureReader::Tile& empty = live.tiles.back();
  EXPECT_EQ(empty.x, 160);
  EXPECT_EQ(empty.y, 0);
  EXPECT_LT(*std::max_element(empty.rgb.begin(), empty.rgb.end()), 16);
  for (const std::string& record : {reply, live.motion}) {
    ASSERT_EQ(record.size(), 8u);
    SCOPED_TRACE(testing::PrintToString(record));
    for (int slot = 1; slot <= 4; ++slot) {
      const int level = static_cast<uint8_t>(record[3 + slot]);
      if (slot == 2) {
        EXPECT_EQ(level, kEmptySlotMotionLevel);
      } else {
        EXPECT_LE(level, 100) << "slot " << slot;
      }
    }
    EXPECT_EQ(static_cast<uint8_t>(record[3]) & 0b0010, 0) << "no motion flag on the empty slot";
  }
  Send("PD11");
  EXPECT_LE(static_cast<uint8_t>(Send("", kRequestMotion).payload[5]), 100) << "filled again";
}

TEST_F(CommandHandlerTest, SlotMapFollowsPutInAndTakeOut) {
  EXPECT_EQ(Send("R").payload,
            "W000Demo camera 1;W001Demo camera 2;W002Demo camera 3;W003Demo camera 4;"
            "N004Network camera #1" +
                std::string("\x00\x01\x02\x03", 4));
  EXPECT_EQ(Send("PD01").payload, std::string("PD \x00\xFF\x02\x03", 7));
  EXPECT_EQ(Send("PD14").payload, std::string("PD \x00\x04\x02\x03", 7));
  EXPECT_EQ(ReadSetting(svc::kSlots), "0,4,2,3");
  ASSERT_EQ(Send("PP").payload, "PP POPUP: icoINetwork camera #1 is shown in slot 2.");
  EXPECT_EQ(Send("PP").payload, "");

  // Bad indices and a fifth camera change nothing, not even the settings file.
  const std::string before = SettingsFile();
  for (const char* command : {"PD11", "PD15", "PD1999", "PD1", "PD1x", "PD0-1", "PD0 1", "PD09"}) {
    EXPECT_EQ(Send(command).payload, std::string("PD \x00\x04\x02\x03", 7)) << command;
  }
  EXPECT_EQ(SettingsFile(), before);
  EXPECT_FALSE(Send("PP").payload.size());
}

TEST_F(CommandHandlerTest, StatusFlagsFollowTheState) {
  EXPECT_EQ(Send("PS").payload, std::string("PS 0010000000000\0\0\0\0", 20));
  Send("PD00");
  Send("PD10");  // the list changed and a pop-up waits
  Send("PV10");
  EXPECT_EQ(Send("PS").payload, std::string("PS 1010001100000\0\0\0\0", 20));
  EXPECT_EQ(Send("PS").payload.substr(0, 16), "PS 1010000100000") << "list change reported once";
  ASSERT_TRUE(WriteSetting(cfg::kGateId, "123456").empty());
  EXPECT_EQ(Send("PO1").type, kReplyText);
  EXPECT_EQ(Send("PS").payload, "PS 1100100100000") << "off line: no viewer count";
  EXPECT_EQ(Send("PV00").payload, "PV");
  EXPECT_EQ(Send("PO0").type, kReplyText);
  EXPECT_EQ(Send("PS").payload.substr(0, 16), "PS 1010100000000");
}

// Any camera source reports through the state. A camera that fails is the camera's failure, not
// the service's: the service failure flag (3) stays clear, and a failed camera in a slot raises
// the failure pop-up flag (12) in one status only, with a pop-up naming it when it fails or is put
// into a slot failed. The cause goes to the log. Recovery is quiet, and the next failure is
// announced again. A failed camera shows no picture.
TEST_F(CommandHandlerTest, FailedCameraInASlotIsAnnouncedOncePerFailure) {
  const auto failureFlags = [this] {
    const std::string status = Send("PS").payload;
    return std::string{status[3 + kFlagFailure], status[3 + kFlagFailurePopup]};
  };
  const std::string failed =
      "PP POPUP: icoENetwork camera #1 stopped sending pictures. Its tile shows NO PICTURE until "
      "it "
      "sends again; the cause is in the service log (orvane_server.log).";
  const int network = 4;  // not in a slot
  state_.ReportCameraHealth(network, false, "it does not answer");
  EXPECT_EQ(failureFlags(), "00");
  EXPECT_EQ(Send("PP").payload, "");

  Send("PD00");
  Send("PD14");
  EXPECT_EQ(failureFlags(), "01");
  EXPECT_EQ(failureFlags(), "00") << "flagged in one status only";
  EXPECT_EQ(Send("PP").payload, "PP POPUP: icoINetwork camera #1 is shown in slot 1.");
  EXPECT_EQ(Send("PP").payload, failed);
  state_.ReportCameraHealth(network, false, "still no answer");
  EXPECT_EQ(Send("PP").payload, "") << "only changes are announced";
  EXPECT_EQ(failureFlags(), "00");

  state_.ReportCameraHealth(network, true);
  EXPECT_EQ(failureFlags(), "00");
  EXPECT_EQ(Send("PP").payload, "");
  state_.ReportCameraHealth(network, false, "Transferred a partial file");
  EXPECT_EQ(failureFlags(), "01") << "a new failure after the recovery";
  EXPECT_EQ(Send("PP").payload, failed);

  EXPECT_FALSE(state_.CameraInSlot(2)->second.style.noPicture);
  state_.ReportCameraHealth(1, false, "unplugged");
  EXPECT_TRUE(state_.CameraInSlot(2)->second.style.noPicture);
  const std::string log = env_.appdata().read("Orvane/Orvane/orvane_server.log");
  for (const char* line : {"Network camera #1 has stopped working: it does not answer\n",
                           "Network camera #1 works again\n",
                           "Network camera #1 has stopped working: Transferred a partial file\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Several panels may be connected at once (the members of a system service): each session gets
// every pop-up and the one-shot status flags once, whoever asks first. A session that opens beside
// others gets nothing old; what came while none was open waits for the next one. The answer to a
// registration goes to the session that asked.
TEST_F(CommandHandlerTest, EachSessionGetsEveryMessageOnce) {
  const auto ask = [this](uint64_t session, const std::string& command) {
    return handler_.Handle(session, command, kRequestCommand).payload;
  };
  // Pending message, list changed and failure pop-up flags of one session's status.
  const auto flags = [&](uint64_t session) {
    const std::string status = ask(session, "PS");
    return std::string{status[3 + kFlagMessagePending], status[3 + kFlagRefreshView],
                       status[3 + kFlagFailurePopup]};
  };
  const auto messages = [&](uint64_t session) {
    std::vector<std::string> taken;
    for (std::string m = ask(session, "PP"); !m.empty(); m = ask(session, "PP")) taken.push_back(m);
    return taken;
  };
  const std::string failed =
      "PP POPUP: icoENetwork camera #1 stopped sending pictures. Its tile shows NO PICTURE until "
      "it sends again; the cause is in the service log (orvane_server.log).";

  state_.ReportCameraHealth(4, false, "before any panel");  // in no slot: not announced
  ask(1, "PD00");
  ask(1, "PD14");  // into the free slot, failed, while only session 1 is open
  ask(2, "PS");
  EXPECT_EQ(flags(2), "000") << "opened beside session 1: nothing old";
  EXPECT_EQ(flags(1), "111");
  EXPECT_EQ(messages(1).size(), 2u) << "the slot pop-up and the failure";

  ask(2, "PD04");
  ask(2, "PD14");
  for (const uint64_t session : {2, 1}) {
    SCOPED_TRACE(session);
    EXPECT_EQ(flags(session), "111");
    EXPECT_EQ(flags(session), "100") << "flagged in one status only";
    const std::vector<std::string> got = messages(session);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("PP POPUP: icoINetwork camera #1 is shown in slot", 0), 0u) << got[0];
    EXPECT_EQ(got[1], failed);
    EXPECT_EQ(flags(session), "000");
  }

  ask(2, "PR 0;not-an-address;Ann");
  EXPECT_EQ(messages(1), std::vector<std::string>{});
  ASSERT_EQ(messages(2).size(), 1u);

  // Both gone: a message waits for the next session, which alone gets it.
  handler_.Closed(1);
  handler_.Closed(2);
  state_.ReportCameraHealth(4, true);
  state_.ReportCameraHealth(4, false, "with nobody connected");
  EXPECT_EQ(flags(3), "101");
  EXPECT_EQ(messages(3), std::vector<std::string>{failed});
  EXPECT_EQ(flags(4), "000");
}

// The panel hears of recording when it starts or stops, and when a session opens: a panel that
// connects while the service records learns it then.
TEST_F(CommandHandlerTest, RecordingIsAnnouncedOnChangeAndToEachNewSession) {
  std::vector<bool> notices;
  state_.SetRecordingNotifier([&notices](bool on) { notices.push_back(on); });
  for (const char* command : {"PV10", "PV10", "PV00", "PV00", "PV1", "PV11"}) {
    Send(command);
  }
  EXPECT_EQ(notices, (std::vector<bool>{false, true, false})) << "the session's opening first";
  Send("PV10");
  handler_.Handle(2, "PS", kRequestCommand);
  handler_.Handle(2, "PS", kRequestCommand);
  EXPECT_EQ(notices, (std::vector<bool>{false, true, false, true, true}))
      << "the second session hears that recording runs, once";
  Send("PV00");
  handler_.Closed(2);
  handler_.Handle(3, "", kRequestMotion);
  EXPECT_EQ(notices, (std::vector<bool>{false, true, false, true, true, false, false}));
  notices.clear();
  EXPECT_FALSE(state_.Recording().Any());

  // Each cause has its status flag; the panel hears only of the first start and the last stop.
  RecordingEngine& engine = recordings_.engine();
  engine.Start(RecordingCause::kMotion, 0b0010);
  EXPECT_EQ(Send("PS").payload.substr(3 + 7, 5), "00010");
  engine.Start(RecordingCause::kScheduled, 0b0001);
  Send("PV10");
  EXPECT_EQ(Send("PS").payload.substr(3 + 7, 5), "10011");
  engine.Stop(RecordingCause::kMotion, RecordingEngine::kAllSlots);
  Send("PV00");
  EXPECT_EQ(Send("PS").payload.substr(3 + 7, 5), "00001");
  engine.Stop(RecordingCause::kScheduled, 0b0001);
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
}

TEST_F(CommandHandlerTest, ListAndPlaybackCommandsReachTheRecordings) {
  const auto start = FromLocalStamp({2024, 5, 6, 9, 15, 0, 0});
  Send("PV10");
  for (int i = 0; i < 10; ++i) recordings_.Tick(start + i * test::kFramePeriod);
  Send("PV00");
  recordings_.Tick(start + std::chrono::seconds(2));

  const CommandReply list = Send("L 20240506:0:0");
  EXPECT_EQ(list.type, kReplyRecordings);
  ASSERT_EQ(list.payload.size(), 389u);
  EXPECT_EQ(static_cast<uint8_t>(list.payload[5 + 16 * 9 + 3]), 0x40) << "09:15, kind 1";
  for (const char* bad : {"L 20240532:0:0", "L x", "L "}) {
    const CommandReply reply = Send(bad);
    EXPECT_EQ(reply.type, kReplyRecordings) << bad;
    EXPECT_TRUE(reply.payload.empty()) << bad;
  }

  EXPECT_EQ(Send("V 0 0 320 240 320 240 1 202405060915").type, kReplyPlayback);
  EXPECT_EQ(Picture(Send("")).frameIndex, 0);
  EXPECT_EQ(Picture(Send("V 0 0 320 240 320 240 3")).frameIndex, 3);
  EXPECT_EQ(Picture(Send("V 7")).frameIndex, 7);
  EXPECT_EQ(Picture(Send("V 99999999999999999999999")).frameIndex, 9);
  test::PictureReader camera = Picture(Send("X 2"));
  EXPECT_EQ(camera.frameIndex, 9);
  EXPECT_EQ(camera.tiles.size(), 1u);
  for (const char* bad : {"V 0 0 320 240 320 240 x", "V -3", "V 1 2", "V ", "X 7", "X -1"}) {
    EXPECT_EQ(Send(bad).type, kReplyRefusal) << bad;
  }
  EXPECT_EQ(Send("V 0 0 320 240 320 240 1 202405060916").type, kReplyRefusal);
  EXPECT_EQ(Send("V 2").type, kReplyRefusal) << "the refused start closed the recording";

  // A live view ends the playback, and a playback the live view.
  Send("V 0 0 320 240 320 240 1 202405060915");
  test::PictureReader live = Picture(Send("S 0 0 320 240 320 240 1"));
  EXPECT_EQ(live.frameIndex, -1);
  EXPECT_EQ(live.motion.size(), 8u);
  EXPECT_EQ(Send("V 2").type, kReplyRefusal);
  Send("V 0 0 320 240 320 240 1 202405060915");
  EXPECT_EQ(Picture(Send("", kRequestPicture)).frameIndex, 0);
  Send("E");
  EXPECT_TRUE(Send("", kRequestPicture).payload.empty());
}

TEST_F(CommandHandlerTest, ViewerPasswordIsStoredSealedAsAHashOfTheDigest) {
  const std::string digest = "0123456789abcdef";
  EXPECT_EQ(Send("PA 0;" + Base64Encode(digest) + ";default").payload, "PA 1");
  const std::string stored = ReadSetting(cfg::kAcc1);
  const auto plain = Unseal(DesCipher(kViewerAccountKey), Base64Decode(stored));
  ASSERT_TRUE(plain.has_value());
  EXPECT_GT(plain->size(), kViewerAccountMinSize);
  const std::string hash = ReadSetting(kViewerPasswordHash);
  EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
  EXPECT_EQ(plain->substr(kViewerAccountDigestOffset, kViewerAccountDigestSize),
            ViewerPasswordMarker(hash));
  EXPECT_NE(plain->substr(kViewerAccountDigestOffset, kViewerAccountDigestSize), digest);
  EXPECT_EQ(plain->substr(kViewerAccountNameOffset), "default");

  const std::string before = SettingsFile();
  const std::string good = Base64Encode(digest);
  for (const std::string& argument :
       {std::string(""), "0;" + good, "2;" + good + ";default", "0;" + good + ";",
        "0;" + Base64Encode("short") + ";default", "0;" + good.substr(0, 23) + "!;default",
        "0;" + good + ";de fault", "0;" + good + ";default;more",
        // the digest of the empty password
        std::string("0;1B2M2Y8AsgTpgAmY7PhCfg==;default"),
        std::string("1;1B2M2Y8AsgTpgAmY7PhCfg==;default")}) {
    EXPECT_EQ(Send("PA " + argument).payload, "PA 0") << argument;
  }
  EXPECT_EQ(SettingsFile(), before);
}

TEST_F(CommandHandlerTest, RegistrationStoresGateIdAndReportsIt) {
  const std::string before = SettingsFile();
  for (const char* command :
       {"PR 0;not-an-address;Ann", "PR 0;ann@example.com;", "PR 1;ann@example.com;Ann",
        "PR 0;ann@example.com;A;nn", "PR 0;ann@example.com;<Ann>"}) {
    EXPECT_EQ(Send(command).payload, "") << command;
    const std::string message = Send("PP").payload;
    EXPECT_EQ(message.rfind("PP POPUP: RG0icoW", 0), 0u) << message;
  }
  EXPECT_EQ(SettingsFile(), before);

  Send("PR 0;ann@example.com;Ann Smith");
  const std::string gateId = ReadSetting(cfg::kGateId);
  EXPECT_EQ(gateId.size(), 9u);
  EXPECT_EQ(ReadSetting(cfg::kName), "Ann Smith");
  EXPECT_EQ(Send("PS").payload.substr(3, 5), "10101");
  EXPECT_EQ(Send("PP").payload, "PP RG1" + gateId + " registered");
}

TEST_F(CommandHandlerTest, MotionHonoursIgnoreAndThreshold) {
  // A moment in the moving phase of camera 1 (slot 1), whose cycle has no offset.
  const long long cycleStart = 1'700'000'016'000LL / kSceneCycleMs * kSceneCycleMs;
  const std::chrono::system_clock::time_point moving{milliseconds(cycleStart + 1000)};
  struct Case {
    const char* ignore;  // nullptr: key absent
    const char* threshold;
    bool flagged;
  };
  const Case cases[] = {{nullptr, nullptr, false},
                        {"0", nullptr, true},
                        {"0", "100", false},
                        {"0", "250", true},  // out of range reads as 20
                        {"1", "0", false}};
  for (const Case& c : cases) {
    EraseSection(cfg::MotionsSection("Demo camera 1"));
    if (c.ignore) WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionIgnore, c.ignore);
    if (c.threshold) {
      WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionLevel, c.threshold);
    }
    test::ManualClock clock;
    LocalServiceState state(CameraList::Build(4, {}), nullptr, clock);
    state.Motion(moving);
    // Measurements are spaced by at least the motion interval.
    clock.Advance(LocalServiceState::kMotionInterval);
    const MotionRecord record = state.Motion(moving + milliseconds(400));
    EXPECT_GT(record.levels[0], 20) << (c.ignore ? c.ignore : "-");
    EXPECT_EQ((record.flags & 1) != 0, c.flagged)
        << (c.ignore ? c.ignore : "-") << " " << (c.threshold ? c.threshold : "-");
    EXPECT_EQ(record.flags & 0x0E, 0);
  }
}

TEST_F(CommandHandlerTest, DetailedLogTimesEachLivePictureUntilTheLevelIsBackToNormal) {
  const auto monotonic = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  log_.SetDetail(ServiceEventLog::kDetailed);
  const double before = monotonic();
  Picture(Send("S 0 0 320 240 320 240 0"));
  Picture(Send("", kRequestPicture));
  const double after = monotonic();
  Send("PL0");
  Picture(Send("", kRequestPicture));

  std::ifstream in(log_.path(), std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  const std::regex line(
      "Session 1 picture (\\d+) rendered at ([0-9.]+) s of the monotonic clock: slot 0, 4 tiles, "
      "(\\d+) bytes, render ([0-9.]+) ms, encode ([0-9.]+) ms\n");
  std::vector<int> numbers;
  for (auto m = std::sregex_iterator(log.begin(), log.end(), line); m != std::sregex_iterator();
       ++m) {
    numbers.push_back(std::stoi((*m)[1]));
    EXPECT_GE(std::stod((*m)[2]), before - 1e-6);
    EXPECT_LE(std::stod((*m)[2]), after + 1e-6);
    EXPECT_GT(std::stoi((*m)[3]), 1000);
    EXPECT_GT(std::stod((*m)[4]) + std::stod((*m)[5]), 0.0);
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2})) << log;
  EXPECT_NE(log.find("Log level back to normal"), std::string::npos);
}

TEST_F(CommandHandlerTest, EveryOtherCommandGetsAWellFormedReply) {
  struct Case {
    std::string command;
    uint8_t type;
  };
  const Case cases[] = {{"V 0 0 320 240 320 240 1 20240101", kReplyRefusal},
                        {"L 20240101:0:0", kReplyRecordings},
                        {"PNl0", kReplyText},
                        {"PW update check done", kReplyText},
                        {"PL0", kReplyText},
                        {"XYZ", kReplyText},
                        {std::string("\x00\xFF\x02", 3), kReplyText},
                        {std::string(5000, 'P'), kReplyText}};
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.command).type, c.type) << c.command.substr(0, 20);
  }
  EXPECT_EQ(Send("", kRequestMotion).payload.size(), 8u);
  EXPECT_EQ(Send("PS", kRequestMotion).type, kReplyText) << "a command with a picture type";
  EXPECT_EQ(Send("").payload, "") << "a bare poll without a preview";
}

TEST_F(CommandHandlerTest, MutatedCommandsAlwaysGetOneWellFormedReply) {
  // Valid commands with a byte changed, cut short or lengthened, under every request type.
  const std::string seeds[] = {"PS",
                               "PP",
                               "L 20240506:0:0",
                               "V 0 0 320 240 320 240 1 202405061430",
                               "V 12",
                               "X 2",
                               "PY stop=0",
                               "PY camera=0|codecFCC=0|filename=/nowhere/x.avi|records=2024050614",
                               "R",
                               "PD13",
                               "PV10",
                               "PO1",
                               "S 0 0 320 240 320 240 0",
                               "E",
                               "PA 0;MDEyMzQ1Njc4OWFiY2RlZg==;default",
                               "PR 0;a@b.cd;Ann"};
  const uint8_t types[] = {kRequestCommand, kRequestPicture, kRequestMotion, 0x90};
  const uint8_t replyTypes[] = {kReplyText,        kReplyPicturePart, kReplyCameraList,
                                kReplyPictureLast, kReplyRefusal,     kReplyMotion,
                                kReplyPlayback,    kReplyRecordings};
  std::mt19937 random(20261212);
  for (int round = 0; round < 3000; ++round) {
    std::string command = seeds[random() % std::size(seeds)];
    switch (random() % 3) {
      case 0:
        command[random() % command.size()] = static_cast<char>(random());
        break;
      case 1:
        command.resize(random() % command.size());
        break;
      default:
        command.push_back(static_cast<char>(random()));
    }
    const CommandReply reply = handler_.Handle(1 + random() % 3, command, types[random() % 4]);
    EXPECT_NE(std::find(std::begin(replyTypes), std::end(replyTypes), reply.type),
              std::end(replyTypes))
        << command;
  }
  Send("PO0");
  while (!Send("PP").payload.empty()) {
  }
  EXPECT_EQ(Send("PS").payload.substr(0, 6), "PS 001");
  EXPECT_EQ(Send("R").type, kReplyCameraList);
}

}  // namespace
}  // namespace orvane
