// With ORVANE_IPCAMERA_SCREENSHOT set to a path prefix, the network camera window holding a stream
// address and its test window after the test are saved as <prefix>_window.png and
// <prefix>_test.png.

#include "cameras/gui/ip_camera_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "cameras/camera_test_state.h"
#include "cameras/gui/cameras_page.h"
#include "cameras/gui/ip_camera_test_dialog.h"
#include "cameras/ip_camera_store.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/interface_gate.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

using namespace camera_test;

NetcamCatalogue Catalogue() {
  NetcamCatalogue catalogue;
  catalogue.Parse(R"(<?xml version="1.0"?><c><manufacturer name="Zeta"><model><name>Z1</name>
    <urls><jpg>/z1.jpg</jpg></urls></model></manufacturer><manufacturer name="&lt;Generic&gt;">
    <model><name>S</name><rtsp><main>/stream1</main><sub>/stream2</sub></rtsp></model>
    </manufacturer></c>)");
  return catalogue;
}

// A network camera window against a recorder of the commands it sends; the test window is driven
// tick by tick with the replies a service would give.
class IpCameraWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    window = new IpCameraWindow(nullptr, Catalogue(), state, store,
                                [this](const std::string& command) { sent.push_back(command); });
  }
  void TearDown() override { delete window.data(); }

  // Runs "Test and save" with the service answering `replies` one per tick; the test window then
  // closes with Save (save = true) or Back to edit.
  void TestWith(const std::vector<std::string>& replies, bool save) {
    window->SetTestRunner([&, this](IpCameraTestDialog& dialog) {
      EXPECT_FALSE(dialog.SaveButton()->isEnabled());
      EXPECT_EQ(dialog.StatusLine()->text().toStdString(), Text("ip_pleasewait"));
      for (const std::string& reply : replies) {
        state.HandleReply(reply);
        dialog.TimerTick();
        if (!dialog.Progress().view().finished) {
          EXPECT_EQ(sent.back(), InfoCommand());
          // Before the end the window refuses to close and cancels the test instead (once).
          dialog.reject();
          EXPECT_EQ(std::count(sent.begin(), sent.end(), CancelCommand()), 1);
        }
        if (reply.rfind("test_progress", 0) == 0) {
          EXPECT_TRUE(dialog.ProgressBar()->isVisibleTo(&dialog));
          EXPECT_EQ(dialog.ProgressBar()->value(), 50);
        }
      }
      finalStatus = dialog.StatusLine()->text().toStdString();
      finalStyle = dialog.StatusLine()->styleSheet().toStdString();
      picture = !dialog.Picture()->pixmap().isNull();
      resultText = dialog.ResultText()->text().toStdString();
      if (onFinished) onFinished(dialog);
      EXPECT_TRUE(dialog.SaveButton()->isEnabled() && dialog.BackButton()->isEnabled());
      EXPECT_FALSE(dialog.CancelTestButton()->isEnabled());
      return save;
    });
    window->TestAndSave();
  }

  test::IsolatedEnvironment env;
  CameraTestState state;
  int restarts = 0;
  IpCameraStore store{[this] { ++restarts; }};
  std::vector<std::string> sent;
  QPointer<IpCameraWindow> window;
  std::string finalStatus, finalStyle, resultText;
  std::function<void(IpCameraTestDialog&)> onFinished;
  bool picture = false;
};

