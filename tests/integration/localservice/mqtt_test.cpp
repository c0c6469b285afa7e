// Events to a home-automation hub with the real service and a real Mosquitto broker: motion on and
// off with its snapshot, commands that record and switch detection, a broker that goes away and
// comes back, a wrong password, discovery, TLS.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/mqtt_settings.h"
#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/service_session.h"
#include "support/jpeg_decode.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_hub.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::MosquittoBroker;

constexpr int kHoldSeconds = 2;
const std::string kCamera1 = "orvane/Demo camera 1/";
const std::string kCamera2 = "orvane/Demo camera 2/";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class MqttServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = MosquittoBroker::skipReason(); !why.empty()) GTEST_SKIP() << why;
    InitFolders();
  }

  // The service's link to the broker, as the panel's MQTT page stores it.
  static void Configure(const MosquittoBroker& broker,
                        const std::string& password = MosquittoBroker::kServicePassword,
                        const std::string& caFile = {}) {
    MqttSettings s;
    s.enabled = true;
    s.url = broker.url();
    s.caFile = caFile;
    s.user = MosquittoBroker::kServiceUser;
    s.password = password;
    s.topic = "orvane";
    s.discovery = "homeassistant";
    s.clientId = "test-node";
    ASSERT_EQ(WriteMqttSettings(s), "");
    WriteSetting(cfg::kMotionIdleSeconds, kHoldSeconds);
  }
  // Camera 1 shows its second view, where a box moves along the band from 160 to 190, and
  // watches that band.
  static void DetectMotionOnCamera1() {
    const std::string section = cfg::MotionsSection("Demo camera 1");
    WriteSetting(section, cfg::kMotionIgnore, false);
    WriteSetting(section, cfg::kMotionLevel, 10);
    WriteSetting(section, cfg::kMotionArea, "1|1|1|0|150|320|200");
    WriteSetting(cfg::CrossbarSection("Demo camera 1"), cfg::kCrossbarInput, "1");
  }
  // The service linked to the broker, camera 1 moving in its watched band.
  void StartWithMotionOnCamera1(const MosquittoBroker& broker) {
    Configure(broker);
    DetectMotionOnCamera1();
    StartService();
  }
  void StartService() {
    service_ = std::make_unique<test::ServiceProcess>(port_);
    ASSERT_TRUE(service_->listening());
    session_ = std::make_unique<ServiceSession>(port_);
    ASSERT_TRUE(session_->Open());
  }
  std::string Exchange(const std::string& command, uint8_t type = 0) {
    std::string reply;
    EXPECT_TRUE(session_->Execute(command, reply, type)) << command;
    return reply;
  }
  // Whether the service's motion flags show motion on camera 1 now, as the panel asks.
  bool Camera1Moves() {
    const std::string motion = Exchange("", 200);
    return motion.size() == 8 && (motion[3] & 1);
  }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }
  std::unique_ptr<test::MqttHub> Hub(const MosquittoBroker& broker,
                                     const std::string& filter = "orvane/#",
                                     const std::string& caFile = {}) {
    return std::make_unique<test::MqttHub>(broker.port(), MosquittoBroker::kHubUser,
                                           MosquittoBroker::kHubPassword, filter, caFile);
  }

  test::IsolatedEnvironment env_;
  uint16_t port_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
  std::unique_ptr<ServiceSession> session_;
};

