#include "session/session_admission.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "service_event_log.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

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
    const bool admitted = AdmitServiceUserOnly(7, 42, log, [&](int socket) {
      lookedUp = socket;
      return c.owner;
    });
    EXPECT_EQ(admitted, c.admitted) << c.name;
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

}  // namespace
}  // namespace orvane
