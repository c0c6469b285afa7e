// The camera settings window, the motion detector settings window and the area editor.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <string>
#include <vector>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "cameras/gui/area_editor_dialog.h"
#include "cameras/gui/camera_settings_dialog.h"
#include "cameras/gui/cameras_page.h"
#include "cameras/gui/motion_settings_dialog.h"
#include "servicelink/interface_gate.h"
#include "servicelink/motion_settings_text.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Each test gets an isolated environment with folders initialised and message boxes in test mode,
// so validation messages can be read back from History().
class MotionWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  // The motion settings of camera 1 in slot 1, queueing into queued_.
  MotionSettingsDialog* OpenMotionSettings() {
    // Only the queue link is set; the levels and motion slot callbacks stay empty.
    MotionWindowLinks links;
    links.queue = [this](const std::string& c) { queued_.push_back(c); };
    auto* dialog = new MotionSettingsDialog(nullptr, 0, "Demo camera 1", 1, links);
    dialog->show();
    return dialog;
  }

  test::IsolatedEnvironment env_;
  std::vector<std::string> queued_;
};

TEST_F(MotionWindowsTest, CameraSettingsRowsSendChangesAndCloseRestores) {
  auto* dialog = new CameraSettingsDialog(
      nullptr, [this](const std::string& c) { queued_.push_back(c); }, 77);
  // The s suffix keeps the embedded NUL that ends the "3|Desk cam" header; a plain char literal
  // would stop there. Rows after it are separated by ";".
  const std::string text =
      "3|Desk cam\0"
      "10|Brightness|0|255|1|128|0|;"
      "11|Mirror|0|1|0|1|0|"s;
  // Slot 2 given here shows as "[2]" before the camera name.
  dialog->LoadDeviceSettings(text, 2);
  dialog->LoadDeviceSettings(text, 2);  // a second reply adds no rows
  // Two inputs are listed, and the leading 1 becomes the current index.
  dialog->LoadCrossbar("1|Main view;Second view");
  dialog->show();
  // Row 10, ranging 0 to 255 at 128, becomes a slider; row 11, ranging 0 to 1, becomes a switch
  // box, and only row 10 shows its automatic box.
  QSlider* brightness = dialog->TrackBar(10);
  ASSERT_NE(brightness, nullptr);
  EXPECT_EQ(brightness->minimum(), 0);
  EXPECT_EQ(brightness->maximum(), 255);
  EXPECT_EQ(brightness->value(), 128);
  EXPECT_TRUE(dialog->AutoBox(10)->isVisible());
  EXPECT_FALSE(dialog->AutoBox(10)->isChecked());
  ASSERT_NE(dialog->SwitchBox(11), nullptr);
  EXPECT_TRUE(dialog->SwitchBox(11)->isChecked());
  EXPECT_FALSE(dialog->AutoBox(11)->isVisible());
  EXPECT_EQ(dialog->Logic().Rows().size(), 2u);
  EXPECT_EQ(dialog->InputList()->count(), 2);
  EXPECT_EQ(dialog->InputList()->currentIndex(), 1);
  EXPECT_TRUE(dialog->findChild<QGroupBox*>("inputGroup")->isVisible());
  EXPECT_EQ(dialog->findChild<QLabel*>("cameraNameLabel")->text(), "[2]  Desk cam");
  EXPECT_FALSE(dialog->SaveButton()->isEnabled());
  // The service's cameras have no dialog of their own: no button asks for one.
  for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isVisible() &&
                 button->text().toStdString() == Text("cameraStandardDialog"));
  }

  // Each change is queued at once as "PNs" with the header id, row id, value and automatic flag:
  // 130 gives "PNs3|10|130|0", and checking the automatic box turns the last field to 1.
  brightness->setValue(130);
  EXPECT_EQ(queued_, std::vector<std::string>{"PNs3|10|130|0"});
  EXPECT_TRUE(dialog->SaveButton()->isEnabled());
  QTest::mouseClick(dialog->AutoBox(10), Qt::LeftButton);
  EXPECT_EQ(queued_.back(), "PNs3|10|130|1");
  EXPECT_FALSE(brightness->isEnabled()) << "the automatic mode owns the value";
  // Cancel sends back the loaded value, 128 with automatic off.
  QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
  EXPECT_EQ(queued_.back(), "PNs3|10|128|0");
}

