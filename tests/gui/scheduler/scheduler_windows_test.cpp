// The schedule wizard and viewer against a recorder of the commands they queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "scheduler/gui/schedule_plan_view.h"
#include "scheduler/gui/schedule_viewer_dialog.h"
#include "scheduler/gui/schedule_wizard_dialog.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

// Built from the local current date, so the plan's first day can be compared with the day the test
// runs.
ScheduleDate Today() {
  const QDate today = QDate::currentDate();
  return {today.year(), today.month(), today.day()};
}

// Each test gets isolated folders and settings through env_, and message boxes in test mode. In
// test mode a box records itself in History() and takes the next queued answer; with nothing
// queued it answers No, which the delete test relies on.
class SchedulerWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    MessageBoxes::SetTestMode(true);
    // Clearing the recorded boxes makes the History() counts in each test start from zero.
    MessageBoxes::ClearTestState();
  }
  void TearDown() override {
    // viewer_ is a QPointer, so this is null when no viewer was opened or it was already deleted,
    // as in the loop test; deleting null does nothing.
    delete viewer_.data();
    MessageBoxes::SetTestMode(false);
  }

  std::vector<ScheduleCameraRow> Cameras() const { return cameras_; }

  // The three callbacks record every queued command in sent_, read cameras_ and read running_ each
  // time they are called. Tests can therefore change the cameras before opening and the running
  // keys before a reply. Opening itself queues "PH1", which is why most tests clear sent_
  // afterwards.
  ScheduleViewerDialog* OpenViewer() {
    viewer_ = new ScheduleViewerDialog(
        nullptr, [this](const std::string& command) { sent_.push_back(command); },
        [this] { return cameras_; }, [this] { return running_; });
    viewer_->show();
    return viewer_;
  }

  // Reads a running-items reply as the main window hands it over.
  void Reply(const std::string& keys) {
    // This must be set before the broadcast, because the viewer pulls the keys through the running
    // callback while handling WM_SCHEDULE. Keys are separated by ';', and an empty string means
    // nothing is running.
    running_ = keys;
    ToolDialog::Broadcast(WM_SCHEDULE, 0, 0);
  }

  // Column 4 of each top-level row, in list order, holds the state text.
  std::vector<std::string> States() const {
    std::vector<std::string> states;
    for (int i = 0; i < viewer_->List()->topLevelItemCount(); ++i) {
      states.push_back(viewer_->List()->topLevelItem(i)->text(4).toStdString());
    }
    return states;
  }

  // QTest sends a real press and release, so the button's clicked signal fires as it would for a
  // user.
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // A new viewer's wizard for a new item, moved on to `page` (1 to 3).
  ScheduleWizardDialog* NewItemWizard(int page) {
    OpenViewer();
    // Drops the "PH1" that opening queued, so sent_ holds only what the wizard sends.
    sent_.clear();
    Click(viewer_->NewButton());
    ScheduleWizardDialog* wizard = viewer_->Wizard();
    // The wizard starts on page 1, so reaching page 3 takes two Next clicks.
    for (int i = 1; i < page; ++i) Click(wizard->NextButton());
    return wizard;
  }
  // Making a row current is what drives the Edit, Delete and State buttons.
  void Select(int row) { viewer_->List()->setCurrentItem(viewer_->List()->topLevelItem(row)); }

  test::IsolatedEnvironment env_;
  std::vector<std::string> sent_;
  std::string running_;
  // Neither camera is always on; a test that needs one flips it before the viewer opens.
  std::vector<ScheduleCameraRow> cameras_{{1, "Demo camera 1", false}, {2, "Demo camera 2", false}};
  QPointer<ScheduleViewerDialog> viewer_;
};

TEST_F(SchedulerWindowsTest, FinishingTheWizardsDefaultsAddsADailyRecordingOfBothCameras) {
  OpenViewer();
  sent_.clear();
  Click(viewer_->NewButton());
  // A QPointer, so the wizard's deferred deletion after finishing can be observed.
  QPointer<ScheduleWizardDialog> wizard = viewer_->Wizard();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->windowTitle().toStdString(), Text("shd_10"));
  EXPECT_FALSE(wizard->BackButton()->isEnabled());
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  // On the last page Next carries the finish text.
  EXPECT_EQ(wizard->NextButton()->text().toStdString(), Text("btn_4"));
  Click(wizard->NextButton());
  // The defaults (daily, all day, record, both cameras) go out as exactly one command.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2100002359=112"}));
  // The finished wizard is only scheduled for deletion, so deferred deletes must run before the
  // QPointer reads as null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(wizard);
  ASSERT_EQ(viewer_->List()->topLevelItemCount(), 1);
  // The added row is selected, and its camera column lists both ids.
  EXPECT_TRUE(viewer_->List()->topLevelItem(0)->isSelected());
  EXPECT_EQ(viewer_->List()->topLevelItem(0)->text(3).toStdString(), "1, 2");
  EXPECT_FALSE(viewer_->EmptyListHint()->isVisible());
}

