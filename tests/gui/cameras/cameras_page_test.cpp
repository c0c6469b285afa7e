/*
 * Tests the cameras page wired to a preview panel, a status tracker, a preview composer and an
 * interface gate, all sharing one recording link. Camera lists fed into the status tracker reach
 * the widgets through the link's handler. That handler routes list messages to the page and every
 * other message to the panel. Expectations then read list rows, view buttons, queued composer
 * commands or the recorded preview control messages. The gate decides whether list clicks, arrow
 * keys and the record label act.
 */
#include "cameras/gui/cameras_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "base/l10n.h"
#include "base/settings.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using std::string_literals::operator""s;
using test::SpyLink;

// Builds a camera list text: each name gets the prefix "0000", names are joined by ";", and the
// map is appended right after the last name with no separator, so ListText({"A", "B"}, m) gives
// "0000A;0000B" followed by m.
std::string ListText(const std::vector<std::string>& names, const std::string& map) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ";") + ("0000" + name);
  return text + map;
}

// The main window's part: camera lists go to the page, preview control to the preview panel.
class CamerasPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    // Expectations read widget state right after a status setter returns, which relies on this
    // handler passing each message on to the page or the panel.
    link.SetHandler([this](const SpyLink::Message& m) -> intptr_t {
      if (m.code == WM_CAMERA_LISTS) return frame.HandleServiceMessage(m.code, m.wParam, m.lParam);
      return panel.HandleServiceMessage(m.code, m.wParam, m.lParam);
    });
    panel.SetComposer(&composer);
    panel.SetGate(&gate);
    panel.AddPage(&frame, &frame);
    frame.SetServiceLink(&status, nullptr, &gate);
    frame.SetPreviewPanel(&panel);
    // In test mode message boxes are recorded in History() rather than shown, and ClearTestState
    // drops what an earlier test left.
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  // The link is declared before the panel and page, so it outlives them; clearing the handler
  // keeps it from calling into them while they are destroyed.
  void TearDown() override { link.SetHandler({}); }

  // Each row becomes its text plus " +" when checked, so one vector comparison covers labels and
  // check states together.
  std::vector<std::string> ItemTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < frame.CamerasList()->count(); ++i) {
      const QListWidgetItem* item = frame.CamerasList()->item(i);
      texts.push_back(item->text().toStdString() + (item->checkState() == Qt::Checked ? " +" : ""));
    }
    return texts;
  }
  // The last preview control the page sent or posted.
  std::pair<uintptr_t, intptr_t> LastPreviewControl() const {
    // {99, 99} remains when no preview control was recorded, so no expected pair can match by
    // default.
    std::pair<uintptr_t, intptr_t> last{99, 99};
    for (const auto& m : link.Messages()) {
      if (m.code == WM_PREVIEW_CONTROL) last = {m.wParam, m.lParam};
    }
    return last;
  }
  std::array<bool, 6> Buttons() const { return panel.GetViewButtonsEnabled(); }

  test::IsolatedEnvironment env;
  SpyLink link;
  InterfaceGate gate;
  std::vector<std::string> queued;
  // Members are declared so the link and gate exist before the tracker and composer that take
  // them; the composer's callback collects its commands in queued.
  StatusTracker status{link, gate, [] { return true; }, ""};
  PreviewComposer composer{link, [this](const std::string& c) { queued.push_back(c); }, {}};
  PreviewPanel panel;
  CamerasPage frame{nullptr, &link};
};

// The scenarios are CameraListLogic's (unit tested); here each way in and out of the page is
// followed once: list texts, checks and current row, preview control and view buttons, a check box
// waiting for the slot map, picture clicks and view buttons, the refusal message.
TEST_F(CamerasPageTest, ListAndPreviewFollowTheLogic) {
  status.SetCameraList(ListText({"Cam A", "Cam B"}, "\xff\xff\xff\xff"s));
  EXPECT_EQ(Buttons(), (std::array<bool, 6>{false, false, false, false, false, false}));

  // With this map Cam B is checked and current, its preview goes on ({1, 1}), one layout command
  // is queued and view 1 is selected.
  status.SetCameraList(ListText({"Cam A", "Cam B"}, "\x01\xff\xff\xff"s));
  EXPECT_EQ(ItemTexts(), (std::vector<std::string>{" [  ]  Cam A", " [1]  Cam B +"}));
  EXPECT_EQ(frame.CamerasList()->currentRow(), 1);
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{1, 1}));
  EXPECT_EQ(queued.back(), "S 0 0 320 240 320 240 1");
  EXPECT_EQ(panel.SelectedView(), 1);
  EXPECT_EQ(Buttons(), (std::array<bool, 6>{true, true, false, false, false, true}));

  // Checking a second camera disables the list until a new slot map arrives, and the preview
  // control drops to {0, 0} meanwhile.
  frame.CamerasList()->setCurrentRow(0);
  frame.CamerasList()->item(0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(frame.CamerasList()->isEnabled());
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{0, 0}));
  // The arriving map enables the list again and numbers Cam A as [2], whose preview control {1, 2}
  // and view 2 follow.
  status.SetSlotMap("\x01\x00\xff\xff"s);
  EXPECT_TRUE(frame.CamerasList()->isEnabled());
  EXPECT_EQ(ItemTexts(), (std::vector<std::string>{" [2]  Cam A +", " [1]  Cam B +"}));
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{1, 2}));
  EXPECT_EQ(panel.SelectedView(), 2);
  EXPECT_EQ(Buttons(), (std::array<bool, 6>{true, true, true, false, false, true}));

  // A picture click clears the current row and selects view 0; the view button then brings back
  // row 1 and view 1.
  frame.PictureClicked(1);
  EXPECT_EQ(frame.CamerasList()->currentRow(), -1);
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{1, 0}));
  EXPECT_EQ(panel.SelectedView(), 0);
  frame.ViewButtonClicked(1);
  EXPECT_EQ(frame.CamerasList()->currentRow(), 1);
  EXPECT_EQ(panel.SelectedView(), 1);
}