TEST_F(MqttServiceTest, MotionIsOnWithASnapshotAndOffTheHoldTimeAfterTheLastMotion) {
  MosquittoBroker broker;
  StartWithMotionOnCamera1(broker);
  const auto hub = Hub(broker);

  ASSERT_TRUE(hub->WaitForLast(kCamera1 + "motion", "ON")) << Log();
  EXPECT_TRUE(hub->WaitForLast(kCamera1 + "detection", "ON"));
  ASSERT_TRUE(test::WaitFor([&] { return !hub->Last(kCamera1 + "snapshot").empty(); }));
  const auto snapshot = test::DecodeJpeg(hub->Last(kCamera1 + "snapshot"));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->width, 320);
  EXPECT_EQ(snapshot->height, 240);
  // The level that comes with the motion follows its ON.
  EXPECT_TRUE(test::WaitFor([&] {
    const std::string level = hub->Last(kCamera1 + "motion_level");
    return !level.empty() && std::stoi(level) > 10;
  }));
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "motion", "OFF")) << "detection is off on camera 2";
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "failure", "ok"));

  // Detection switched off from the hub: the last motion is the last sign, and the hold time
  // passes before motion goes off.
  const auto sent = std::chrono::steady_clock::now();
  hub->Publish(kCamera1 + "detection/set", "OFF");
  ASSERT_TRUE(hub->WaitForLast(kCamera1 + "detection", "OFF"));
  ASSERT_TRUE(hub->WaitForLast(kCamera1 + "motion", "OFF"));
  EXPECT_TRUE(ReadSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionIgnore, false));
  const auto messages = hub->Messages();
  const auto off = std::find_if(messages.rbegin(), messages.rend(), [](const auto& m) {
    return m.topic == kCamera1 + "motion" && m.payload == "OFF";
  });
  EXPECT_GE(off->at - sent, std::chrono::seconds(kHoldSeconds) - 300ms);
  EXPECT_EQ(std::count_if(
                messages.begin(), messages.end(),
                [](const auto& m) { return m.topic == kCamera2 + "motion" && m.payload == "ON"; }),
            0);
}

TEST_F(MqttServiceTest, CommandsRecordACameraThatTheDayListShowsAndOthersAreIgnoredOnce) {
  MosquittoBroker broker;
  Configure(broker);
  {
    // A command a hub left retained at the broker is not taken when the service connects.
    const auto hub = Hub(broker);
    hub->Publish("orvane/Demo camera 3/detection/set", "ON", true);
  }
  StartService();
  const auto hub = Hub(broker);
  ASSERT_TRUE(hub->WaitForLast(kCamera2 + "recording", "OFF"));

  for (int i = 0; i < 2; ++i) hub->Publish(kCamera2 + "recording/set", "maybe");
  hub->Publish("orvane/No such camera/recording/set", "ON");
  hub->Publish(kCamera2 + "recording/set", "ON");
  ASSERT_TRUE(hub->WaitForLast(kCamera2 + "recording", "ON")) << Log();
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "recording_cause", "manual"));
  EXPECT_EQ(hub->Last("orvane/Demo camera 1/recording"), "OFF") << "only the camera asked for";
  EXPECT_EQ(Exchange("PS").substr(3 + 7, 1), "1") << "manual recording in the status";

  const fs::path folder = env_.dataFolder() / "Recordings";
  std::string file;
  ASSERT_TRUE(test::WaitFor([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".mkv") file = entry.path().filename().string();
    }
    return !file.empty();
  }));
  hub->Publish(kCamera2 + "recording/set", "OFF");
  ASSERT_TRUE(hub->WaitForLast(kCamera2 + "recording", "OFF"));
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "recording_cause", "none"));
  ASSERT_TRUE(test::WaitFor([&] { return Log().find("Recorded ") != std::string::npos; }));

  // The recording is in the day list as continuous minutes, as one the panel started.
  const std::string list = Exchange("L " + file.substr(0, 8) + ":0:0");
  ASSERT_EQ(list.size(), 389u);
  const int hour = std::stoi(file.substr(8, 2));
  const int minute = std::stoi(file.substr(10, 2));
  EXPECT_EQ((uint8_t(list[5 + 16 * hour + minute / 4]) >> (2 * (minute % 4))) & 3, 1);

  const std::string log = Log();
  EXPECT_EQ(Count(log, "ignored a message on " + kCamera2 +
                           "recording/set: the payload is "
                           "neither ON nor OFF"),
            1u)
      << log;
  EXPECT_EQ(Count(log, "ignored a message on orvane/No such camera/recording/set"), 1u) << log;
  EXPECT_EQ(Count(log,
                  "ignored a message on orvane/Demo camera 3/detection/set: a command the "
                  "broker kept"),
            1u)
      << log;
  EXPECT_TRUE(ReadSetting(cfg::MotionsSection("Demo camera 3"), cfg::kMotionIgnore, true));
}