TEST_F(SchedulerWindowsTest, TheWizardRefusesAPastDateAnEmptyTimeRangeAndADuplicate) {
  // Written before opening, so the viewer lists this item and the later duplicate check has
  // something to match.
  WriteSetting(cfg::kSchedulerItems, "2100002359", "11");
  OpenViewer();
  sent_.clear();
  Click(viewer_->NewButton());
  ScheduleWizardDialog* wizard = viewer_->Wizard();
  wizard->DateChoice()->setChecked(true);
  EXPECT_TRUE(wizard->DatePicker()->isEnabled());
  EXPECT_FALSE(wizard->WeekdayList()->isEnabled());
  // Yesterday. The wizard still moves on; the date is judged only at finish.
  wizard->DatePicker()->setDate(QDate::currentDate().addDays(-1));
  Click(wizard->NextButton());
  wizard->TimeChoice()->setChecked(true);
  wizard->FromPicker()->setTime(QTime(10, 0));
  wizard->ToPicker()->setTime(QTime(10, 0));
  // Page 2 to page 3, and then finish on the next click.
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].text.toStdString(), Text("shd_34"));
  // The refusal returns the wizard to the page holding the date choice.
  EXPECT_EQ(wizard->CurrentPage(), wizard->DateChoice()->parentWidget());

  wizard->DatePicker()->setDate(QDate::currentDate());  // today is accepted
  // Page 1 to 2, 2 to 3, then finish: a 10:00 to 10:00 range is empty and is refused next.
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  ASSERT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(MessageBoxes::History()[1].text.toStdString(), Text("shd_12"));
  EXPECT_EQ(wizard->CurrentPage(), wizard->TimeChoice()->parentWidget());
  // Neither refusal queued a command.
  EXPECT_TRUE(sent_.empty());

  // The same days, time and action as the listed item.
  wizard->DailyChoice()->setChecked(true);
  wizard->AllDayChoice()->setChecked(true);
  // The wizard is still on the time page, so one Next reaches page 3 and the next one finishes.
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  ASSERT_EQ(MessageBoxes::History().size(), 3u);
  EXPECT_EQ(MessageBoxes::History()[2].text.toStdString(), Text("shd_33"));
  EXPECT_TRUE(sent_.empty());
  // The duplicate is refused even though its cameras differ from the stored item's, and no row is
  // added.
  EXPECT_EQ(viewer_->List()->topLevelItemCount(), 1);
}

TEST_F(SchedulerWindowsTest, MotionChoiceNeedsACheckedCameraAndKeepsAlwaysOnCamerasChecked) {
  // Set before the wizard opens, so the camera list is built with camera 2 marked as always on.
  cameras_[1].alwaysOn = true;
  ScheduleWizardDialog* wizard = NewItemWizard(3);
  wizard->MotionChoice()->setChecked(true);
  EXPECT_NE(wizard->ActionsLabel()->text().toStdString().find(Text("none")), std::string::npos);
  QListWidget* list = wizard->CamerasList();
  list->item(0)->setCheckState(Qt::Unchecked);
  list->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);  // watched anyway
  // Next stays enabled because the always-on camera still counts as ticked.
  EXPECT_TRUE(wizard->NextButton()->isEnabled());
  wizard->RecordChoice()->setChecked(true);
  // Under recording, the always-on camera can be unticked.
  list->item(1)->setCheckState(Qt::Unchecked);
  // Recording with no camera ticked records every camera, and the page says so.
  EXPECT_TRUE(wizard->NextButton()->isEnabled());
  EXPECT_TRUE(wizard->EveryCameraNote()->isVisible());
  wizard->MotionChoice()->setChecked(true);
  // The every-camera note belongs only to recording, so it hides under motion.
  EXPECT_FALSE(wizard->EveryCameraNote()->isVisible());
  list->item(0)->setCheckState(Qt::Checked);
  Click(wizard->NextButton());
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2200002359=11"}));
}

