// The export: the settings dialog, the save dialog's answer, the command the page queues, and the
// progress window driven by the service's PY replies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <optional>

#include "base/l10n.h"
#include "page_fixture.h"
#include "recordings/gui/day_grid_view.h"
#include "recordings/gui/export_dialog.h"
#include "recordings/gui/export_flow.h"
#include "recordings/gui/export_progress_window.h"
#include "recordings/video_codecs.h"
#include "servicelink/day_record.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

using B = RecordingsPage::Button;
using test::TodayKey;

// Answers the settings dialog as a user would: the camera entry `camera`, then OK.
void AnswerSettings(int cameraEntry, bool* seen) {
  // The answer is posted with a zero-delay timer so that it runs inside the modal dialog's event
  // loop, after the export click has opened the dialog. If no ExportDialog is the active modal
  // widget when it fires, nothing is answered and *seen keeps its value, which the callers' checks
  // on seen catch.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<ExportDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    *seen = true;
    dialog->Cameras()->setCurrentIndex(cameraEntry);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
}

// Adds to the page fixture a day list for today with runs at 07:10 and 07:40, and a progress
// window bound to the fixture's export job.
class ExportTest : public test::RecordingsPageFixture {
 protected:
  void SetUp() override {
    RecordingsPageFixture::SetUp();
    // The page is shown first so that it asks for today's list, which the list handed to the
    // tracker then answers.
    page.PageShown();
    const QDate today = QDate::currentDate();
    DayRecord day{today.year(), today.month(), today.day(), {}};
    day.kinds[7][10] = day.kinds[7][40] = 1;
    status.SetRecordingsList(DayRecordBytes(day));
    // Opening a run from the list closes the gate until a picture shows (see the recordings page
    // test), so it is reopened to let the first press through without pictures.
    gate.SetOpen(true);
  }

  test::TempDir folder;
  ExportProgressWindow progress{job, nullptr};
};

TEST_F(ExportTest, TheSettingsAndTheFileMakeTheExportCommand) {
  // The hour item 07, after 0710 and 0740: the whole hour is exported.
  const auto& items = page.Logic().Items();
  // The hour item 07 and its two runs, 0710 and 0740.
  ASSERT_EQ(items.size(), 3u);
  // The point lies on the grid row of hour 7; the assertion below checks that it selects the hour
  // item and not a run.
  QTest::mouseClick(page.Grid(), Qt::LeftButton, {}, QPoint(32 + 3 * 30, 3 + 15 * 7 + 7));
  ASSERT_EQ(page.SelectedKey(), TodayKey("07"));
  // Selecting the item starts its playback and closes the gate again, so it is reopened before the
  // export press.
  gate.SetOpen(true);

  const auto codecs = VideoCodecList(Text("videoExport_CodecUncompressed"));
  // The command below expects codecFCC=0, so the last codec in the list has the code 0.
  WriteSetting(cfg::kCodecFcc, static_cast<int>(codecs.back().fourCC));
  folder.write("clip.avi", "an older export");
  // The answer lacks the extension; the page adds .avi, finds the older clip.avi and asks whether
  // to replace it, and the queued Yes answers that question.
  MessageBoxes::QueueFileAnswer((folder / "clip").string().c_str());
  MessageBoxes::QueueAnswer(QMessageBox::Yes);  // replace clip.avi, which the save dialog missed
  bool seen = false;
  // Camera entry 2 of the dialog; the command expects camera=2.
  AnswerSettings(2, &seen);
  QTest::mouseClick(page.PlayerButton(B::kExport), Qt::LeftButton);
  ASSERT_TRUE(seen);
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().text,
            Q(Text("videoExport_ReplaceFile")).arg("clip.avi"));

  ASSERT_TRUE(job.Exporting());
  const std::string target = (folder / "clip.avi").string();
  EXPECT_EQ(job.TargetFile(), target);
  // The older file is removed before the export starts.
  EXPECT_FALSE(std::filesystem::exists(target)) << "the older file makes room";
  const std::string& command = queued.back();
  // The window= value is not pinned by the test, so only the text before it and the fields after
  // it are compared.
  EXPECT_TRUE(command.starts_with("PY camera=2|codecFCC=0|window=")) << command;
  // records lists both runs of the hour joined by ';', and hour=1 goes with the hour item being
  // chosen.
  EXPECT_NE(
      command.find("|filename=" + target + "|records=" + TodayKey("0710") + ";" + TodayKey("0740") +
                   "|hour=1|textRecording=" + Text("videoExport_textRecording")),
      std::string::npos)
      << command;
  // While the job runs, export and delete stay disabled and the progress timer runs, but the
  // window stays hidden until the service answers (it appears after "started" in the progress
  // test).
  EXPECT_FALSE(page.PlayerButton(B::kExport)->isEnabled());
  EXPECT_FALSE(page.PlayerButton(B::kDelete)->isEnabled());
  EXPECT_TRUE(progress.Timer().isActive());
  EXPECT_FALSE(progress.isVisible());

  // A second export or a delete waits for this one.
  const size_t before = queued.size();
  // ActionHome selects another item, whose playback queues three commands; the second export press
  // adds nothing more while the first job runs.
  page.RunHotKey("ActionHome");
  gate.SetOpen(true);
  QTest::mouseClick(page.PlayerButton(B::kExport), Qt::LeftButton);
  EXPECT_EQ(queued.size(), before + 3) << "only the new item's playback";
}