TEST_F(MqttServiceTest, ABrokerThatComesBackGetsTheStateOfNowAndNothingWaitsMeanwhile) {
  MosquittoBroker broker;
  StartWithMotionOnCamera1(broker);
  {
    const auto hub = Hub(broker);
    ASSERT_TRUE(hub->WaitForLast(kCamera1 + "motion", "ON")) << Log();
    ASSERT_TRUE(hub->WaitForLast("orvane/availability", "online"));
  }
  broker.Stop();

  // Without the broker the service answers and detects as before; what changes meanwhile is
  // kept for the broker's return.
  EXPECT_TRUE(test::WaitFor([&] { return Camera1Moves(); }));
  Exchange(ManualRecording(true));
  EXPECT_EQ(Exchange("PS").substr(3 + 7, 1), "1");
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionIgnore, true);

  broker.Start();  // it forgot every retained message
  const auto hub = Hub(broker);
  EXPECT_TRUE(hub->WaitForLast("orvane/availability", "online")) << Log();
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "recording", "ON"));
  EXPECT_TRUE(hub->WaitForLast(kCamera2 + "recording_cause", "manual"));
  EXPECT_TRUE(hub->WaitForLast(kCamera1 + "detection", "OFF"));
  EXPECT_TRUE(hub->WaitForLast(kCamera1 + "motion", "OFF"));
  EXPECT_GE(Count(Log(), "MQTT: connected to"), 2u);
}

TEST_F(MqttServiceTest, AWrongPasswordIsLoggedOnceAndTriedAgainWhileDetectionGoesOn) {
  MosquittoBroker broker;
  const std::string password = "Wrong-Pa55word";
  Configure(broker, password);
  DetectMotionOnCamera1();
  StartService();

  // Refused, tried again after a second and after two more.
  ASSERT_TRUE(test::WaitFor([&] { return Count(broker.log(), "not authorised") >= 3; }))
      << broker.log();
  EXPECT_TRUE(test::WaitFor([&] { return Camera1Moves(); }));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "refused the connection"), 1u) << log;
  EXPECT_NE(log.find("not authorised"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos);
  EXPECT_EQ(Count(log, "MQTT: connected"), 0u);
}

TEST_F(MqttServiceTest, DiscoveryNamesEveryEntityAndKeepsItsIdsWhenCamerasMove) {
  MosquittoBroker broker;
  Configure(broker);
  // unique id -> where its state is
  const auto discovered = [&] {
    const auto hub = Hub(broker, "homeassistant/#");
    std::map<std::string, std::string> entities;
    EXPECT_TRUE(test::WaitFor([&] { return hub->Messages().size() >= 4 * 7 + 1; }));
    for (const auto& m : hub->Messages()) {
      const auto config = nlohmann::json::parse(m.payload, nullptr, false);
      EXPECT_FALSE(config.is_discarded()) << m.topic;
      if (config.is_discarded()) continue;
      for (const char* field : {"name", "unique_id", "availability_topic", "device"})
        EXPECT_TRUE(config.contains(field)) << m.topic << " " << field;
      EXPECT_TRUE(config.contains("state_topic") || config.contains("image_topic")) << m.topic;
      entities[config.value("unique_id", "")] =
          config.value("state_topic", config.value("image_topic", ""));
    }
    return entities;
  };
  StartService();
  const auto first = discovered();
  EXPECT_EQ(first.size(), 4u * 7 + 1);

  // The cameras change slots and the service restarts: the same camera, the same entity.
  service_.reset();
  WriteSetting("LocalService", "Slots", "3,2,1,0");
  StartService();
  EXPECT_EQ(discovered(), first);
}

TEST_F(MqttServiceTest, TlsTrustsOnlyTheAuthorityGiven) {
  MosquittoBroker broker(/*tls=*/true);
  Configure(broker, MosquittoBroker::kServicePassword, broker.caFile());
  StartService();
  const auto hub = Hub(broker, "orvane/#", broker.caFile());
  EXPECT_TRUE(hub->WaitForLast("orvane/availability", "online")) << Log();
  EXPECT_TRUE(hub->WaitForLast(kCamera1 + "motion", "OFF"));

  // Against the system's authorities the test's own broker is not trusted.
  service_.reset();
  Configure(broker);
  StartService();
  EXPECT_TRUE(test::WaitFor([&] { return Log().find("TLS") != std::string::npos; })) << Log();
}

}  // namespace
}  // namespace orvane