// Finish with nothing ticked: for recording it means every camera, also when no camera is in use
// at all; for motion it needs a camera.
TEST_F(SchedulerWindowsTest, RecordingWithNoCameraTickedRecordsEveryCamera) {
  // The same steps run twice; the second pass has no cameras at all, so the camera list is empty.
  for (const bool camerasInUse : {true, false}) {
    SCOPED_TRACE(camerasInUse ? "two cameras in use" : "no camera in use");
    if (!camerasInUse) cameras_.clear();
    // Removes the item the first pass added; otherwise the second finish would be refused as a
    // duplicate.
    DeleteSetting(cfg::kSchedulerItems, "2100002359");
    ScheduleWizardDialog* wizard = NewItemWizard(3);
    QListWidget* list = wizard->CamerasList();
    // With no cameras in use the loop does nothing, and the list is already empty.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(wizard->EveryCameraNote()->isVisible());
    wizard->MotionChoice()->setChecked(true);
    // Motion with nothing ticked cannot finish.
    EXPECT_FALSE(wizard->NextButton()->isEnabled());
    wizard->RecordChoice()->setChecked(true);
    ASSERT_TRUE(wizard->NextButton()->isEnabled());
    Click(wizard->NextButton());
    EXPECT_EQ(sent_, (std::vector<std::string>{"PI2100002359=1"}));
    ASSERT_EQ(viewer_->List()->topLevelItemCount(), 1);
    // The camera column shows the localized "All" in place of ids.
    EXPECT_EQ(viewer_->List()->topLevelItem(0)->text(3).toStdString(), Text("All"));
    // A fresh viewer opens in the next pass; the QPointer then reads null, so TearDown's delete
    // does nothing.
    delete viewer_.data();
  }
}

// A time is typed straight after choosing Time, or after clicking into a box: no arrow key first.
TEST_F(SchedulerWindowsTest, TimesAreTypedWithoutSelectingTheHourFirst) {
  ScheduleWizardDialog* wizard = NewItemWizard(2);
  // Keyboard focus only moves inside an active window, so the focus and typing checks below depend
  // on this wait.
  wizard->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wizard, test::kDeadlineMs));
  QRadioButton* time = wizard->TimeChoice();
  QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(6, time->height() / 2));  // on its mark
  // Choosing Time moves focus straight into the start picker.
  ASSERT_EQ(QApplication::focusWidget(), wizard->FromPicker());
  // "0930" is typed with no section selected first, and it lands as 09:30.
  QTest::keyClicks(wizard->FromPicker(), "0930");
  EXPECT_EQ(wizard->FromPicker()->time(), QTime(9, 30));

  // A click into the end's hour, then its minutes: each click selects the part it hits.
  auto* toText = wizard->ToPicker()->findChild<QLineEdit*>();
  ASSERT_NE(toText, nullptr);
  const int middle = toText->height() / 2;
  // x = 4 falls on the hour digits.
  QTest::mouseClick(toText, Qt::LeftButton, {}, QPoint(4, middle));
  QTest::keyClicks(wizard->ToPicker(), "17");
  EXPECT_EQ(wizard->ToPicker()->time().hour(), 17);
  QTest::mouseClick(toText, Qt::LeftButton, {},
                    QPoint(toText->fontMetrics().horizontalAdvance("17:") + 6, middle));
  QTest::keyClicks(wizard->ToPicker(), "45");
  EXPECT_EQ(wizard->ToPicker()->time(), QTime(17, 45));
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  // The chosen times show up in the key as 0930 and 1745, where the all-day default carries 0000
  // and 2359.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2109301745=112"}));
}

TEST_F(SchedulerWindowsTest, AnEmptyViewerDisablesItsRowButtonsAndAsksForRunningItems) {
  OpenViewer();
  EXPECT_TRUE(viewer_->EmptyListHint()->isVisible());
  EXPECT_EQ(viewer_->EmptyListHint()->text().toStdString(), Text("shd_emptyList"));
  // Opening asks once for the running items.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PH1"}));
  EXPECT_FALSE(viewer_->EditButton()->isEnabled());
  EXPECT_FALSE(viewer_->DeleteButton()->isEnabled());
  // With no row, none of the row buttons is enabled.
  EXPECT_FALSE(viewer_->StateButton()->isEnabled());
  EXPECT_EQ(viewer_->StateButton()->text().toStdString(), Text("shd_5"));
  EXPECT_EQ(viewer_->windowTitle().toStdString(), Text("shd_25"));
}

