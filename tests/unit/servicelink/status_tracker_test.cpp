/*
 * Exercises StatusTracker through a fixture that builds it over a SpyLink, which records the
 * messages the tracker posts or sends, an InterfaceGate and a window-check callback that counts
 * its calls. Most tests feed 13-character flag strings made by Flags into ApplyStatusReply, then
 * read the recorded messages and the tracker's accessors. Other tests cover the stored texts, the
 * popup and notice slots, motion records and the logon switch. Make rebuilds the tracker, so a
 * test or case can start from a fresh one, and link.Clear drops what construction already posted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// A PS argument from the positions of the set flags, optionally with a viewer count.
std::string Flags(std::initializer_list<int> set, std::string tail = "") {
  // Thirteen '0' characters with a '1' at each given index, so Flags({2}) is "0010000000000";
  // indices must lie in 0..12 because operator[] is unchecked.
  std::string flags(13, '0');
  for (int i : set) flags[i] = '1';
  return flags + tail;
}

// The members are built before the constructor body runs, so env already isolates the folders when
// InitFolders is called.
struct StatusFixture : ::testing::Test {
  StatusFixture() { InitFolders(); }

  test::IsolatedEnvironment env;
  test::SpyLink link;
  InterfaceGate gate;
  // Returned by the window-check callback; tests set it to false to act as if the service window
  // had disappeared.
  std::atomic<bool> windowExists{true};
  int windowChecks = 0;
  // Handed by reference to every ApplyStatusReply; the tracker sets it at the first status of a
  // session, and tests reset it to false to begin a new session.
  std::atomic<bool> statusSeen{false};
  std::unique_ptr<StatusTracker> status;

  // Replaces any earlier tracker. The lambda counts each window check in windowChecks before it
  // answers, and arg becomes the command-line argument that StartedAtLogon tests.
  StatusTracker& Make(std::string_view arg = "") {
    status = std::make_unique<StatusTracker>(
        link, gate,
        [this] {
          ++windowChecks;
          return windowExists.load();
        },
        arg);
    return *status;
  }
  // The recorded messages with the given code, in the order they were recorded.
  std::vector<test::SpyLink::Message> Only(uint32_t code) {
    std::vector<test::SpyLink::Message> out;
    for (const auto& m : link.Messages())
      if (m.code == code) out.push_back(m);
    return out;
  }
};

// State codes are 1 failure, 2 offline, 3 online and 4 not connected. The viewer count is -1
// unless the service is online. The failure flag at index 3 beats both offline (1) and online (2).
// Only exactly four bytes after the flags are read as a count: "\x02\x01\x00\x00" gives 2 + 1 *
// 256 = 258, while three or five bytes give 0. Only '1' marks a flag, so 'X' counts as clear.
TEST_F(StatusFixture, StatusRepliesReportTheServiceState) {
  struct Case {
    const char* name;
    std::string argument;
    uintptr_t state;
    intptr_t viewers;
  };
  const std::vector<Case> cases = {
      {"failure wins", Flags({1, 2, 3}), 1, -1},
      {"offline", Flags({1, 2}), 2, -1},
      {"online with viewers", Flags({2}, std::string("\x02\x01\x00\x00", 4)), 3, 258},
      {"online, 3 bytes after the flags", Flags({2}, std::string("\x02\x01\x00", 3)), 3, 0},
      {"online, 5 bytes after the flags", Flags({2}, std::string("\x02\x01\x00\x00\x00", 5)), 3, 0},
      {"not connected", Flags({}), 4, -1},
      {"upper-case and other marks are not set", "XXXXXXXXXXXXX", 4, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tracker for each case, with the link cleared so that only the reply's own message is
    // counted.
    Make();
    link.Clear();
    status->ApplyStatusReply(c.argument, statusSeen);
    auto state = Only(WM_SERVICE_STATE);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].wParam, c.state);
    EXPECT_EQ(state[0].lParam, c.viewers);
    EXPECT_FALSE(state[0].sent);
  }

  Make();
  link.Clear();
  // A reply shorter than the 13 flags is dropped whole: nothing is posted and no message is left
  // pending.
  status->ApplyStatusReply(std::string(12, '1'), statusSeen);
  EXPECT_TRUE(link.Messages().empty()) << "12 characters are too short";
  EXPECT_FALSE(status->MessagePending());
}

TEST_F(StatusFixture, FlagsAreStoredAndUsabilityFollowsThem) {
  Make();
  // Each set flag shows in its accessor. The later replies show that the usable state is lost once
  // the failure flag (3) joins online (2), and also when no flag is set.
  status->ApplyStatusReply(Flags({0, 2, 5, 7, 8, 9, 10, 11, 12}), statusSeen);
  EXPECT_TRUE(status->MessagePending());
  EXPECT_TRUE(status->Online());
  EXPECT_FALSE(status->Offline());
  EXPECT_TRUE(status->CameraFramePassive());
  EXPECT_TRUE(status->ManualRecording());
  EXPECT_TRUE(status->MotionDetection());
  EXPECT_TRUE(status->ScheduledMotion());
  EXPECT_TRUE(status->MotionRecording());
  EXPECT_TRUE(status->ScheduledRecording());
  EXPECT_TRUE(status->FailurePopup());
  EXPECT_TRUE(status->IsUsable());
  status->ApplyStatusReply(Flags({2, 3}), statusSeen);
  EXPECT_FALSE(status->IsUsable());
  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_FALSE(status->IsUsable());
}

// MarkServicePresent only stores the state. ReportServiceWindow sends WM_SERVICE_RUNNING
// synchronously on every call, even when the state has not changed. SetServicePresent sends
// nothing when the value is unchanged.
TEST_F(StatusFixture, PresenceIsReportedOnChangeAndCheckedOnFailure) {
  Make();
  link.Clear();
  status->MarkServicePresent();
  EXPECT_TRUE(status->ServicePresent());
  EXPECT_EQ(link.Count(WM_SERVICE_RUNNING), 0u) << "the main thread's mark sends nothing";
  status->ReportServiceWindow();
  status->ReportServiceWindow();
  EXPECT_EQ(link.Count(WM_SERVICE_RUNNING), 2u) << "reported even when unchanged";
  EXPECT_TRUE(status->ServicePresent());
  EXPECT_TRUE(Only(WM_SERVICE_RUNNING)[0].sent);

  link.Clear();
  status->SetServicePresent(true);
  EXPECT_EQ(link.Count(WM_SERVICE_RUNNING), 0u);

  int before = windowChecks;
  windowExists = false;
  // The failure flag makes the tracker ask the callback again, which now answers false, so the
  // service becomes absent and one message is sent.
  status->ApplyStatusReply(Flags({3}), statusSeen);
  EXPECT_GT(windowChecks, before) << "a failure re-checks the window although it is present";
  EXPECT_FALSE(status->ServicePresent());
  EXPECT_EQ(link.Count(WM_SERVICE_RUNNING), 1u);

  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_TRUE(status->ServicePresent()) << "a status reply proves the service runs";
  EXPECT_EQ(link.Count(WM_SERVICE_RUNNING), 2u);
}

TEST_F(StatusFixture, FirstStatusOfASessionOpensTheGateAndLaterOnesAskForRelisting) {
  // Log type 2 is what selects the log_9 text expected in the popup below.
  WriteSetting(cfg::kLogType, 2);
  Make();
  gate.SetOpen(false);
  // The first status of a session opens the closed gate, sets statusSeen, stores a popup, and
  // posts the normal cursor once, even though every flag is clear.
  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_TRUE(gate.IsOpen()) << "opened even with every flag clear";
  EXPECT_TRUE(statusSeen);
  EXPECT_EQ(status->TakePopupText(), "icoW" + Text("log_9"));
  EXPECT_EQ(link.Count(WM_NORMAL_CURSOR), 1u);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 0u);

  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 0u);
  // From here on a relist is asked for when recording starts (flag 10), stops, or when flag 6 is
  // set. Flag 7 after flag 10 still counts as recording, so it asks for nothing.
  status->ApplyStatusReply(Flags({10}), statusSeen);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 1u) << "recording started";
  status->ApplyStatusReply(Flags({7}), statusSeen);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 1u) << "still recording";
  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 2u) << "recording stopped";
  status->ApplyStatusReply(Flags({6}), statusSeen);
  EXPECT_EQ(link.Count(WM_RELIST_RECORDINGS), 3u) << "refresh flag";
  EXPECT_EQ(link.Count(WM_NORMAL_CURSOR), 1u);
}

// With a system service the tracker starts and stops the tray animation itself: at the first status
// of each session and when whether anything records changes; otherwise the service does.
TEST_F(StatusFixture, TrayAnimationFollowsTheRecordingFlagsOfASystemService) {
  // Per service kind, the replies in order are {} (first of the session, so Stop), {} (no change),
  // {10} (Start), {7,11} (still recording), {9} (Stop, so 9 does not count as recording). After
  // that, a new session with nothing recording gives another Stop: four notices in all. A service
  // that is not a system service gives none.
  for (const bool system : {true, false}) {
    SCOPED_TRACE(system);
    link.Clear();
    statusSeen = false;
    Make().SetRecordingFromStatus([system] { return system; });
    for (const auto& flags : {Flags({}), Flags({}), Flags({10}), Flags({7, 11}), Flags({9})}) {
      status->ApplyStatusReply(flags, statusSeen);
    }
    statusSeen = false;  // a new session, while nothing records
    status->ApplyStatusReply(Flags({}), statusSeen);
    std::vector<uintptr_t> notices;
    for (const auto& m : Only(WM_NULL)) notices.push_back(m.wParam);
    const std::vector<uintptr_t> expected{kTrayAnimationStop, kTrayAnimationStart,
                                          kTrayAnimationStop, kTrayAnimationStop};
    EXPECT_EQ(notices, system ? expected : std::vector<uintptr_t>{});
  }
}

TEST_F(StatusFixture, GateIdentifierIsShownOnlyWhenOneIsKnown) {
  Make();
  EXPECT_FALSE(status->GateShown());
  // Construction posts WM_GATE_STATE once, even though nothing is shown.
  EXPECT_EQ(link.Count(WM_GATE_STATE), 1u) << "the first update always posts";

  status->ApplyStatusReply(Flags({4}), statusSeen);
  EXPECT_FALSE(status->GateShown()) << "no identifier held and CN empty";
  EXPECT_EQ(status->GateId(), "");

  // The stored CN has its dashes removed in the identifier, "123-456-789" becoming "123456789",
  // once flag 4 is set.
  WriteSetting(cfg::kCn, "123-456-789");
  status->ApplyStatusReply(Flags({}), statusSeen);
  status->ApplyStatusReply(Flags({4}), statusSeen);
  EXPECT_TRUE(status->GateShown());
  EXPECT_EQ(status->GateId(), "123456789");
  size_t posts = link.Count(WM_GATE_STATE);
  // A repeated identical state posts nothing; clearing flag 4 afterwards empties the identifier.
  status->ApplyStatusReply(Flags({4}), statusSeen);
  EXPECT_EQ(link.Count(WM_GATE_STATE), posts) << "unchanged: nothing posted";
  status->ApplyStatusReply(Flags({}), statusSeen);
  EXPECT_EQ(status->GateId(), "");

  WriteSetting(cfg::kGateId, "x");
  // A stored kGateId makes the new tracker show the gate before any reply arrives.
  Make();
  EXPECT_TRUE(status->GateShown()) << "shown at creation when a gate is stored";
}

// Each setter stores its text and then sends its message synchronously. The handler reads the
// getter while the send is in progress, which proves the value is stored first. The embedded NUL
// must survive, and the slot map shares WM_CAMERA_LISTS with the camera list but uses wParam 1.
TEST_F(StatusFixture, StoredTextsAreAnnouncedWithTheirMessage) {
  Make();
  link.Clear();
  struct Case {
    void (StatusTracker::*set)(std::string_view);
    std::string (StatusTracker::*get)() const;
    uint32_t code;
    uintptr_t wParam;
  };
  const Case cases[] = {
      {&StatusTracker::SetCameraList, &StatusTracker::CameraListText, WM_CAMERA_LISTS, 0},
      {&StatusTracker::SetSlotMap, &StatusTracker::SlotMapText, WM_CAMERA_LISTS, 1},
      {&StatusTracker::SetRecordingsList, &StatusTracker::RecordingsListText, WM_RECORD_LIST, 0},
      {&StatusTracker::SetSchedulerState, &StatusTracker::SchedulerStateText, WM_SCHEDULE, 0},
      {&StatusTracker::SetDeviceSettings, &StatusTracker::DeviceSettingsText, WM_DEVICE_SETTINGS,
       0},
      {&StatusTracker::SetVideoInputs, &StatusTracker::VideoInputsText, WM_VIDEO_INPUTS, 0},
  };
  for (const auto& c : cases) {
    link.Clear();
    std::string seen;
    // The window reads the value while the poller waits in Send.
    link.SetHandler([&](const test::SpyLink::Message&) {
      seen = ((*status).*c.get)();
      return intptr_t{0};
    });
    ((*status).*c.set)(std::string("a\0b", 3));
    ASSERT_EQ(link.Messages().size(), 1u);
    EXPECT_EQ(link.Messages()[0].code, c.code);
    EXPECT_EQ(link.Messages()[0].wParam, c.wParam);
    EXPECT_TRUE(link.Messages()[0].sent);
    EXPECT_EQ(seen, std::string("a\0b", 3));
  }
}

// The popup and the notice each hold one text. A later set overwrites an earlier one, and Take
// returns the text and empties the slot. A popup made only of blanks is neither stored nor posted,
// so two WM_POPUP posts remain. Popups are posted, while the notice's WM_MESSAGE_BOX is sent.
TEST_F(StatusFixture, PopupAndNoticeAreSingleSlots) {
  Make();
  link.Clear();
  status->SetPopupText(" \t ");
  EXPECT_EQ(link.Count(WM_POPUP), 0u) << "blank-only text is not stored";
  status->SetPopupText("first");
  status->SetPopupText(" second ");
  EXPECT_EQ(status->TakePopupText(), " second ");
  EXPECT_EQ(status->TakePopupText(), "");
  status->SetNoticeText("icoWnotice");
  EXPECT_EQ(status->TakeNoticeText(), "icoWnotice");
  EXPECT_EQ(status->TakeNoticeText(), "");
  EXPECT_EQ(Only(WM_POPUP).size(), 2u);
  EXPECT_FALSE(Only(WM_POPUP)[0].sent);
  EXPECT_TRUE(Only(WM_MESSAGE_BOX).at(0).sent);
}

TEST_F(StatusFixture, MotionRecordsOfEightBytesOnly) {
  Make();
  link.Clear();
  // The last four bytes become the levels as unsigned values, so 0x80 gives 128 and 0xFF gives
  // 255, not -1.
  status->SetMotionRecord(std::string("\x06\x00\xFF\x0A\x01\x80\xFF\x00", 8));
  EXPECT_EQ(status->MotionLevels(), (std::array<int32_t, 4>{1, 128, 255, 0}));
  EXPECT_EQ(status->MotionFlags(), (std::array<bool, 4>{false, true, false, true}));
  // Records of 7 or 9 bytes are ignored: the levels keep their earlier values and no further
  // WM_MOTION_LEVELS is posted.
  status->SetMotionRecord(std::string(7, '\x01'));
  status->SetMotionRecord(std::string(9, '\x01'));
  EXPECT_EQ(status->MotionLevels()[0], 1);
  EXPECT_EQ(link.Count(WM_MOTION_LEVELS), 1u);
}

TEST_F(StatusFixture, StartedAtLogonComparesTheSwitchIgnoringCase) {
  // The whole argument must match: "/OSRUNX" fails because of its extra character, and an empty
  // argument fails.
  EXPECT_TRUE(Make("/osrun").StartedAtLogon());
  EXPECT_FALSE(Make("/OSRUNX").StartedAtLogon());
  EXPECT_FALSE(Make("").StartedAtLogon());
}

}  // namespace
}  // namespace orvane