TEST_F(ExportTest, CancelledDialogsAndUnusableFilesQueueNothing) {
  const size_t before = queued.size();
  // The settings dialog cancelled (the test's dialog answer closes it with Escape).
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
  });
  QTest::mouseClick(page.PlayerButton(B::kExport), Qt::LeftButton);
  bool seen = false;
  // No file answer is queued, so the save dialog yields no file and the export ends there.
  AnswerSettings(0, &seen);  // the save dialog cancelled: no file answer queued
  QTest::mouseClick(page.PlayerButton(B::kExport), Qt::LeftButton);
  EXPECT_TRUE(seen);
  // The command's fields are separated by '|'; a name holding one is refused, and the errorName
  // message is the last shown.
  MessageBoxes::QueueFileAnswer((folder / "a|b.avi").string().c_str());
  AnswerSettings(0, &seen);
  QTest::mouseClick(page.PlayerButton(B::kExport), Qt::LeftButton);
  // None of the three attempts queued a command or started a job.
  EXPECT_EQ(queued.size(), before);
  EXPECT_FALSE(job.Exporting());
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().text.toStdString(),
            Text("videoExport_result_errorName"));
}

// Each case puts something at clip.avi, answers the save dialog with `typed` and, when given, the
// page's replace question. It then checks whether the export started, whether the name was
// cleared, that the linked file elsewhere is untouched, and which message came last.
TEST_F(ExportTest, WhatHasTheNameIsReplacedOnlyWithTheUsersConsent) {
  namespace fs = std::filesystem;
  test::TempDir elsewhere;
  elsewhere.write("other.avi", "another user's file");
  const fs::path target = folder / "clip.avi";
  enum class There { kFile, kLink, kDanglingLink, kFolder };
  struct Case {
    There there;
    const char* typed;  // the save dialog asked about a name that has the suffix
    std::optional<QMessageBox::StandardButton> answer;  // to the panel's own question
    bool exported;
    const char* message;  // the key of the last message shown, when one is
  };
  // Typing the name with its suffix means the save dialog already asked, so the page asks nothing
  // more (answer nullopt); typing "clip" lets the page add .avi and ask itself.
  const Case cases[] = {
      {There::kFile, "clip", QMessageBox::No, false, "videoExport_ReplaceFile"},
      {There::kFile, "clip", QMessageBox::Yes, true, "videoExport_ReplaceFile"},
      {There::kFile, "clip.avi", std::nullopt, true, nullptr},
      // A link is replaced, not what it points to.
      {There::kLink, "clip", QMessageBox::Yes, true, "videoExport_ReplaceFile"},
      {There::kLink, "clip.avi", std::nullopt, true, nullptr},
      {There::kDanglingLink, "clip", QMessageBox::Yes, true, "videoExport_ReplaceFile"},
      // Something that cannot be removed: a clear error, and no export.
      {There::kFolder, "clip.avi", std::nullopt, false, "videoExport_result_errorFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(static_cast<int>(c.there)));
    // Cleared at each turn so the cases do not see each other's leftovers; remove_all removes a
    // link itself without following it.
    fs::remove_all(target);
    if (c.there == There::kFile) folder.write("clip.avi", "an older export");
    if (c.there == There::kLink) fs::create_symlink(elsewhere / "other.avi", target);
    if (c.there == There::kDanglingLink) fs::create_symlink(elsewhere / "none.avi", target);
    // A folder with content sits at the name; the table expects errorFile and no export.
    if (c.there == There::kFolder) fs::create_directories(target / "inside");
    MessageBoxes::ClearTestState();
    MessageBoxes::QueueFileAnswer((folder / c.typed).string().c_str());
    if (c.answer) MessageBoxes::QueueAnswer(*c.answer);
    const size_t before = queued.size();
    bool seen = false;
    AnswerSettings(0, &seen);
    // RunExport is called directly with one run and camera 0, without the grid; the settings
    // dialog is still answered with entry 0.
    RunExport(&page, job, ExportSelection{{TodayKey("0710")}, false}, CameraChoices{{0}, 0});
    ASSERT_TRUE(seen);

    EXPECT_EQ(job.Exporting(), c.exported);
    EXPECT_EQ(queued.size() > before, c.exported);
    // symlink_status counts a dangling link as present, so this checks the name itself: it is gone
    // exactly when the export started.
    EXPECT_EQ(fs::exists(fs::symlink_status(target)), !c.exported);
    EXPECT_EQ(elsewhere.read("other.avi"), "another user's file");
    QString shown;  // the last message box, not the save dialog
    // The history also holds the save dialog's file answer; only boxes of kind Message count.
    for (const auto& box : MessageBoxes::History()) {
      if (box.kind == MessageBoxes::Kind::Message) shown = box.text;
    }
    QString expected;
    if (c.message != nullptr) expected = Q(Text(c.message));
    // A message with a %1 place is given the bare name clip.avi.
    if (expected.contains("%1")) expected = expected.arg("clip.avi");
    EXPECT_EQ(shown, expected);
    // A running job is ended with a "stopped" reply, since a job still exporting would hold back
    // the next case's export.
    if (job.Exporting()) job.Reply("stopped");
  }
}

// Replies are posted, so they take effect only once events are processed; each check waits with
// qWaitFor.
TEST_F(ExportTest, TheProgressWindowFollowsTheServicesReplies) {
  const std::string target = (folder / "clip.avi").string();
  // Start takes the command and the target file and returns true when the job starts.
  ASSERT_TRUE(job.Start("PY camera=0", target));
  progress.PostReply("started");
  EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isVisible(); }, test::kDeadlineMs));
  // PY stop=0 is the query the timer sends, and the cancel button below sends PY stop=1.
  EXPECT_TRUE(QTest::qWaitFor([&] { return queued.back() == "PY stop=0"; }, test::kDeadlineMs))
      << "the timer asks for progress";
  progress.PostReply("progress 400");
  EXPECT_TRUE(QTest::qWaitFor([&] { return progress.Bar()->value() == 400; }, test::kDeadlineMs));
  QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(queued.back(), "PY stop=1");

  // The target exists before "success" arrives; the result message names it.
  folder.write("clip.avi", "frames");
  progress.PostReply("success");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !job.Exporting(); }, test::kDeadlineMs));
  EXPECT_FALSE(progress.isVisible());
  ASSERT_FALSE(MessageBoxes::History().empty());
  const MessageBoxes::Shown& result = MessageBoxes::History().back();
  EXPECT_EQ(result.text.toStdString(), Text("videoExport_result_success") + "\n\n" + target)
      << "the message names the file";
  EXPECT_EQ(result.buttons, QMessageBox::Ok | QMessageBox::Open) << "and offers its folder";
  EXPECT_EQ(result.title.toStdString(), Text("videoExport_Title"));
  // The progress timer is polled as well, since it stops after the job ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !progress.Timer().isActive(); }, test::kDeadlineMs));
}