TEST_F(SchedulerWindowsTest, RunningRepliesShowStatesAndAreAskedAgainAfterEachReply) {
  // Three items; the third is the one the state column later shows as off.
  WriteSetting(cfg::kSchedulerItems, "2100002359", "113");
  WriteSetting(cfg::kSchedulerItems, "2200002359", "12");
  WriteSetting(cfg::kSchedulerItems, "31308001730", "0");
  OpenViewer();
  sent_.clear();
  // Only the first two keys are reported running.
  Reply("2100002359;2200002359");
  EXPECT_EQ(States(), (std::vector<std::string>{Text("shd_3"), Text("shd_3"), Text("shd_2")}));
  // Each reply restarts the refresh timer with the full interval.
  EXPECT_TRUE(viewer_->RefreshTimer()->isActive());
  EXPECT_EQ(viewer_->RefreshTimer()->interval(), ScheduleViewerDialog::kRefreshMs);
  // Restarting with 0 lets the timeout fire at once instead of waiting kRefreshMs.
  viewer_->RefreshTimer()->start(0);
  // qWaitFor keeps processing events until the refresh queues its request or the deadline passes.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !sent_.empty(); }, test::kDeadlineMs));
  EXPECT_EQ(sent_, (std::vector<std::string>{"PH1"}));

  Select(0);
  EXPECT_EQ(viewer_->StateButton()->text().toStdString(), Text("shd_5"));
  // Each click of the state button toggles the item and queues a command for its key.
  Click(viewer_->StateButton());
  EXPECT_EQ(States()[0], Text("shd_2"));
  EXPECT_EQ(viewer_->StateButton()->text().toStdString(), Text("shd_4"));
  Click(viewer_->StateButton());
  // Switched back on, the row is not shown as running until a reply says so.
  EXPECT_EQ(States()[0], Text("shd_1"));
  // Switching back on sends the item's stored value again.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PH1", "PI2100002359=0", "PI2100002359=113"}));
  // An empty reply means nothing runs: the two switched-on rows change state and the off row stays
  // as it was.
  Reply("");
  EXPECT_EQ(States(), (std::vector<std::string>{Text("shd_1"), Text("shd_1"), Text("shd_2")}));
}

TEST_F(SchedulerWindowsTest, DeletingAsksAndKeepsARowSelected) {
  WriteSetting(cfg::kSchedulerItems, "2100002359", "1");
  WriteSetting(cfg::kSchedulerItems, "2200002359", "1");
  WriteSetting(cfg::kSchedulerItems, "31308001730", "0");
  OpenViewer();
  sent_.clear();
  Select(2);
  // Nothing is queued, so the box answers No and the row stays.
  Click(viewer_->DeleteButton());  // answered No
  EXPECT_EQ(viewer_->List()->topLevelItemCount(), 3);
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  Click(viewer_->DeleteButton());
  EXPECT_TRUE(sent_.empty());  // an item that is off is removed from the settings directly
  // The default "gone" is returned only because the key no longer exists.
  EXPECT_EQ(ReadSetting(cfg::kSchedulerItems, "31308001730", "gone"), "gone");
  ASSERT_EQ(viewer_->List()->topLevelItemCount(), 2);
  // After the last row is deleted, the selection moves to the new last row.
  EXPECT_TRUE(viewer_->List()->topLevelItem(1)->isSelected());
  // The first, unanswered box carries the delete title.
  EXPECT_EQ(MessageBoxes::History()[0].title.toStdString(), Text("shd_9"));
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  Click(viewer_->DeleteButton());
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  Click(viewer_->DeleteButton());
  // Deleting switched-on items goes through commands, in the order the rows were deleted: the
  // selected last row first.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2200002359=3", "PI2100002359=3"}));
  // With the list empty the row buttons are off, and the state button shows its default text.
  EXPECT_FALSE(viewer_->EditButton()->isEnabled());
  EXPECT_EQ(viewer_->StateButton()->text().toStdString(), Text("shd_5"));
}

