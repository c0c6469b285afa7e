#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "servicelink/motion_poll_period.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/session_wire.h"
#include "servicelink/status_tracker.h"
#include "support/manual_clock.h"
#include "support/picture_stream.h"
#include "support/raw_session_peer.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

const std::string kIdleStatus = "PS 0000000000000";

// A request as the peer saw it, with the poller's virtual time.
struct Seen {
  std::string command;
  uint8_t type;
  uint64_t connection;
  int64_t at;
};

// The clock's time in milliseconds.
int64_t Ms(const Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
      .count();
}

// The poller on a virtual clock (its sleeps pass at once) against a test peer that answers PS with
// an idle status and everything else through `answer` (by default an empty type-0 reply).
struct PollerFixture : ::testing::Test {
  using Answer = std::function<ServiceReply(const ServiceRequest&)>;

  PollerFixture() {
    InitFolders();
    clock.PassSleepsAtOnce();
  }
  ~PollerFixture() override {
    if (poller) poller->Stop();
  }

  // Declared after a test's own variables that its handlers use: the poller thread and the peer's
  // connection threads both run those handlers, so both are stopped and joined before the
  // variables go. A connection thread may still be inside a handler after the poller hung up.
  struct StopGuard {
    PollerFixture& f;
    ~StopGuard() {
      if (f.poller) f.poller->Stop();
      f.peer.endpoint().Stop();
      f.link.SetHandler({});
      f.SetAnswer({});
    }
  };

  void Begin(bool withComposer = false) {
    ASSERT_TRUE(peer.started());
    link.Clear();
    poller = std::make_unique<ServicePoller>(status, withComposer ? &composer : nullptr,
                                             peer.port(), clock);
    ASSERT_TRUE(poller->Start());
  }
  void SetAnswer(Answer a) {
    std::lock_guard lock(mutex);
    answer = std::move(a);
  }
  std::vector<Seen> SeenRequests() {
    std::lock_guard lock(mutex);
    return seen;
  }
  bool WaitForRequests(size_t n) {
    return test::WaitFor([&] { return SeenRequests().size() >= n; });
  }
  // Index of the first request after `from` with this command text, or -1.
  int Find(const std::string& command, size_t from = 0) {
    auto all = SeenRequests();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].command == command) return static_cast<int>(i);
    return -1;
  }

  ServiceReply Serve(const ServiceRequest& r) {
    Answer a;
    {
      std::lock_guard lock(mutex);
      seen.push_back({r.command, r.type, r.connection, Ms(clock)});
      a = answer;
    }
    if (a) return a(r);
    if (r.command == "PS") return {0, kIdleStatus, {}};
    return {0, "", {}};
  }

  test::IsolatedEnvironment env;
  test::ManualClock clock;
  test::SpyLink link;
  InterfaceGate gate;
  std::atomic<bool> windowExists{true};
  StatusTracker status{link, gate, [this] { return windowExists.load(); }, ""};
  std::mutex mutex;
  Answer answer;
  std::vector<Seen> seen;
  test::TestPeer peer{[this](const ServiceRequest& r) { return Serve(r); }};
  std::unique_ptr<ServicePoller> poller;
  // Stopped with the poller in the destructor, before any member it uses goes away.
  PreviewComposer composer{link, [this](const std::string& c) { poller->Enqueue(c); },
                           [this](std::string_view m) { status.SetMotionRecord(m); }};
};

TEST_F(PollerFixture, IdleCadenceIsOneStatusPollAboutEveryEightTenthsOfASecond) {
  Begin();
  ASSERT_TRUE(WaitForRequests(12));
  auto all = SeenRequests();
  EXPECT_EQ(all[0].command, "PS");
  for (size_t i = 1; i < 12; ++i) {
    EXPECT_EQ(all[i].command, "PS") << i;
    int64_t gap = all[i].at - all[i - 1].at;
    EXPECT_GE(gap, 710) << i;
    EXPECT_LE(gap, 900) << i;
  }
  EXPECT_TRUE(gate.IsOpen());
  EXPECT_TRUE(poller->StatusSeen());
  EXPECT_EQ(link.Messages()[0].code, WM_SERVICE_RUNNING) << "the first act reports presence";
}