// HandleServiceMessage is called directly with each message code, so the page reads whatever was
// just stored in the tracker.
TEST_F(MotionWindowsTest, TheCamerasPageOpensTheWindowOnTheServiceReply) {
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status{link, gate, [] { return true; }, ""};
  CamerasPage page{nullptr, &link};
  page.SetServiceLink(&status, nullptr, &gate);
  // A webcam without settings: the information box instead of a window.
  status.SetDeviceSettings("");
  page.HandleServiceMessage(WM_DEVICE_SETTINGS, 0, 0);
  EXPECT_EQ(page.CameraSettings(), nullptr);
  ASSERT_FALSE(MessageBoxes::History().empty());
  EXPECT_EQ(MessageBoxes::History().back().text.toStdString(), Text("cam_16"));

  status.SetDeviceSettings(
      "0|Demo camera 1\0"
      "0|Brightness|0|255|1|128|0|"s);
  page.HandleServiceMessage(WM_DEVICE_SETTINGS, 0, 0);
  ASSERT_NE(page.CameraSettings(), nullptr);
  EXPECT_TRUE(page.CameraSettings()->isVisible());
  // Inputs that arrive after the window is open fill its input list.
  status.SetVideoInputs("0|Main view;Second view");
  page.HandleServiceMessage(WM_VIDEO_INPUTS, 0, 0);
  EXPECT_EQ(page.CameraSettings()->InputList()->count(), 2);
  page.CameraSettings()->close();
}

// Save stores the value under the camera's section, "0200" for 200, and queues nothing beyond the
// one command the slider move already sent.
TEST_F(MotionWindowsTest, CameraSettingsSaveStoresAndSendsNothingOnClose) {
  auto* dialog = new CameraSettingsDialog(
      nullptr, [this](const std::string& c) { queued_.push_back(c); }, 77);
  dialog->LoadDeviceSettings(
      "0|Demo camera 1\0"
      "0|Brightness|0|255|1|128|0|"s,
      1);
  dialog->show();
  dialog->TrackBar(0)->setValue(200);
  QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
  EXPECT_EQ(queued_, std::vector<std::string>{"PNs0|0|200|0"});
  EXPECT_EQ(ReadSetting("Camera|Demo camera 1", "0", ""), "0200");
}

TEST_F(MotionWindowsTest, MotionSettingsShowDefaultsAndSaveAsOneCommand) {
  // The address stored under Gate/Email is what the disabled address field shows when the window
  // opens.
  WriteSetting("Gate", "Email", "owner@example.com");
  std::vector<std::pair<int, bool>> motionSlots;
  MotionWindowLinks links;
  links.queue = [this](const std::string& c) { queued_.push_back(c); };
  // The dialog for camera index 1 reads the 50 in position 1 as its current level.
  links.levels = [] { return std::array<int, 4>{0, 50, 0, 0}; };
  links.setMotionSlot = [&](int slot, bool on) { motionSlots.push_back({slot, on}); };
  auto* dialog = new MotionSettingsDialog(nullptr, 1, "Demo camera 2", 2, links);
  dialog->show();
  EXPECT_FALSE(dialog->DetectionBox()->isChecked());
  EXPECT_EQ(dialog->ThresholdBar()->value(), 20);
  EXPECT_FALSE(dialog->RecordBox()->isChecked());
  EXPECT_FALSE(dialog->StopList()->isEnabled());
  EXPECT_EQ(dialog->StopList()->currentIndex(), 0);
  EXPECT_EQ(dialog->AddressEdit()->text(), "owner@example.com");
  EXPECT_FALSE(dialog->AddressEdit()->isEnabled());
  EXPECT_FALSE(dialog->SaveButton()->isEnabled());

  // The level indicator: threshold 30, level 50.
  dialog->ThresholdBar()->setValue(30);
  const QImage bar = dialog->LevelPicture()->pixmap().toImage();
  EXPECT_EQ(bar.pixelColor(59, 1), QColor(226, 223, 217));
  EXPECT_EQ(bar.pixelColor(59, 8), QColor(Qt::blue));
  EXPECT_EQ(bar.pixelColor(61, 8), QColor(Qt::red));
  EXPECT_EQ(bar.pixelColor(101, 8), QColor(Qt::white));

  dialog->DetectionBox()->setChecked(true);
  dialog->ThresholdBar()->setValue(35);
  dialog->RecordBox()->setChecked(true);
  dialog->StopList()->setCurrentIndex(1);
  dialog->SetAreaText("1|1|1|0|0|100|100");
  // Save returns true and sends everything as one "M" command equal to BuildMotionSettings of the
  // same values, stop index 1 meaning 120 seconds, and the motion slot link is told slot 2 is on.
  ASSERT_TRUE(dialog->SaveClicked());
  ASSERT_EQ(queued_.size(), 1u);
  MotionCommandSettings expected;
  expected.slot = 2;
  expected.detectionOff = false;
  expected.threshold = 35;
  expected.startRecording = true;
  expected.stopAfterSeconds = 120;
  expected.areaText = "1|1|1|0|0|100|100";
  EXPECT_EQ(queued_[0], "M" + BuildMotionSettings(expected));
  EXPECT_EQ(motionSlots, (std::vector<std::pair<int, bool>>{{2, true}}));
}

