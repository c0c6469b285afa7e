#include <gtest/gtest.h>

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
  while (!done) QApplication::processEvents();
  poller.join();
  QApplication::processEvents();

  EXPECT_EQ(host.calls, (std::vector<std::string>{"start"})) << "presence was reported (sent)";
  EXPECT_EQ(window->GetRegistrationState(), RegistrationState::kWorking);
  EXPECT_EQ(window->StatusText(0), " " + Q(Text("sta_6")));
  EXPECT_EQ(window->StatusText(1), " 3 " + Q(Text("cli_3")));
  EXPECT_TRUE(window->OnOffButton()->isEnabled());

  tracker.SetPopupText("RNicoWThe camera service is back.");
  QApplication::processEvents();
  EXPECT_TRUE(window->Messenger()->IsOpen());
  EXPECT_EQ(window->Messenger()->Tag(), "RN");

  // The failure popup flag is cleared by the window once it queued the popup.
  tracker.ApplyStatusReply("0001100000001" + std::string(4, '\0'), statusSeen);
  QApplication::processEvents();
  EXPECT_FALSE(tracker.FailurePopup());
  QApplication::processEvents();  // the popup it queued
  EXPECT_EQ(window->Messenger()->Icon(), NoticeIcon::kError);
  EXPECT_EQ(window->Messenger()->Message(), Q(Text("sta_4")));

  tracker.SetNoticeText("icoWDisc nearly full");
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().text, "Disc nearly full");
  EXPECT_EQ(MessageBoxes::History().back().icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace orvane