TEST_F(PollerFixture, QueuedCommandsGoOutInOrderRightAfterTheFirstStatus) {
  std::mutex gateLock;
  std::condition_variable released;
  bool go = false;
  StopGuard guard{*this};
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    if (r.command == "PS") {
      std::unique_lock lock(gateLock);
      released.wait(lock, [&] { return go; });
      return {0, kIdleStatus, {}};
    }
    return {0, "", {}};
  });
  Begin();
  ASSERT_TRUE(WaitForRequests(1));
  for (int i = 0; i < 10; ++i) poller->Enqueue("PH" + std::to_string(i));
  {
    std::lock_guard lock(gateLock);
    go = true;
  }
  released.notify_all();
  ASSERT_TRUE(WaitForRequests(12));
  auto all = SeenRequests();
  EXPECT_EQ(all[0].command, "PS") << "the first exchange is PS whatever is queued";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(all[1 + i].command, "PH" + std::to_string(i));
    EXPECT_EQ(all[1 + i].at, all[0].at) << "no sleep between queued commands";
  }
  EXPECT_EQ(all[11].command, "PS");
  EXPECT_GE(all[11].at - all[0].at, 710);
}

TEST_F(PollerFixture, PendingMessageIsFetchedAndShown) {
  std::atomic<int> statusReplies{0};
  StopGuard guard{*this};
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    if (r.command == "PS") return {0, ++statusReplies == 2 ? "ps 1000000000000" : kIdleStatus, {}};
    if (r.command == "PP") return {0, "PP POPUP: icoWDisk almost full", {}};
    return {0, "", {}};
  });
  Begin();
  ASSERT_TRUE(test::WaitFor([&] { return Find("PP") >= 0; }));
  int pp = Find("PP");
  EXPECT_EQ(SeenRequests()[pp - 1].command, "PS") << "PP is the very next exchange";
  ASSERT_TRUE(link.WaitFor(WM_POPUP));
  EXPECT_EQ(status.TakePopupText(), "icoWDisk almost full");
}

TEST_F(PollerFixture, MarkersAndVisibilityChooseTheRequestType) {
  Begin();
  ASSERT_TRUE(WaitForRequests(1));
  poller->SetMainWindowVisible(false);
  poller->Enqueue("rfrsh");
  poller->Enqueue("frm");
  poller->Enqueue("R");
  ASSERT_TRUE(test::WaitFor([&] { return Find("R") >= 0; }));
  auto all = SeenRequests();
  int r = Find("R");
  ASSERT_GE(r, 2);
  EXPECT_EQ(all[r - 2].command, "");
  EXPECT_EQ(all[r - 2].type, 0);
  EXPECT_EQ(all[r - 1].command, "") << "frm without playback is a picture request";
  EXPECT_EQ(all[r - 1].type, 0) << "hidden window: type 0";

  poller->SetMainWindowVisible(true);
  size_t before = SeenRequests().size();
  poller->Enqueue("frm");
  ASSERT_TRUE(test::WaitFor([&] {
    auto now = SeenRequests();
    for (size_t i = before; i < now.size(); ++i)
      if (now[i].type == 1) return true;
    return false;
  }));
}

