#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "base/codec.h"
#include "base/settings.h"
#include "service_settings.h"
#include "servicelink/viewer_account.h"
#include "support/endpoint_attacks.h"
#include "support/orvanectl_runner.h"
#include "support/process_memory.h"
#include "support/raw_tls_connection.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr const char* kPassword = "right";
// The attacker's address; the honest viewer asks from 127.0.0.1.
constexpr const char* kAttacker = "127.0.0.2";

// The real service with its viewer endpoint open on 127.0.0.1 and a free port, a viewer password
// set through the panel's command, attacked over raw TLS connections.
class ViewerAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    WriteSetting(svc::kViewerListen, "127.0.0.1");
    WriteSetting(svc::kViewerPort, static_cast<int>(viewerPort_));
    service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
    ASSERT_TRUE(service_->listening());
    const auto reply = test::RunOrvanectlOn(
        service_->port(),
        {"send", "PA 0;" + Base64Encode(ViewerPasswordDigest(kPassword)) + ";default"});
    ASSERT_EQ(reply.exitCode, 0) << reply.out << reply.err;
    ASSERT_TRUE(test::WaitFor([&] { return Picture().status == 200; }));
  }

  // A signed-in viewer's picture, asked on a connection of its own from 127.0.0.1.
  test::RawHttpAnswer Picture(std::chrono::milliseconds deadline = test::kDeadline) {
    return test::RawTlsConnection::Exchange(
        viewerPort_,
        "GET /slot/1.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
            Base64Encode(std::string("default:") + kPassword) + "\r\nConnection: close\r\n\r\n",
        "127.0.0.1", deadline);
  }

  test::IsolatedEnvironment env_;
  uint16_t viewerPort_ = test::FreePort();
  std::unique_ptr<test::ServiceProcess> service_;
};

TEST_F(ViewerAttackTest, RequestsBeyondTheLimitsAreCutBeforeTheyAreReadAndLeaveNoMemoryBehind) {
  // The first pictures of each worker allocate what later ones reuse.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Picture().status, 200);
  const long before = test::ResidentKiB(service_->pid());
  ASSERT_GT(before, 0);
  for (const test::RequestFlood& flood : test::LimitBreakingRequests("GET / HTTP/1.1")) {
    test::ExpectCutEarly(viewerPort_, flood, kAttacker);
  }
  EXPECT_EQ(Picture().status, 200);
  const long after = test::ResidentKiB(service_->pid());
  std::cout << "resident KiB before the attacks " << before << ", after " << after << "\n";
  EXPECT_LT(after - before, 10 * 1024);
}

TEST_F(ViewerAttackTest, SlowSendersAreCutWhileASignedInViewerIsServed) {
  test::ExpectServedDuringSlowSenders(
      viewerPort_, kAttacker, 64, [&](auto deadline) { return Picture(deadline); },
      std::chrono::seconds(30));
}

TEST_F(ViewerAttackTest, OneConnectionServesABoundedNumberOfRequests) {
  const int answered = test::AnswersOnOneConnection(
      viewerPort_, "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, 300, kAttacker);
  EXPECT_GT(answered, 1) << "keep-alive";
  EXPECT_LE(answered, 100);
}

}  // namespace
}  // namespace orvane