TEST_F(IpCameraWindowTest, ANewCameraIsTestedAndSavedWithThePathThatWorked) {
  window->SetNewCamera();
  IpCameraRecord record = window->GetRecord();
  record.name = NetworkCameraName(1);
  window->LoadRecord(record);
  window->show();
  EXPECT_EQ(window->windowTitle().toStdString(), Text("ip_formNewCaption"));
  EXPECT_EQ(window->CameraName()->text().toStdString(), "Network camera #1");
  EXPECT_FALSE(window->ModelList()->isEnabled());
  EXPECT_FALSE(window->LoginEdit()->isEnabled());
  EXPECT_EQ(window->RefreshList()->currentText().toStdString(), "1 " + Text("ip_second"));

  QTest::keyClicks(window->AddressEdit(), "192.168.1.20");
  QTest::keyClicks(window->PortEdit(), "8080");
  window->ManufacturerList()->setCurrentText("Zeta");
  EXPECT_TRUE(window->ModelList()->isEnabled());
  window->AuthorizationBox()->click();
  EXPECT_TRUE(window->LoginEdit()->isEnabled());
  QTest::keyClicks(window->LoginEdit(), "admin");
  QTest::keyClicks(window->PasswordEdit(), "pw");

  TestWith({"test_start", "test_progress 500",
            FinalPayload(kOkWithPath, std::string(kPictureBytes, '\x40'), "z1.jpg")},
           true);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(),
            StartCommand("?http://192.168.1.20:8080^z1.jpg|192.168.1.20:8080|Network camera #1|1|"
                         "admin|pw|1000|Zeta||"));
  EXPECT_EQ(finalStatus, Text("ip_error_ok"));
  EXPECT_NE(finalStyle.find("#008000"), std::string::npos);
  EXPECT_TRUE(picture);
  // Saved as a new record, keeping only the path that worked; the service restarts.
  EXPECT_EQ(store.Count(), 1);
  IpCameraRecord saved;
  ASSERT_TRUE(store.Read(NetworkCameraName(1), saved));
  EXPECT_EQ(saved.addressList, "?http://192.168.1.20:8080^z1.jpg");
  EXPECT_EQ(saved.login, "admin");
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(IpCameraWindowTest, AFailedTestShowsRedAndBackToEditSavesNothing) {
  IpCameraRecord existing;
  existing.name = NetworkCameraName(2);
  existing.address = "http://10.0.0.5/video";
  existing.addressList = "?http://10.0.0.5/video";
  existing.refreshMs = 5000;
  window->SetSlotTag(3);
  window->LoadRecord(existing);
  EXPECT_EQ(window->CameraName()->text().toStdString(), "[3]  Network camera #2");
  EXPECT_EQ(window->PortEdit()->text().toStdString(), "");
  EXPECT_EQ(window->RefreshList()->currentText().toStdString(), "5 " + Text("ip_seconds"));

  TestWith({"test_start", FinalPayload(kAuthNeeded, {}, {})}, false);
  EXPECT_EQ(finalStatus, Text("ip_error_authneeded"));
  EXPECT_NE(finalStyle.find("#c80000"), std::string::npos);
  EXPECT_FALSE(picture);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(restarts, 0);

  // Saving after a failed test keeps the candidate list and writes the existing record.
  window->ManufacturerList()->setCurrentText("Zeta");
  TestWith({FinalPayload(kNoPicture, {}, {})}, true);
  IpCameraRecord saved;
  ASSERT_TRUE(store.Read(NetworkCameraName(2), saved));
  // The path kept from the first test is not tried twice.
  EXPECT_EQ(saved.addressList, "?http://10.0.0.5/video^z1.jpg");
  EXPECT_EQ(saved.refreshMs, 5000);
  EXPECT_EQ(store.Count(), 0);  // written, not added
  EXPECT_EQ(restarts, 1);
}

// A streaming camera: port 554 unless another is given, a sub-stream field that only a stream
// address opens, the stream the service found beside the picture, and the sub-stream the
// catalogue documents stored in the camera's section.
TEST_F(IpCameraWindowTest, AStreamAddressShowsTheStreamFoundAndKeepsItsSubStream) {
  window->SetNewCamera();
  IpCameraRecord record = window->GetRecord();
  record.name = NetworkCameraName(1);
  window->LoadRecord(record);
  window->show();
  QTest::keyClicks(window->AddressEdit(), "cam.local");
  EXPECT_EQ(window->PortEdit()->placeholderText().toStdString(), "80");
  EXPECT_FALSE(window->SubStreamEdit()->isEnabled());
  window->AddressEdit()->clear();
  QTest::keyClicks(window->AddressEdit(), "rtsp://192.168.1.20/stream1");
  EXPECT_EQ(window->PortEdit()->placeholderText().toStdString(), "554");
  EXPECT_TRUE(window->SubStreamEdit()->isEnabled());
  EXPECT_EQ(window->SubStreamEdit()->placeholderText().toStdString(), "stream2");
  if (const char* shot = std::getenv("ORVANE_IPCAMERA_SCREENSHOT")) {
    QTest::keyClicks(window->SubStreamEdit(), "stream2");
    window->grab().save(QString(shot) + "_window.png");
    window->SubStreamEdit()->clear();
    onFinished = [shot](IpCameraTestDialog& dialog) {
      dialog.show();
      dialog.grab().save(QString(shot) + "_test.png");
      dialog.hide();
    };
  }

  TestWith(
      {"test_start", FinalPayload(kOk, std::string(kPictureBytes, '\x20'), "H.264 1920x1080 25/s")},
      true);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(),
            StartCommand("?rtsp://192.168.1.20:554/stream1|rtsp://192.168.1.20/stream1|"
                         "Network camera #1|0|||1000|||"));
  EXPECT_EQ(finalStatus, Text("ip_error_ok"));
  EXPECT_TRUE(picture);
  EXPECT_NE(resultText.find("H.264 1920x1080 25/s"), std::string::npos);
  EXPECT_EQ(ReadSetting("Camera|Network camera #1", "SubStream", ""), "stream2");
  onFinished = nullptr;

  // Opened again: the sub-stream is shown; one typed instead replaces it, and a failed test shows
  // no stream.
  window->LoadRecord(record);
  EXPECT_EQ(window->SubStreamEdit()->text().toStdString(), "stream2");
  window->AddressEdit()->setText("rtsp://192.168.1.20");
  window->SubStreamEdit()->setText("rtsp://192.168.1.21/small");
  TestWith({FinalPayload(kTimeout, {}, {})}, true);
  EXPECT_EQ(resultText, "");
  EXPECT_EQ(ReadSetting("Camera|Network camera #1", "SubStream", ""), "rtsp://192.168.1.21/small");
}