TEST_F(PollerFixture, RepliesAreDispatchedByType) {
  const std::string picture = test::QuadPicturePayload();
  const std::string motion("\x06\x00\xFF\x01\x10\x20\x30\x40", 8);
  std::atomic<int> pictures{0};
  std::atomic<bool> live{false};
  std::mutex seenLock;
  std::string pxSeen, pySeen;
  int drawn = 0;
  StopGuard guard{*this};
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    const std::string& c = r.command;
    if (c == "PS") return {0, kIdleStatus, {}};
    if (c == "R") return {3, "camera list", {}};
    if (c == "L 20261212:0:0") return {9, "recordings", {}};
    if (c == "PD10") return {0, "PD 0123", {}};
    if (c == "PNl0") return {0, "PN settings", {}};
    if (c == "PBl0") return {0, "PB 1|a;b", {}};
    if (c == "PH1") return {0, "PH state", {}};
    if (c == "PV10") return {0, "PV", {}};
    if (c == "PA 1;x;default") return {0, "PA 1", {}};
    if (c == "PX test") return {0, "PX result", {}};
    if (c == "PY stop=1") return {0, "PY 100", {}};
    if (c == "M refused") return {8, "not for me", {}};
    if (c == "V 0 0 320 240 320 240 2 cam2_1305") {
      return {7, std::string("\0\0\0\0\x04\0\x3C\0\0\0\x2C\x01\0\0\x02", 15), {}};
    }
    if (c.starts_with("S ")) live = true;
    if (c == "E") live = false;
    if (r.type == 200) return {200, motion, {}};
    // While live, empty requests (pictures and continuation polls) get the parts in turn.
    if (live && c.empty()) {
      bool first = ++pictures % 2;
      return {uint8_t(first ? 1 : 4), first ? picture : "", {}};
    }
    return {0, "", {}};
  });
  Begin(true);
  poller->SetTextReplyHandler('X', [&](std::string_view a) {
    std::lock_guard lock(seenLock);
    pxSeen = a;
  });
  poller->SetTextReplyHandler('y', [&](std::string_view a) {
    std::lock_guard lock(seenLock);
    pySeen = a;
  });
  link.SetHandler([&](const test::SpyLink::Message& m) {
    if (m.code == WM_PICTURE_TILE) drawn += composer.PendingTile().size() > 6000;
    return intptr_t{0};
  });
  for (const char* c : {"R", "L 20261212:0:0", "PD10", "PNl0", "PBl0", "PH1", "PV10",
                        "PA 1;x;default", "PX test", "PY stop=1", "M refused"})
    poller->Enqueue(c);
  ASSERT_TRUE(link.WaitFor(WM_RECORDING_STATE));
  ASSERT_TRUE(link.WaitFor(WM_ACCOUNT_RESULT));
  EXPECT_EQ(status.CameraListText(), "camera list");
  EXPECT_EQ(status.RecordingsListText(), "recordings");
  EXPECT_EQ(status.SlotMapText(), "0123");
  EXPECT_EQ(status.DeviceSettingsText(), "settings");
  EXPECT_EQ(status.VideoInputsText(), "1|a;b");
  EXPECT_EQ(status.SchedulerStateText(), "state");
  ASSERT_TRUE(
      test::WaitFor([&] { return Find("M refused") >= 0 && Find("PS", Find("M refused")) >= 0; }));
  {
    std::lock_guard lock(seenLock);
    EXPECT_EQ(pxSeen, "result");
    EXPECT_EQ(pySeen, "100");
  }
  EXPECT_EQ(link.Count(WM_PREVIEW_TEXT), 0u)
      << "a refusal after a command not starting with S or V";
  for (uint32_t code :
       {WM_CAMERA_LISTS, WM_RECORD_LIST, WM_DEVICE_SETTINGS, WM_VIDEO_INPUTS, WM_SCHEDULE})
    EXPECT_GE(link.Count(code), 1u) << code;
  for (const auto& m : link.Messages()) {
    if (m.code == WM_ACCOUNT_RESULT) {
      EXPECT_EQ(m.wParam, 1u);
    }
  }

  // Live preview: the picture arrives in two parts, four tiles, then the done message.
  composer.StartLive(0);
  ASSERT_TRUE(link.WaitFor(WM_PICTURE_DONE));
  EXPECT_GE(link.Count(WM_PICTURE_TILE), 4u);
  EXPECT_GE(drawn, 4);
  composer.StopPreview();

  // Playback: the description sets the period from its frame rate.
  composer.StartPlayback("cam2_1305", 2, false);
  ASSERT_TRUE(link.WaitFor(WM_RECORD_PARAMETERS));
  EXPECT_EQ(composer.PicturePeriod(), 250);
  EXPECT_EQ(composer.Playback()->FrameCount(), 300u);
  EXPECT_EQ(composer.Playback()->ViewCamera(), 2);
  composer.StopPreview();

  auto viewer = std::make_shared<MotionPollPeriod>();
  poller->SetMotionViewer(viewer);
  ASSERT_TRUE(link.WaitFor(WM_MOTION_LEVELS));
  EXPECT_EQ(status.MotionLevels(), (std::array<int32_t, 4>{0x10, 0x20, 0x30, 0x40}));
  poller->SetMotionViewer(nullptr);
}

