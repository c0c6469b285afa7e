// The tip with a "Don't remind me" box: what it stores, and how its callers are answered.

#include "widgets/notice_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

constexpr char kKey[] = "motiondetectoron";
constexpr char kTip[] = "Motion detection records on motion.";

class NoticeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override {
    MessageBoxes::ClearTestState();
    MessageBoxes::SetTestMode(false);
  }
  test::IsolatedEnvironment env_;
};

TEST_F(NoticeDialogTest, RemembersDontRemindMeOnlyWhenTicked) {
  {
    NoticeDialog dialog;
    dialog.Prepare("Tips", kTip, kKey);
    EXPECT_TRUE(dialog.ShouldShow());
    EXPECT_EQ(dialog.NotifyCheck()->text(), Q(Text("notify_dontremind")));
    dialog.CancelButton()->click();
    EXPECT_EQ(ReadSetting(cfg::kNotification, kKey, "unset"), "unset");
  }
  {
    NoticeDialog dialog;
    dialog.Prepare("Tips", kTip, kKey);
    dialog.NotifyCheck()->setChecked(true);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadSetting(cfg::kNotification, kKey, "unset"), "0");
  }
  NoticeDialog dialog;
  dialog.Prepare("Tips", kTip, kKey);
  EXPECT_FALSE(dialog.ShouldShow());
}

// Confirm in the test mode of the message boxes: the tip is recorded and answered like a box, and a
// tip switched off is neither shown nor recorded.
TEST_F(NoticeDialogTest, ConfirmAnswersLikeABoxAndSkipsATipSwitchedOff) {
  EXPECT_FALSE(NoticeDialog::Confirm(nullptr, "Tips", kTip, kKey)) << "nothing queued: Cancel";
  MessageBoxes::QueueAnswer(QMessageBox::Ok);
  EXPECT_TRUE(NoticeDialog::Confirm(nullptr, "Tips", kTip, kKey));
  ASSERT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(MessageBoxes::History()[1].title, "Tips");
  EXPECT_EQ(MessageBoxes::History()[1].text, kTip);
  EXPECT_EQ(MessageBoxes::History()[1].buttons, QMessageBox::Ok | QMessageBox::Cancel);

  WriteSetting(cfg::kNotification, kKey, std::string_view("0"));
  EXPECT_TRUE(NoticeDialog::Confirm(nullptr, "Tips", kTip, kKey));
  EXPECT_EQ(MessageBoxes::History().size(), 2u);
}

// The real window: the user ticks the box and presses OK; the caller goes on, and the next time
// the tip does not open at all.
TEST_F(NoticeDialogTest, ConfirmShowsTheWindowUntilTheUserSwitchesItOff) {
  MessageBoxes::SetTestMode(false);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<NoticeDialog*>(modal);
    if (dialog == nullptr) {
      if (modal != nullptr) modal->close();
      ADD_FAILURE() << "the tip did not open";
      return;
    }
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), "Tips");
    EXPECT_EQ(dialog->Message(), kTip);
    dialog->NotifyCheck()->setChecked(true);
    dialog->OkButton()->click();
  });
  EXPECT_TRUE(NoticeDialog::Confirm(nullptr, "Tips", kTip, kKey));
  EXPECT_TRUE(shown);
  EXPECT_EQ(ReadSetting(cfg::kNotification, kKey, "unset"), "0");
  // Switched off: Confirm returns without a window (a window would wait for a click forever).
  EXPECT_TRUE(NoticeDialog::Confirm(nullptr, "Tips", kTip, kKey));
  QApplication::processEvents();
}

}  // namespace
}  // namespace orvane