TEST_F(CamerasPageTest, ARefusedCameraIsUncheckedWithAMessage) {
  // With the map given here, checking the fifth camera is refused: the box reverts, the list stays
  // enabled because no map is awaited, and exactly one message is shown.
  status.SetCameraList(ListText({"A", "B", "C", "D", "E"}, "\x00\x01\x02\x03"s));
  frame.CamerasList()->setCurrentRow(4);
  frame.CamerasList()->item(4)->setCheckState(Qt::Checked);
  EXPECT_EQ(frame.CamerasList()->item(4)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(frame.CamerasList()->isEnabled());
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].text.toStdString(), Text("cam_14"));
}

TEST_F(CamerasPageTest, AClosedInterfaceGateDropsListAndRecordClicks) {
  status.SetCameraList(ListText({"A", "B"}, "\x00\xff\xff\xff"s));
  frame.show();
  QListWidget* list = frame.CamerasList();
  // Taken before the gate closes so both clicks aim at the same row.
  const QRect second = list->visualItemRect(list->item(1));
  gate.SetOpen(false);
  // With the gate closed, neither this click nor the Down key moves the current row off 0, and the
  // record label does not start recording.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 0);
  QTest::mouseClick(frame.RecordLabel(), Qt::LeftButton);
  EXPECT_FALSE(frame.Logic().Recording());

  gate.SetOpen(true);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{0, 0}));  // B is not in use
  QTest::mouseClick(frame.RecordLabel(), Qt::LeftButton);
  EXPECT_TRUE(frame.Logic().Recording());
  // Arrow keys select the camera as a click does (the record action closed the gate again).
  gate.SetOpen(true);
  // Up returns to A, current camera 0, whose preview is switched on ({1, 1}).
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(frame.Logic().Current(), 0);
  EXPECT_EQ(LastPreviewControl(), (std::pair<uintptr_t, intptr_t>{1, 1}));
}

// The hot key, the picture and the caption of the scheduler action; the caption is underlined while
// the mouse is over the enabled action.
TEST_F(CamerasPageTest, TheSchedulerActionOpensTheSchedulerOnlyWhileACameraIsInUse) {
  int opened = 0;
  frame.SetSchedulerAction([&opened] { ++opened; });
  frame.EnableControls();
  frame.show();
  QLabel* image = frame.SchedulerImage();
  QLabel* caption = frame.SchedulerLabel();
  // Sends an enter or leave event straight to a label, so hovering is simulated without moving the
  // real cursor.
  const auto hover = [](QLabel* part, bool over) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(part, over ? static_cast<QEvent*>(&enter) : &leave);
  };

  status.SetCameraList(ListText({"A", "B"}, "\xff\xff\xff\xff"s));
  frame.RunHotKey("ActionShowScheduler");
  QTest::mouseClick(image, Qt::LeftButton);
  QTest::mouseClick(caption, Qt::LeftButton);
  EXPECT_EQ(opened, 0);  // greyed: no camera is checked
  hover(image, true);
  EXPECT_FALSE(caption->font().underline());
  hover(image, false);

  status.SetCameraList(ListText({"A", "B"}, "\x01\xff\xff\xff"s));
  frame.RunHotKey("ActionShowScheduler");
  EXPECT_EQ(opened, 1);
  QTest::mouseClick(image, Qt::LeftButton);
  QTest::mouseClick(caption, Qt::LeftButton);
  // The hot key plus two clicks make three calls.
  EXPECT_EQ(opened, 3);
  for (QLabel* part : {image, caption}) {
    hover(part, true);
    EXPECT_TRUE(caption->font().underline());
    hover(part, false);
    EXPECT_FALSE(caption->font().underline());
  }
}

}  // namespace
}  // namespace orvane
