/*
 * Tests how camera names and commands map onto MQTT-style topics. TopicLevel escapes a name into
 * one topic level, CameraKey makes an identifier of lowercase letters, digits and underscores, and
 * HubTopics builds topics under a prefix. ParseHubCommand accepts only exact recording or
 * detection set commands, and CameraDiscovery with ServiceDiscovery produce JSON configuration
 * messages under a discovery prefix. StorageDaysLeft turns the last week's recording rate and the
 * free bytes into whole days.
 */
#include "hub/hub_topics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "hub/hub_bridge.h"

namespace orvane {
namespace {

TEST(HubTopics, CameraNamesBecomeOneLevelThatIsNeverAWildcard) {
  struct Case {
    const char* name;
    const char* level;
  } cases[] = {{"Demo camera 1", "Demo camera 1"},
               {"Garage/left", "Garage%2fleft"},
               {"a+b#c", "a%2bb%23c"},
               {"100%", "100%25"},
               {"$SYS", "%24SYS"},
               {"mid$dle", "mid$dle"},
               {"tab\there", "tab%09here"},
               {"Küche", "Küche"},
               {"", "%00"}};
  std::set<std::string> levels;
  for (const Case& c : cases) {
    EXPECT_EQ(TopicLevel(c.name), c.level) << c.name;
    levels.insert(TopicLevel(c.name));
  }
  // All nine inputs must give nine distinct levels.
  EXPECT_EQ(levels.size(), std::size(cases)) << "two names never share a level";
  // "a/b" and the name that spells its escape stay apart.
  EXPECT_NE(TopicLevel("a/b"), TopicLevel("a%2fb"));

  const HubTopics topics{"home/cams"};
  EXPECT_EQ(topics.Camera("Garage/left", "motion"), "home/cams/Garage%2fleft/motion");
  // Commands subscribes with "+" at the camera and entity levels, matching any camera's set topic
  // under the prefix.
  EXPECT_EQ(topics.Commands(), "home/cams/+/+/set");
}

TEST(HubTopics, CameraKeysAreStableAndDistinct) {
  EXPECT_EQ(CameraKey("Demo camera 1"), CameraKey("Demo camera 1"));
  // Keys differ for names that differ only in case or in a slash versus a space, so a key keeps
  // more than the lowercased letters.
  EXPECT_NE(CameraKey("Demo camera 1"), CameraKey("demo camera 1"));
  EXPECT_NE(CameraKey("Garage/left"), CameraKey("Garage left"));
  // The key starts with the name lowercased, with spaces dropped, followed by an underscore.
  EXPECT_EQ(CameraKey("Demo camera 1").rfind("democamera1_", 0), 0u);
  // Even non-ASCII, all-slash and empty names give keys made only of lowercase letters, digits and
  // underscores.
  for (const char* name : {"Küche/#1", "////", ""}) {
    const std::string key = CameraKey(name);
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
        << key;
  }
}

TEST(HubTopics, OnlyTheDocumentedCommandsAreTaken) {
  const HubTopics topics{"orvane"};
  struct Case {
    const char* topic;
    const char* payload;
    bool taken;
    HubCommandKind kind;
    bool on;
  } cases[] = {
      {"orvane/Demo camera 1/recording/set", "ON", true, HubCommandKind::kRecording, true},
      {"orvane/Garage%2fleft/detection/set", "OFF", true, HubCommandKind::kDetection, false},
      {"orvane/Demo camera 1/recording/set", "on", false, {}, false},
      {"orvane/Demo camera 1/recording/set", "", false, {}, false},
      {"orvane/Demo camera 1/recording/set", "ON ", false, {}, false},
      {"orvane/Demo camera 1/snapshot/set", "ON", false, {}, false},
      {"orvane/Demo camera 1/recording", "ON", false, {}, false},
      {"orvane//recording/set", "ON", false, {}, false},
      {"other/Demo camera 1/recording/set", "ON", false, {}, false},
      {"orvanex/Demo camera 1/recording/set", "ON", false, {}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto command = ParseHubCommand(topics, c.topic, c.payload, &why);
    ASSERT_EQ(command.has_value(), c.taken) << c.topic << " " << c.payload;
    if (!command) {
      // Every refusal fills in why.
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(command->kind, c.kind) << c.topic;
    EXPECT_EQ(command->on, c.on) << c.topic;
  }
  // The why argument may be left out, and cameraLevel keeps the level as escaped in the topic.
  EXPECT_EQ(ParseHubCommand(topics, "orvane/Garage%2fleft/detection/set", "ON")->cameraLevel,
            "Garage%2fleft");
}

TEST(HubTopics, DiscoveryDescribesEveryEntityOfTheDevice) {
  const HubTopics topics{"orvane"};
  const HubDevice device{"orvane-host", "Orvane orvane-host", "1.0.0.1"};
  auto messages = CameraDiscovery("homeassistant", topics, device, "Garage/left");
  const auto service = ServiceDiscovery("homeassistant", topics, device);
  messages.insert(messages.end(), service.begin(), service.end());
  // One camera and the service together give eight messages.
  ASSERT_EQ(messages.size(), 8u);
  std::set<std::string> ids;
  std::set<std::string> components;
  for (const HubMessage& m : messages) {
    const auto config = nlohmann::json::parse(m.payload);
    const std::string id = config.at("unique_id");
    ids.insert(id);
    // <prefix>/<component>/<node>/<object>/config, the object being the unique id.
    const std::string component = m.topic.substr(14, m.topic.find('/', 14) - 14);
    components.insert(component);
    EXPECT_EQ(m.topic, "homeassistant/" + component + "/orvane-host/" + id + "/config");
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-"), std::string::npos);
    EXPECT_EQ(config.at("availability_topic"), "orvane/availability");
    EXPECT_EQ(config.at("device").at("identifiers")[0], "orvane-host");
    EXPECT_FALSE(config.at("name").get<std::string>().empty());
    // Image entities publish on image_topic and the others on state_topic. Either way the topic
    // must lie under the prefix and hold no wildcard.
    const std::string state =
        config.contains("image_topic") ? config.at("image_topic") : config.at("state_topic");
    EXPECT_EQ(state.rfind("orvane/", 0), 0u) << id;
    EXPECT_EQ(state.find_first_of("+#"), std::string::npos) << state;
    if (component == "switch") {
      // A switch takes its commands at its state topic plus "/set", which the Commands
      // subscription matches.
      EXPECT_EQ(config.at("command_topic"), state + "/set");
    }
  }
  EXPECT_EQ(ids.size(), messages.size()) << "unique ids";
  // The eight messages use four kinds of component.
  EXPECT_EQ(components, (std::set<std::string>{"binary_sensor", "sensor", "switch", "image"}));
  // The same camera gets the same ids after a restart, whatever its slot.
  EXPECT_EQ(CameraDiscovery("homeassistant", topics, device, "Garage/left")[0].payload,
            messages[0].payload);
}

TEST(HubStorage, DaysLeftFollowTheRateOfTheLastWeek) {
  using namespace std::chrono;
  // The same moment as a time point and as seconds, because StoredRecording.modified holds
  // seconds.
  const auto now = system_clock::time_point(seconds(1'800'000'000));
  const long long nowSeconds = 1'800'000'000;
  const auto file = [&](long long ageSeconds, uintmax_t size) {
    StoredRecording r;
    r.size = size;
    r.modified = nowSeconds - ageSeconds;
    return r;
  };
  constexpr long long kDay = 86400;
  constexpr uintmax_t kGb = 1ull << 30;
  struct Case {
    std::vector<StoredRecording> files;
    uint64_t freeBytes;
    std::optional<long long> days;
  } cases[] = {
      {{}, 100 * kGb, std::nullopt},
      {{file(8 * kDay, kGb)}, 100 * kGb, std::nullopt},     // older than a week
      {{file(3600, kGb)}, 240 * kGb, 10},                   // 1 GB an hour
      {{file(60, kGb / 24)}, 10 * kGb, 10},                 // a minute counts as an hour
      {{file(2 * kDay, kGb), file(0, kGb)}, 10 * kGb, 10},  // 2 GB over 2 days
      {{file(kDay, 4 * kGb)}, kGb, 0},
  };
  // Only files modified within the last week count, and the span is at least an hour. 1 GB in an
  // hour with 240 GB free is 240 hours, or 10 days. 1/24 GB a minute ago counts as 1/24 GB an
  // hour, so 10 GB lasts 240 hours. 2 GB over two days with 10 GB free gives 10. 4 GB a day with 1
  // GB free gives a quarter day, reported as 0. No recent files gives no estimate.
  for (const Case& c : cases) EXPECT_EQ(StorageDaysLeft(c.files, c.freeBytes, now), c.days);
}

}  // namespace
}  // namespace orvane
