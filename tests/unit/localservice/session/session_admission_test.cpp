#include "session/session_admission.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "service_event_log.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Whoever runs the tests: the owner of the other end is looked up by a stand-in, so the refusals
// need no second user account and no root.
TEST(SessionAdmission, OnlyTheServicesOwnUserIsLetIn) {
  const uid_t self = geteuid();
  const uid_t other = self == 0 ? 65534 : 0;
  struct Case {
    const char* name;
    std::optional<uid_t> owner;
    bool admitted;
    std::string logged;  // the log line's text after its time stamp; empty: nothing logged
  };
  const Case cases[] = {
      {"the service's own user", self, true, ""},
      {"another user", other, false,
       "Session 7 refused: it comes from user " + std::to_string(other) +
           ", the service runs as user " + std::to_string(self)},
      {"a user that cannot be found", std::nullopt, false,
       "Session 7 refused: the user it comes from cannot be found"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ServiceEventLog log((dir / "orvane_server.log").string());
    int lookedUp = -1;
    SessionAdmission admission(log, [&](int socket) {
      lookedUp = socket;
      return c.owner;
    });
    EXPECT_EQ(admission.Admit(7, 42), c.admitted) << c.name;
    EXPECT_EQ(lookedUp, 42) << c.name << ": the owner of the connection's own socket";
    const std::string written = dir.read("orvane_server.log");
    if (c.logged.empty()) {
      EXPECT_EQ(written, "") << c.name;
    } else {
      EXPECT_NE(written.find(" " + c.logged + "\n"), std::string::npos)
          << c.name << ": " << written;
    }
  }
}

// A refused user knocking again and again gets one line a minute, which counts the rest; another
// user's refusal is logged at once.
TEST(SessionAdmission, RefusalsOfOneUserAreLoggedOnceAMinute) {
  const uid_t self = geteuid();
  const uid_t other = self == 0 ? 65534 : 0;
  test::TempDir dir;
  ServiceEventLog log((dir / "orvane_server.log").string());
  test::ManualClock clock;
  std::optional<uid_t> owner = other;
  SessionAdmission admission(
      log, [&](int) { return owner; }, clock);
  auto lines = [&] {
    const std::string written = dir.read("orvane_server.log");
    return static_cast<int>(std::count(written.begin(), written.end(), '\n'));
  };
  for (int i = 0; i < 500; ++i) {
    EXPECT_FALSE(admission.Admit(static_cast<uint64_t>(i), 3));
    clock.Advance(10ms);
  }
  EXPECT_EQ(lines(), 1);
  owner = std::nullopt;
  EXPECT_FALSE(admission.Admit(500, 3));
  EXPECT_EQ(lines(), 2);
  owner = other;
  clock.Advance(SessionAdmission::kLogPeriod);
  EXPECT_FALSE(admission.Admit(501, 3));
  EXPECT_EQ(lines(), 3);
  EXPECT_NE(dir.read("orvane_server.log")
                .find("Session 501 refused: it comes from user " + std::to_string(other) +
                      ", the service runs as user " + std::to_string(self) +
                      " (499 more refused since the last line)\n"),
            std::string::npos);
  owner = self;
  EXPECT_TRUE(admission.Admit(502, 3));
}

}  // namespace
}  // namespace orvane