TEST(ExportDialogTest, OffersTheCamerasAndKeepsTheChosenCodec) {
  test::IsolatedEnvironment env;
  InitFolders();
  const std::vector<VideoCodec> codecs = {
      {FourCC("MSVC"), "Video 1"}, {FourCC("DIVX"), "MPEG-4"}, {0, "Uncompressed"}};
  // Camera choices {0, 3} with entry 1 chosen, three codecs, and codec row 1 preselected.
  ExportDialog dialog(nullptr, {{0, 3}, 1}, codecs, 1);
  EXPECT_EQ(dialog.Cameras()->count(), 2);
  EXPECT_EQ(dialog.Cameras()->itemText(1).toStdString(), Text("hint_quad3"));
  EXPECT_EQ(dialog.Camera(), 3);
  EXPECT_EQ(dialog.Codecs()->currentRow(), 1);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_EQ(dialog.OkButton()->text().toStdString(), Text("btn_11"));
  dialog.Codecs()->setCurrentRow(2);
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Pressing OK stores the chosen codec's four-character code: row 2's is 0, row 0's is MSVC's.
  EXPECT_EQ(ReadSetting(cfg::kCodecFcc), 0);
  dialog.Codecs()->setCurrentRow(0);
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(static_cast<uint32_t>(ReadSetting(cfg::kCodecFcc)), FourCC("MSVC"));
}