TEST_F(PollerFixture, RefusalEndsThePreviewAndLateRepliesAreDropped) {
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    if (r.command == "PS") return {0, kIdleStatus, {}};
    if (r.command.starts_with("s ")) return {8, "icoECamera 3 is off", {}};
    if (r.type == 1) return {4, test::QuadPicturePayload(), {}};
    return {0, "", {}};
  });
  Begin(true);
  composer.StartLive(3);
  poller->Enqueue("s 0 0 320 240 320 240 3");  // the type byte 8 follows a start in lower case
  ASSERT_TRUE(link.WaitFor(WM_PREVIEW_TEXT));
  EXPECT_EQ(composer.RefusalText(), "icoECamera 3 is off");
  ASSERT_TRUE(test::WaitFor([&] { return Find("E") >= 0; }));
  EXPECT_EQ(composer.ActiveOrNone(), nullptr);
  size_t tiles = link.Count(WM_PICTURE_TILE);
  ASSERT_TRUE(WaitForRequests(SeenRequests().size() + 3));
  EXPECT_EQ(link.Count(WM_PICTURE_TILE), tiles) << "no pictures requested or drawn once stopped";
}

TEST_F(PollerFixture, FailedExchangeReconnectsWithANewHandshake) {
  std::atomic<bool> dropped{false};
  StopGuard guard{*this};
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    if (r.command == "boom" && !dropped.exchange(true)) throw std::runtime_error("drop");
    if (r.command == "PS") return {0, kIdleStatus, {}};
    return {0, "", {}};
  });
  Begin();
  ASSERT_TRUE(WaitForRequests(1));
  poller->Enqueue("boom");
  poller->Enqueue("after");
  ASSERT_TRUE(test::WaitFor([&] { return Find("after") >= 0; }));
  auto all = SeenRequests();
  int boom = Find("boom"), after = Find("after");
  EXPECT_NE(all[boom].connection, all[after].connection) << "a new session after the failure";
  EXPECT_EQ(Find("boom", boom + 1), -1) << "the failed command is not retried";
  EXPECT_TRUE(status.ServicePresent());
}

TEST_F(PollerFixture, QueueIsDroppedOnlyWhileTheServiceWindowIsAbsent) {
  uint16_t port = peer.port();
  peer.endpoint().Stop();
  Begin();
  poller->Enqueue("kept");
  ASSERT_TRUE(test::WaitFor([&] { return link.Count(WM_SERVICE_RUNNING) >= 1; }));
  // Several refused connections, each followed by the half-second retry wait, window present.
  const auto refusing = clock.Now();
  ASSERT_TRUE(test::WaitFor([&] { return clock.Now() >= refusing + 2s; }));
  ASSERT_TRUE(peer.endpoint().Start(port));
  ASSERT_TRUE(test::WaitFor([&] { return Find("kept") >= 0; }));

  peer.endpoint().Stop();
  windowExists = false;
  ASSERT_TRUE(test::WaitFor([&] { return !status.ServicePresent(); }));
  poller->Enqueue("lost");
  // A refused connection after the command came, window absent: time only passes in the retry
  // waits that follow an attempt.
  const auto queued = clock.Now();
  ASSERT_TRUE(test::WaitFor([&] { return clock.Now() >= queued + 1s; }));
  size_t before = SeenRequests().size();
  windowExists = true;
  ASSERT_TRUE(peer.endpoint().Start(port));
  ASSERT_TRUE(WaitForRequests(before + 3));
  EXPECT_EQ(Find("lost"), -1);
  EXPECT_EQ(SeenRequests()[before].command, "PS") << "a reset session starts with PS";
}