TEST_F(MotionWindowsTest, MotionSettingsRefuseBadAddressesAndRemindOfDetection) {
  MotionSettingsDialog* dialog = OpenMotionSettings();
  dialog->MailBox()->setChecked(true);
  // Each bad address is refused with a message containing the given text: one of only spaces, one
  // with a space inside, one without "@".
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {{"  ", "Email address cannot be empty."},
               {"ann smith@example.com", "valid e-mail address"},
               {"annexample.com", "valid e-mail address"}};
  // Detection is on here so the detection tip cannot come before the address check.
  dialog->DetectionBox()->setChecked(true);
  for (const auto& c : cases) {
    dialog->AddressEdit()->setText(c.address);
    EXPECT_FALSE(dialog->SaveClicked()) << c.address;
    ASSERT_FALSE(MessageBoxes::History().empty());
    EXPECT_TRUE(MessageBoxes::History().back().text.contains(c.shown)) << c.address;
  }
  EXPECT_TRUE(queued_.empty());

  // Actions on with detection off: the tip comes first, and Cancel keeps the window open.
  dialog->DetectionBox()->setChecked(false);
  dialog->AddressEdit()->setText("ann@example.com");
  // With no queued answer the tip is not accepted and nothing is saved; queuing Ok lets the same
  // save go through with the address in its command.
  EXPECT_FALSE(dialog->SaveClicked());
  EXPECT_EQ(MessageBoxes::History().back().title.toStdString(), Text("notify_tips"));
  EXPECT_EQ(MessageBoxes::History().back().text.toStdString(), Text("mdt_tipTurnMotionDetectorOn"));
  EXPECT_TRUE(queued_.empty());
  MessageBoxes::QueueAnswer(QMessageBox::Ok);
  EXPECT_TRUE(dialog->SaveClicked());
  ASSERT_EQ(queued_.size(), 1u);
  EXPECT_NE(queued_[0].find("ann@example.com"), std::string::npos);
}

// A user who asked not to be reminded ([Notification] motiondetectoron = 0) saves at once.
TEST_F(MotionWindowsTest, TheDetectionTipSwitchedOffIsNotShown) {
  WriteSetting("Notification", "motiondetectoron", "0");
  MotionSettingsDialog* dialog = OpenMotionSettings();
  dialog->RecordBox()->setChecked(true);
  EXPECT_TRUE(dialog->SaveClicked());
  // No box at all, and the single command is queued.
  EXPECT_TRUE(MessageBoxes::History().empty());
  EXPECT_EQ(queued_.size(), 1u);
}