TEST_F(IpCameraWindowTest, EscapeClosesAndFreesTheWindow) {
  window->show();
  QTest::keyClick(window, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(IpCameraWindowTest, AWindowClosedDuringTheTestSavesNothing) {
  window->show();
  window->SetTestRunner([this](IpCameraTestDialog&) {
    // Every tool window is closed when the service stops, this one with its test window.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
  });
  window->TestAndSave();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(restarts, 0);
}

// The cameras page opens the window for a new camera and deletes the current network camera after
// asking.
TEST(CamerasPageIpCameras, AddOpensANewCameraAndDeleteRenumbers) {
  test::IsolatedEnvironment env;
  InitFolders();
  MessageBoxes::SetTestMode(true);
  MessageBoxes::ClearTestState();
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status{link, gate, [] { return true; }, ""};
  CamerasPage frame{nullptr, &link};
  frame.SetServiceLink(&status, nullptr, &gate);
  IpCameraStore store{{}};
  for (int k = 1; k <= 2; ++k) {
    IpCameraRecord record;
    record.name = NetworkCameraName(k);
    record.address = "10.0.0." + std::to_string(k);
    store.Add(record);
  }
  link.SetHandler([&](const test::SpyLink::Message& m) -> intptr_t {
    return m.code == WM_CAMERA_LISTS ? frame.HandleServiceMessage(m.code, m.wParam, m.lParam) : 0;
  });
  using std::string_literals::operator""s;
  status.SetCameraList("W000Cam;N001Network camera #1;N002Network camera #2\xff\xff\xff\xff"s);

  frame.AddButton()->click();
  ASSERT_NE(frame.IpWindow(), nullptr);
  EXPECT_EQ(frame.IpWindow()->CameraName()->text().toStdString(), "Network camera #3");
  EXPECT_EQ(frame.IpWindow()->windowTitle().toStdString(), Text("ip_formNewCaption"));

  frame.CamerasList()->setCurrentRow(0);
  frame.ItemClicked(frame.CamerasList()->item(0));
  EXPECT_FALSE(frame.DeleteButton()->isEnabled());  // a webcam
  frame.CamerasList()->setCurrentRow(1);
  frame.ItemClicked(frame.CamerasList()->item(1));
  ASSERT_TRUE(frame.DeleteButton()->isEnabled());
  frame.DeleteButton()->click();  // answered No
  EXPECT_EQ(store.Count(), 2);
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  EXPECT_TRUE(frame.RunHotKey("ActionIpCameraDelete"));
  EXPECT_EQ(store.Count(), 1);
  IpCameraRecord moved;
  ASSERT_TRUE(store.Read(NetworkCameraName(1), moved));
  EXPECT_EQ(moved.address, "10.0.0.2");
  ASSERT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(MessageBoxes::History()[1].text.toStdString(), Text("ip_confirmDelete"));
  bool restartPosted = false;
  for (const auto& m : link.Messages()) restartPosted |= m.code == WM_RESTART_SERVICE && !m.sent;
  EXPECT_TRUE(restartPosted);
  link.SetHandler({});
}

}  // namespace
}  // namespace orvane
