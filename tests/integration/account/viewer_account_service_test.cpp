// The registration and viewer-password commands the panel's pages build, through the real poller
// and status tracker against the real service.
#include <gtest/gtest.h>

#include "account/registration_data_checker.h"
#include "base/settings.h"
#include "servicelink/viewer_account.h"
#include "support/loopback_socket.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

class ViewerAccountServiceTest : public ::testing::Test {
 protected:
  ViewerAccountServiceTest() { InitFolders(); }
  ~ViewerAccountServiceTest() override {
    if (rig) rig->poller->Stop();
  }

  // Queues the command and waits for the n-th result message of the kind; its wParam.
  uintptr_t Result(const std::string& command, uint32_t code, size_t n) {
    rig->poller->Enqueue(command);
    EXPECT_TRUE(link.WaitFor(code, n)) << command;
    uintptr_t last = 99;
    for (const auto& m : link.Messages()) {
      if (m.code == code) last = m.wParam;
    }
    return last;
  }

  test::IsolatedEnvironment env;
  test::ServiceProcess service{test::FreePort()};
  test::SpyLink link;
  std::unique_ptr<test::ServiceLinkRig> rig;
};

TEST_F(ViewerAccountServiceTest, RegistersThenSetsAndChangesThePassword) {
  ASSERT_TRUE(service.listening());
  rig = std::make_unique<test::ServiceLinkRig>(link, service.port());
  ASSERT_TRUE(rig->poller->Start());
  ASSERT_TRUE(link.WaitFor(WM_GATE_STATE));
  EXPECT_FALSE(rig->status.GateShown());
  ASSERT_TRUE(test::WaitFor([&] { return rig->status.IsUsable(); }));

  EXPECT_EQ(Result(RegistrationCommand("ann@example.com", "Ann Lee"), WM_REGISTRATION_RESULT, 1),
            1u);
  EXPECT_FALSE(ReadSetting(cfg::kGateId).empty());
  EXPECT_EQ(rig->status.GateId(), ReadSetting(cfg::kGateId));
  EXPECT_EQ(ReadSetting(cfg::kName), "Ann Lee");
  EXPECT_TRUE(test::WaitFor([&] { return rig->status.GateShown(); }));

  ViewerAccount& account = rig->status.Viewer();
  EXPECT_FALSE(account.HasPassword());
  EXPECT_EQ(Result(account.SetPassword("\xC3\xA9t\xC3\xA9"), WM_ACCOUNT_RESULT, 1), 1u);
  account.CommitPassword();
  EXPECT_TRUE(account.HasPassword());
  EXPECT_TRUE(ViewerAccount().HasPassword());
  // The record every member of the group can open no longer holds the digest the panel sent.
  const std::string record = ReadSetting(cfg::kAcc1);
  EXPECT_NE(ViewerDigestFromRecord(record), ViewerPasswordDigest("\xC3\xA9t\xC3\xA9"));

  // Commands the service refuses leave the stored record as it was: a malformed one, and the
  // empty password however the panel came to send it.
  EXPECT_EQ(Result("PA 0;not-a-digest;default", WM_ACCOUNT_RESULT, 2), 0u);
  EXPECT_EQ(Result(account.SetPassword(""), WM_ACCOUNT_RESULT, 3), 0u);
  EXPECT_EQ(ReadSetting(cfg::kAcc1), record);

  EXPECT_EQ(Result(account.SetPassword("changed"), WM_ACCOUNT_RESULT, 4), 1u);
  EXPECT_NE(ReadSetting(cfg::kAcc1), record);
  EXPECT_NE(ViewerDigestFromRecord(ReadSetting(cfg::kAcc1)), ViewerPasswordDigest("changed"));
  EXPECT_TRUE(ViewerAccount().HasPassword());
}

}  // namespace
}  // namespace orvane