// Soft hyphens mark where a long word of a label may break; the same texts name these windows, and
// a title shows none (some languages put them in "Kamera\u00ADeinstel\u00ADlungen").
TEST_F(MotionWindowsTest, WindowTitlesShowNoSoftHyphens) {
  // The guard reloads English when the test ends, however it ends, so later tests see the texts
  // they expect.
  struct BackToEnglish {
    ~BackToEnglish() { L10n().LoadLanguage("English"); }
  } backToEnglish;
  const QChar softHyphen(0x00AD);
  for (const char* language : {"English", "German", "French", "Russian", "Flemish"}) {
    L10n().LoadLanguage(language);
    // The windows are built with empty links and never shown; only their titles are read.
    CameraSettingsDialog settings(nullptr, {}, 0);
    MotionSettingsDialog motion(nullptr, 0, "Demo camera 1", 1, {});
    AreaEditorDialog areas(nullptr, "", {}, {});
    for (const QWidget* window :
         std::initializer_list<const QWidget*>{&settings, &motion, &areas}) {
      EXPECT_FALSE(window->windowTitle().isEmpty()) << language;
      EXPECT_FALSE(window->windowTitle().contains(softHyphen))
          << language << ": " << window->windowTitle().toStdString();
    }
  }
}

TEST_F(MotionWindowsTest, ClosingWithoutSaveAfterAPreviewPutsTheStoredAreasBack) {
  WriteSetting("Motions|Demo camera 1", "Area", "1|1|1|0|0|50|50");
  MotionSettingsDialog* dialog = OpenMotionSettings();
  // The preview of other areas is the first queued command; closing without Save adds a second,
  // built from the stored area text.
  dialog->SendAreaPreview("1|1|1|100|100|200|200");
  dialog->close();
  ASSERT_EQ(queued_.size(), 2u);
  EXPECT_EQ(queued_[1], "M" + BuildAreaPreview(1, "1|1|1|0|0|50|50"));
}

TEST_F(MotionWindowsTest, AreaEditorShowsTheLivePictureAndSendsPreviews) {
  // A flat grey picture makes the overlay colours easy to tell apart from the picture itself.
  QImage live(320, 240, QImage::Format_RGB888);
  live.fill(QColor(200, 200, 200));
  std::vector<std::string> previews;
  AreaEditorDialog editor(
      nullptr, "", [&] { return live; },
      [&](const std::string& text) { previews.push_back(text); });
  editor.show();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(editor.AreaBox(i)->isChecked());
  QImage shown = editor.Picture()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 100), QColor(255, 255, 0)) << "whole picture framed in yellow";

  // Checking the first area previews it at once, drawn in red from (16, 16); outside it the
  // picture is darkened to 100 grey, inside it stays unchanged.
  editor.AreaBox(0)->setChecked(true);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].substr(0, 16), "1|3|1|16|16|177|");
  shown = editor.Picture()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(16, 100), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(100, 100), QColor(200, 200, 200));
  EXPECT_EQ(shown.pixelColor(300, 200), QColor(100, 100, 100));

  // Dragging the top-left corner by (+5, +7) snaps to (20, 24); the release sends the preview.
  QTest::mousePress(editor.Picture(), Qt::LeftButton, {}, QPoint(17, 15));
  // Built by hand so the move carries the held left button in its button state; (22, 22) minus the
  // press at (17, 15) moves the corner from (16, 16) to (21, 23) before snapping.
  QMouseEvent move(QEvent::MouseMove, QPointF(22, 22), QPointF(22, 22), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor.Picture(), &move);
  QTest::mouseRelease(editor.Picture(), Qt::LeftButton, {}, QPoint(22, 22));
  ASSERT_EQ(previews.size(), 2u);
  // Only the dragged corner moves; the opposite corner stays at (177, 145).
  EXPECT_EQ(previews[1].substr(0, 19), "1|3|1|20|24|177|145");

  // Cancel puts back the areas of loading time and previews them.
  QTest::mouseClick(editor.CancelButton(), Qt::LeftButton);
  // The third preview is the load-time areas parsed from the empty text passed to the constructor,
  // and the dialog ends Rejected.
  ASSERT_EQ(previews.size(), 3u);
  EXPECT_EQ(previews[2], BuildMotionAreas(ParseMotionAreas("")));
  EXPECT_EQ(editor.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace orvane