TEST(ExportDialogTest, ACopyAsRecordedIsOfferedForOneCameraAndNeedsNoCodec) {
  test::IsolatedEnvironment env;
  InitFolders();
  // Codec row -1 leaves no codec selected, so OK starts disabled; entry 0 is camera 0, which the
  // assertion's message calls all four cameras.
  ExportDialog dialog(nullptr, {{0, 2}, 0}, {{FourCC("MSVC"), "Video 1"}}, -1);
  EXPECT_FALSE(dialog.AsRecordedBox()->isEnabled()) << "all four cameras";
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  dialog.Cameras()->setCurrentIndex(1);
  ASSERT_TRUE(dialog.AsRecordedBox()->isEnabled());
  dialog.AsRecordedBox()->setChecked(true);
  // Checking the as-recorded box disables the codec list and enables OK although no codec row is
  // selected.
  EXPECT_FALSE(dialog.Codecs()->isEnabled());
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.AsRecorded());
  // MakeExportRequest replaces the dialog's codec with H264 for an as-recorded copy, and
  // StartExport writes asRecorded=1 into the command.
  const ExportRequest request =
      MakeExportRequest({{"20261213.1000"}, false}, dialog.Camera(), dialog.CodecFourCC(),
                        dialog.AsRecorded(), 7, "/tmp/a.avi");
  EXPECT_EQ(request.codecFourCC, FourCC("H264"));
  EXPECT_NE(StartExport(request).find("|asRecorded=1"), std::string::npos);
  // Going back to entry 0 turns AsRecorded off again, since it is offered for one camera only.
  dialog.Cameras()->setCurrentIndex(0);
  EXPECT_FALSE(dialog.AsRecorded());
}

}  // namespace
}  // namespace orvane
