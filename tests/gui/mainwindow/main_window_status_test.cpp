#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "mainwindow/gui/popup_messenger.h"
#include "mainwindow/status_tracker_view.h"
#include "servicelink/status_tracker.h"
#include "support/main_window_fixture.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

using test::kDeadlineMs;
using test::MainWindowTest;

// The real status tracker, fed from another thread as the poller feeds it, with the main window as
// the receiver of its messages.
TEST_F(MainWindowTest, StatusTrackerRepliesReachTheWindow) {
  WriteSetting(cfg::kGateId, "123-456");
  WriteSetting(cfg::kCn, "123456");
  StatusTracker tracker(
      *window, gate, [] { return true; }, "");
  StatusTrackerView view(tracker);
  window->AttachServiceLink(&view, &gate);

  // PS flags: on-line, gate shown, failure popup pending; then 3 viewers, little-endian.
  std::string reply = "0010100000001";
  reply += std::string("\x03\x00\x00\x00", 4);
  std::atomic<bool> statusSeen = false;
  std::atomic<bool> done = false;
  std::thread poller([&] {
    tracker.ApplyStatusReply(reply, statusSeen);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kDeadlineMs));
  poller.join();
  // The replies become posted messages; wait for the last of their effects.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return window->GetRegistrationState() == RegistrationState::kWorking &&
               window->StatusText(1) == " 3 " + Q(Text("cli_3")) &&
               window->OnOffButton()->isEnabled();
      },
      kDeadlineMs));

  EXPECT_EQ(host.calls, (std::vector<std::string>{"start"})) << "presence was reported (sent)";
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kWorking);
  EXPECT_EQ(window->StatusText(0), " " + Q(Text("sta_6")));
  EXPECT_EQ(window->StatusText(1), " 3 " + Q(Text("cli_3")));
  EXPECT_TRUE(window->OnOffButton()->isEnabled());

  tracker.SetPopupText("RNicoWThe camera service is back.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Messenger()->Tag() == "RN"; }, kDeadlineMs));
  EXPECT_TRUE(window->Messenger()->IsOpen());

  // The failure popup flag is cleared by the window once it queued the popup.
  tracker.ApplyStatusReply("0001100000001" + std::string(4, '\0'), statusSeen);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker.FailurePopup(); }, kDeadlineMs));
  // Then the popup it queued.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Messenger()->Icon() == NoticeIcon::kError; },
                              kDeadlineMs));
  EXPECT_EQ(window->Messenger()->Message(), Q(Text("sta_4")));

  tracker.SetNoticeText("icoWDisc nearly full");
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().text, "Disc nearly full");
  EXPECT_EQ(MessageBoxes::History().back().icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace orvane
