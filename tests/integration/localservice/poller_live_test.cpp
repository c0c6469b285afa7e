// The real service driven by the panel's poller and preview composer, as the panel drives it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/process_control.h"
#include "base/settings.h"
#include "platform/window_registry.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/jpeg_decode.h"
#include "support/service_process.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Seconds of live view; ORVANE_LIVE_TEST_SECONDS shortens or lengthens the run.
int LiveSeconds() {
  const char* value = std::getenv("ORVANE_LIVE_TEST_SECONDS");
  const int seconds = value ? std::atoi(value) : 60;
  return seconds > 0 ? seconds : 60;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The panel's side: status tracker, composer and poller on a recording main window. Every tile is
// decoded inside the synchronous tile message, as the main window does.
class PanelSide {
 public:
  explicit PanelSide(uint16_t port)
      : status_(
            link_, gate_, [] { return WindowExists(kServiceWindowClass); }, ""),
        composer_(
            link_, [this](const std::string& command) { poller_->Enqueue(command); },
            [this](std::string_view record) { status_.SetMotionRecord(record); }),
        poller_(std::make_unique<ServicePoller>(status_, &composer_, port)) {
    link_.SetHandler([this](const test::SpyLink::Message& m) -> intptr_t {
      if (m.code == WM_PICTURE_TILE) {
        (test::DecodeJpegOfSize(composer_.PendingTile(), 160, 120) ? goodTiles_ : badTiles_)++;
      }
      return 0;
    });
  }
  ~PanelSide() { poller_->Stop(); }

  bool Start() { return poller_->Start(); }
  void StartLive(int slot) { composer_.StartLive(slot); }
  size_t Pictures() const { return link_.Count(WM_PICTURE_DONE); }
  int goodTiles() const { return goodTiles_; }
  int badTiles() const { return badTiles_; }
  const StatusTracker& status() const { return status_; }

 private:
  test::SpyLink link_;
  InterfaceGate gate_;
  StatusTracker status_;
  PreviewComposer composer_;
  std::unique_ptr<ServicePoller> poller_;
  std::atomic<int> goodTiles_{0};
  std::atomic<int> badTiles_{0};
};

class PollerLiveTest : public ::testing::Test {
 protected:
  PollerLiveTest() { InitFolders(); }
  std::string Log() const { return env_.appdata().read("Orvane/Orvane/orvane_server.log"); }

  test::IsolatedEnvironment env_;
  uint16_t port_ = test::FreePort();
};

// A minute of live view: a soak (its own ctest label, outside the default run).
using PollerLiveSoak = PollerLiveTest;

TEST_F(PollerLiveSoak, QuadLiveViewRunsWithoutAFailedExchange) {
  test::ServiceProcess service(port_);
  ASSERT_TRUE(service.listening());
  PanelSide panel(port_);
  ASSERT_TRUE(panel.Start());
  panel.StartLive(0);

  const int seconds = LiveSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));

  // One picture every 200 ms is 5 a second; allow a slow, shared machine half of that.
  EXPECT_GE(panel.Pictures(), static_cast<size_t>(seconds * 5 / 2));
  EXPECT_EQ(panel.badTiles(), 0);
  EXPECT_GE(panel.goodTiles(), static_cast<int>(panel.Pictures()) * 4 - 4);
  EXPECT_TRUE(panel.status().ServicePresent());
  // Any failed exchange would have closed the session and opened another one.
  EXPECT_EQ(Count(Log(), " opened"), 1u) << Log();
}

TEST_F(PollerLiveTest, PollerReconnectsAfterTheServiceIsKilledAndStartedAgain) {
  auto service = std::make_unique<test::ServiceProcess>(port_);
  ASSERT_TRUE(service->listening());
  PanelSide panel(port_);
  ASSERT_TRUE(panel.Start());
  panel.StartLive(0);
  ASSERT_TRUE(test::WaitFor([&] { return panel.Pictures() >= 5; }));

  service->Kill();
  ASSERT_TRUE(test::WaitFor([&] { return !panel.status().ServicePresent(); }));
  const size_t before = panel.Pictures();

  service = std::make_unique<test::ServiceProcess>(port_);
  ASSERT_TRUE(service->listening());
  EXPECT_TRUE(test::WaitFor([&] { return panel.Pictures() >= before + 5; }));
  EXPECT_TRUE(test::WaitFor([&] { return panel.status().ServicePresent(); }));
  EXPECT_EQ(panel.badTiles(), 0);
}

}  // namespace
}  // namespace orvane