TEST_F(SchedulerWindowsTest, EditingAnOffItemToANewTimeReplacesItAndKeepsItOff) {
  // An off item whose stored value the wizard turns into motion with only camera 2 ticked.
  WriteSetting(cfg::kSchedulerItems, "2200002359", "02");
  OpenViewer();
  sent_.clear();
  Select(0);
  Click(viewer_->EditButton());
  ScheduleWizardDialog* wizard = viewer_->Wizard();
  // Editing uses a different title from a new item.
  EXPECT_EQ(wizard->windowTitle().toStdString(), Text("shd_11"));
  EXPECT_TRUE(wizard->MotionChoice()->isChecked());
  EXPECT_EQ(wizard->CamerasList()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(wizard->CamerasList()->item(1)->checkState(), Qt::Checked);
  // Page 1 to page 2, the time page.
  Click(wizard->NextButton());
  wizard->TimeChoice()->setChecked(true);
  wizard->FromPicker()->setTime(QTime(9, 0));
  wizard->ToPicker()->setTime(QTime(10, 30));
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  // The key changes, so one command names the new key and carries the replaced key after its
  // value.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PI2209001030=42200002359|2"}));
  ASSERT_EQ(viewer_->List()->topLevelItemCount(), 1);
  EXPECT_EQ(States(), (std::vector<std::string>{Text("shd_2")}));
  // The row now has the key built from the new times.
  EXPECT_EQ(viewer_->list().rows()[0].key(), "2209001030");

  // Opening it again and finishing without a change sends nothing.
  sent_.clear();
  Click(viewer_->EditButton());
  wizard = viewer_->Wizard();
  // Page 1 to 2, 2 to 3, then finish with nothing changed.
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  Click(wizard->NextButton());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(SchedulerWindowsTest, ClosingSaysSoAndAReplyAfterDisablingShowsNothing) {
  WriteSetting(cfg::kSchedulerItems, "2100002359", "1");
  OpenViewer();
  // DisableControls empties the list.
  viewer_->DisableControls();
  // The hint stays hidden even though the list is empty.
  EXPECT_FALSE(viewer_->EmptyListHint()->isVisible()) << "New waits for the service";
  Reply("2100002359");
  // A reply that arrives while disabled neither refills the list nor restarts the refresh timer.
  EXPECT_EQ(viewer_->List()->topLevelItemCount(), 0);
  EXPECT_FALSE(viewer_->RefreshTimer()->isActive());
  // Enabling reloads the stored item.
  viewer_->EnableControls();
  EXPECT_EQ(viewer_->List()->topLevelItemCount(), 1);
  sent_.clear();
  viewer_->close();
  // Closing tells the main window it no longer wants running-item replies.
  EXPECT_EQ(sent_, (std::vector<std::string>{"PH0"}));
}

TEST_F(SchedulerWindowsTest, ThePlanShowsTheWeekOfTheSwitchedOnItems) {
  WriteSetting(cfg::kSchedulerItems, "2100001200", "11");
  WriteSetting(cfg::kSchedulerItems, "2200002359", "12");
  WriteSetting(cfg::kSchedulerItems, "2112002359", "02");
  OpenViewer();
  const WeekPlan& plan = viewer_->Plan()->plan();
  // The plan starts today and covers kPlanDays days.
  EXPECT_EQ(plan.first, Today());
  for (int day = 0; day < kPlanDays; ++day) {
    // Spans are in minutes of the day: the 0000 to 1200 item fills 0 to 720, and the rest of the
    // day up to 1440 is a second span.
    EXPECT_EQ(plan.spans[0][day], (std::vector<PlanSpan>{{0, 720, true, false, false},
                                                         {720, 1440, false, false, false}}));
    // The 0000 to 2359 item covers its slot up to 1440.
    EXPECT_EQ(plan.spans[1][day], (std::vector<PlanSpan>{{0, 1440, false, true, false}}));
  }
  // Switching the off item on adds its recording to slot 2 from noon, overlapping the watching.
  Select(viewer_->list().IndexOf("2112002359"));
  Click(viewer_->StateButton());
  // Only the first day is checked after the switch.
  EXPECT_EQ(viewer_->Plan()->plan().spans[1][0],
            (std::vector<PlanSpan>{{0, 720, false, true, false}, {720, 1440, true, true, true}}));
}

}  // namespace
}  // namespace orvane
