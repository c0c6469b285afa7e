/*
 * Checks the MQTT helpers against tables of inputs: broker address parsing, topic validation,
 * client id cleaning, and the settings file round trip. Each case prints its input on failure, so
 * a broken row names itself. The file test runs in an isolated environment after InitFolders, so
 * reads and writes stay in a temporary data folder.
 */
#include "base/mqtt_settings.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// The valid rows show several rules: the scheme matches without case, and the port defaults to
// 1883 for mqtt and 8883 for mqtts. A trailing slash is allowed, and brackets are dropped from an
// IPv6 host. The refused rows cover another scheme, a missing scheme, a missing host, ports 0 and
// 70000, user info, a path, a query and a space.
TEST(MqttBrokerAddress, AcceptsBrokerAddressesOnly) {
  struct Case {
    const char* text;
    bool valid;
    bool tls;
    const char* host;
    int port;
  } cases[] = {{"mqtt://localhost", true, false, "localhost", 1883},
               {"MQTTS://broker.example:9000/", true, true, "broker.example", 9000},
               {"mqtts://10.0.0.2", true, true, "10.0.0.2", 8883},
               {"mqtt://[::1]:1884", true, false, "::1", 1884},
               {"http://localhost", false, false, "", 0},
               {"localhost:1883", false, false, "", 0},
               {"mqtt://", false, false, "", 0},
               {"mqtt://host:0", false, false, "", 0},
               {"mqtt://host:70000", false, false, "", 0},
               {"mqtt://user@host", false, false, "", 0},
               {"mqtt://host/topic", false, false, "", 0},
               {"mqtt://host?x=1", false, false, "", 0},
               {"mqtt://ho st", false, false, "", 0}};
  for (const Case& c : cases) {
    std::string error;
    const auto address = ParseMqttBrokerAddress(c.text, &error);
    // ASSERT rather than EXPECT, so that a wrong validity stops here before the optional is
    // dereferenced below; the error text shows why the address was judged as it was.
    ASSERT_EQ(address.has_value(), c.valid) << c.text << ": " << error;
    if (!address) {
      // Every refused address must come with a reason.
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(address->tls, c.tls) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(MqttTopics, ProblemsAndClientIds) {
  for (const char* good : {"orvane", "home/cameras", "homeassistant", "haus-ü"})
    EXPECT_EQ(MqttTopicProblem(good), "") << good;
  for (const char* bad : {"", "a/+/b", "a/#", "/a", "a/", "a//b", "a\nb"})
    EXPECT_NE(MqttTopicProblem(bad), "") << bad;
  // A 201-character topic is refused, so topics have a length limit of at most 200.
  EXPECT_NE(MqttTopicProblem(std::string(201, 'a')), "");

  // Space, slash, '#' and '+' each become '-', so "orvane-my host/1#+" turns into
  // "orvane-my-host-1--".
  EXPECT_EQ(MqttClientIdFrom("orvane-my host/1#+"), "orvane-my-host-1--");
  EXPECT_EQ(MqttClientIdFrom(""), "orvane");
  // A 40-character id is cut to 23 characters.
  EXPECT_EQ(MqttClientIdFrom(std::string(40, 'x')).size(), 23u);
  // rfind at position 0 works as a prefix test: the default id must start with "orvane-".
  EXPECT_EQ(DefaultMqttClientId().rfind("orvane-", 0), 0u);
}

TEST(MqttSettingsFile, RoundTripsWithThePasswordEncoded) {
  test::IsolatedEnvironment env;
  InitFolders();
  MqttSettings defaults = ReadMqttSettings();
  EXPECT_FALSE(defaults.enabled);
  EXPECT_EQ(defaults.url, "mqtt://localhost:1883");
  EXPECT_EQ(defaults.topic, "orvane");
  EXPECT_EQ(defaults.discovery, "homeassistant");

  MqttSettings s{true, "mqtts://hub:8883", "/etc/ca.pem", "cam", "pass word", "home/cams", "", ""};
  ASSERT_EQ(WriteMqttSettings(s), "");
  const MqttSettings back = ReadMqttSettings();
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.url, s.url);
  EXPECT_EQ(back.caFile, s.caFile);
  EXPECT_EQ(back.password, "pass word");
  // The raw stored password differs from the plain text, yet ReadMqttSettings hands it back
  // decoded.
  EXPECT_NE(ReadSetting(cfg::kMqttPassword), "pass word");
  EXPECT_EQ(back.topic, "home/cams");
  EXPECT_EQ(back.discovery, "");  // kept empty: discovery off
}

}  // namespace
}  // namespace orvane