TEST_F(PollerFixture, StopEndsABlockedExchangeAndServesAWaitingMessage) {
  std::atomic<bool> block{false};
  std::atomic<bool> served{false};
  StopGuard guard{*this};
  SetAnswer([&](const ServiceRequest& r) -> ServiceReply {
    while (block && r.command == "slow") std::this_thread::sleep_for(5ms);
    if (r.command == "PS") return {0, kIdleStatus, {}};
    return {0, "", {}};
  });
  Begin();
  ASSERT_TRUE(WaitForRequests(1));
  block = true;
  poller->Enqueue("slow");
  ASSERT_TRUE(test::WaitFor([&] { return Find("slow") >= 0; }));
  // The stop's 5-s limit runs on the test clock, moved on in step with each turn of its wait: a
  // stop that could not end the exchange gives up after about 5 real seconds too.
  EXPECT_TRUE(poller->Stop([&] { clock.Advance(10ms); }));
  EXPECT_FALSE(poller->IsRunning());
  block = false;

  // The thread waits in a synchronous message to the window; the stop serves it while waiting.
  link.SetHandler([&](const test::SpyLink::Message& m) {
    if (m.code == WM_SERVICE_RUNNING) {
      while (!served) std::this_thread::sleep_for(1ms);
    }
    return intptr_t{0};
  });
  ASSERT_TRUE(poller->Start());
  EXPECT_TRUE(poller->Stop([&] {
    served = true;
    clock.Advance(10ms);
  }));
  link.SetHandler({});

  ASSERT_TRUE(poller->Start()) << "a stopped poller starts again with a fresh session";
  size_t before = SeenRequests().size();
  ASSERT_TRUE(WaitForRequests(before + 1));
  EXPECT_EQ(SeenRequests()[before].command, "PS");
}

TEST_F(PollerFixture, StopThatTimesOutLeavesTheThreadToEndByItself) {
  // The window never serves its synchronous message while the stop waits: after 5 s the stop
  // gives up without killing the thread, which ends once the message returns. Each turn of the
  // stop's wait moves the test clock on by a second.
  std::atomic<bool> release{false};
  StopGuard guard{*this};
  link.SetHandler([&](const test::SpyLink::Message& m) {
    if (m.code == WM_SERVICE_RUNNING) {
      while (!release) std::this_thread::sleep_for(1ms);
    }
    return intptr_t{0};
  });
  Begin();
  const auto stopping = clock.Now();
  EXPECT_FALSE(poller->Stop([&] { clock.Advance(1s); }));
  EXPECT_GE(clock.Now() - stopping, 5s) << "gave up before its time";
  EXPECT_TRUE(poller->IsRunning());
  release = true;
  ASSERT_TRUE(test::WaitFor([&] { return !poller->IsRunning(); }));
  link.SetHandler({});
  ASSERT_TRUE(poller->Start()) << "the next start joins the old thread";
  ASSERT_TRUE(WaitForRequests(1));
}

TEST(PollerReconnectTest, ReplyAnnouncingMoreThan16MiBFailsTheExchangeAndTheSessionIsReopened) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::ManualClock clock;
  clock.PassSleepsAtOnce();
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status(
      link, gate, [] { return true; }, "");
  // A service that completes every handshake and then answers each command with a reply header
  // that announces more than 16 MiB of payload, counting the sessions it granted.
  std::atomic<int> sessions{0};
  test::RawPeer peer(
      [&](test::LoopbackSocket& connection) {
        const std::string id = "\x01\x02\x03\x04", key = "0123456789ABCDEF";
        const wire::SessionCipher session(key);
        wire::FrameHeader header;
        std::copy(id.begin(), id.end(), header.sessionId.begin());
        header.length = wire::kMaxPayload + 1;
        const std::string reply =
            "\x03" + Seal(session.Triple(), wire::EncodeHeader(header)) + "data";
        test::RawPeer::Handshake(connection, id + key + "xyz");
        ++sessions;
        // Every command frame of this client is at least the 25-byte head.
        while (connection.Read(wire::kFrameHeadLength).size() == wire::kFrameHeadLength) {
          connection.SendAll(reply);
        }
      },
      test::RawPeer::Serves::kEveryConnection);
  ServicePoller poller(status, nullptr, peer.port(), clock);
  ASSERT_TRUE(poller.Start());
  EXPECT_TRUE(test::WaitFor([&] { return sessions >= 3; }, 20s))
      << "each failed exchange ends the session and the next poll opens a new one";
  poller.Stop();
}

}  // namespace
}  // namespace orvane
