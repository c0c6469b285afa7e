/*
 * Checks the viewer-access helpers. ViewerAddresses turns a listen address, a port and the
 * machine's addresses into https URLs. ViewerAccessState picks one state from three conditions.
 * ViewerAccessPage renders the HTML page from a ViewerAccess value, using the localised texts that
 * the fixture resets, so the tests can find those texts in its output.
 */
#include "updates/viewer_access.h"

#include <gtest/gtest.h>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(ViewerAccess, AddressesFollowTheListenAddress) {
  const MachineAddresses machine{{"192.168.1.20", "10.0.0.5"}, {"2001:db8::7"}};
  struct Case {
    const char* listen;
    int port;
    std::vector<std::string> expected;
  } cases[] = {
      {"0.0.0.0", 8554, {"https://192.168.1.20:8554/", "https://10.0.0.5:8554/"}},
      {"", 8554, {"https://192.168.1.20:8554/", "https://10.0.0.5:8554/"}},
      {"::",
       443,
       {"https://192.168.1.20:443/", "https://10.0.0.5:443/", "https://[2001:db8::7]:443/"}},
      {"10.0.0.5", 9000, {"https://10.0.0.5:9000/"}},
      {"2001:db8::7", 9000, {"https://[2001:db8::7]:9000/"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerAddresses(c.listen, c.port, machine), c.expected) << c.listen;
  }
  EXPECT_TRUE(ViewerAddresses("0.0.0.0", 8554, {}).empty()) << "a computer without a network";
}

// The switch is checked first, then the password and then the connection, so kOffline only appears
// when the other two are fine.
TEST(ViewerAccess, SwitchedOffWinsOverNoPasswordWhichWinsOverOffLine) {
  using State = ViewerAccess::State;
  struct Case {
    bool enabled, hasPassword, offline;
    State expected;
  } cases[] = {
      {true, true, false, State::kReady},        {false, true, false, State::kSwitchedOff},
      {false, false, true, State::kSwitchedOff}, {true, false, true, State::kNoPassword},
      {true, true, true, State::kOffline},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewerAccessState(c.enabled, c.hasPassword, c.offline), c.expected)
        << c.enabled << c.hasPassword << c.offline;
  }
}

class ViewerAccessPageTest : public ::testing::Test {
 protected:
  // Folders come from the isolated environment, and the localised texts are reset so that Text
  // returns the same strings the page uses.
  void SetUp() override {
    InitFolders();
    ResetL10n();
  }
  test::IsolatedEnvironment env_;
};

TEST_F(ViewerAccessPageTest, ShowsHowToGetInOrWhyNobodyCan) {
  ViewerAccess access;
  access.addresses = {"https://192.168.1.20:8554/", "https://[2001:db8::7]:8554/"};
  // Ninety-five characters, which the page must split after sixteen pairs of three characters: 48
  // on the first line and 47 on the second.
  access.fingerprint = std::string(31 * 3, 'A') + "BC";  // 32 pairs in the real one
  const std::string ready = ViewerAccessPage(access);
  // The second address has the anchor "address1", so the numbering starts at 0.
  EXPECT_NE(ready.find("<a href=\"#address1\"><b>https://[2001:db8::7]:8554/</b></a>"),
            std::string::npos)
      << ready;
  EXPECT_NE(ready.find(Text("downlClient_SignIn")), std::string::npos);
  // The fingerprint in two lines of sixteen pairs.
  EXPECT_NE(
      ready.find("<tt>" + std::string(16 * 3, 'A') + "<br>" + std::string(15 * 3, 'A') + "BC</tt>"),
      std::string::npos)
      << ready;
  EXPECT_EQ(ready.find(kPasswordLink), std::string::npos);

  // With no fingerprint and no addresses, the page explains each lack instead.
  access.fingerprint.clear();
  access.addresses.clear();
  const std::string bare = ViewerAccessPage(access);
  EXPECT_NE(bare.find(Text("downlClient_NoCertificate")), std::string::npos);
  EXPECT_NE(bare.find(Text("downlClient_NoAddress")), std::string::npos);

  struct Case {
    ViewerAccess::State state;
    const char* key;
    bool passwordLink;
  } cases[] = {
      {ViewerAccess::State::kSwitchedOff, "downlClient_Off", false},
      {ViewerAccess::State::kNoPassword, "downlClient_NoPassword", true},
      {ViewerAccess::State::kOffline, "downlClient_Offline", false},
  };
  access.addresses = {"https://192.168.1.20:8554/"};
  // In every state other than ready, the addresses are withheld, and only the missing-password
  // state links to kPasswordLink.
  for (const Case& c : cases) {
    ASSERT_FALSE(Text(c.key).empty()) << c.key;
    access.state = c.state;
    const std::string page = ViewerAccessPage(access);
    EXPECT_NE(page.find(Text(c.key)), std::string::npos) << c.key;
    EXPECT_EQ(page.find("192.168.1.20"), std::string::npos) << c.key << ": nobody can get in";
    EXPECT_EQ(page.find(kPasswordLink) != std::string::npos, c.passwordLink) << c.key;
  }
}

}  // namespace
}  // namespace orvane
