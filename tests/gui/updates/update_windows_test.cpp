#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "base/l10n.h"
#include "base/settings.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"
#include "support/web_double.h"
#include "updates/gui/about_dialog.h"
#include "updates/gui/mobile_client_dialog.h"
#include "updates/gui/update_dialog.h"
#include "updates/gui/update_windows.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

class UpdateWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    SetShell(&shell_);
  }
  void TearDown() override { SetShell(nullptr); }
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  test::IsolatedEnvironment env_;
  test::SpyShell shell_;
};

TEST_F(UpdateWindowsTest, AboutShowsTheVersionAndOpensTheMakersAddress) {
  const std::string suffix = " " + Text("version_advanced");
  EXPECT_EQ(AboutVersionText("2.1.0.345"), "Version 2.1 (build 345)" + suffix);
  EXPECT_EQ(AboutVersionText("2.1.7"), "Version 2.1 (build 7)" + suffix);

  QPointer<AboutDialog> about = new AboutDialog;
  about->show();
  EXPECT_EQ(about->VersionLabel()->text(), Q(AboutVersionText(ProgramFileVersion())));
  QTest::mouseClick(about->LinkLabel(), Qt::LeftButton);
  EXPECT_EQ(shell_.opened, std::vector<std::string>{Text("abt_url")});
  QTest::keyClick(about, Qt::Key_Return);  // OK
  Flush();
  EXPECT_TRUE(about.isNull());
}

TEST_F(UpdateWindowsTest, TheMobileClientPageRemembersTheDeviceAndOpensOnlyWebLinks) {
  MobileClientDialog::ForgetDevice();
  QPointer<MobileClientDialog> dialog = new MobileClientDialog;
  dialog->show();
  EXPECT_EQ(dialog->DeviceList()->currentText(), Q(Text("downlClient_iPhone")));
  EXPECT_TRUE(dialog->Page()->toPlainText().contains("App Store"));
  dialog->DeviceList()->setCurrentIndex(3);
  EXPECT_TRUE(dialog->Page()->toPlainText().contains("Google Play"));
  emit dialog->Page()->anchorClicked(QUrl("https://www.orvane.example/m/android"));
  emit dialog->Page()->anchorClicked(QUrl("file:///etc/passwd"));
  EXPECT_EQ(shell_.opened, std::vector<std::string>{"https://www.orvane.example/m/android"});
  QTest::keyClick(dialog, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(dialog.isNull());

  dialog = new MobileClientDialog;
  EXPECT_EQ(dialog->DeviceList()->currentIndex(), 3);
  // A text without markup is shown as it is.
  EXPECT_EQ(MobileClientPage("plain"),
            "<html><head><style type=\"text/css\">body {margin: 0; padding: 0; font: 8pt arial; "
            "}</style></head><body>plain</body></html>");
  delete dialog;
}

TEST_F(UpdateWindowsTest, TheUpdateDialogAnswersUpdateOrSkip) {
  UpdateWindows windows(nullptr);
  QTimer::singleShot(0, [&] { windows.dialog()->UpdateButton()->click(); });
  EXPECT_TRUE(windows.OfferUpdate("The list of network camera models"));
  EXPECT_EQ(windows.dialog()->ItemLabel()->text(), "The list of network camera models");
  QTimer::singleShot(0, [&] { windows.dialog()->close(); });
  EXPECT_FALSE(windows.OfferUpdate("again"));
  QTimer::singleShot(0, [&] { windows.dialog()->SkipButton()->click(); });
  EXPECT_FALSE(windows.OfferUpdate("again"));
}

TEST_F(UpdateWindowsTest, TheProgressWindowShowsADownloadAndItsCancelStopsIt) {
  test::WebDouble::TrustTestCa();
  test::TempDir files;
  files.write("models.xml", std::string(64 * 1024, ' '));
  test::SiteDouble site({"--download", "slow", "--models", (files / "models.xml").string()});
  UpdateWindows windows(nullptr);
  int shownMax = 0;
  QString shownText;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QProgressBar* bar = windows.progressWindow()->Bar();
    if (windows.progressWindow()->isVisible() && bar->value() > 0) {
      shownMax = bar->maximum();
      shownText = windows.progressWindow()->ProgressLabel()->text();
      windows.progressWindow()->CancelButton()->click();
    }
  });
  watch.start(20);
  const DownloadResult result = windows.Download(site.baseUrl() + "/updates/models.xml",
                                                 (files / "got.xml").string(), ProxyInfo{}, true);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(shownMax, 65);  // kilobytes of the announced length, plus one
  EXPECT_TRUE(shownText.endsWith(" / 65 Kb")) << shownText.toStdString();
  EXPECT_FALSE(windows.progressWindow()->isVisible());
}

}  // namespace
}  // namespace orvane
