/*
 * Exercises the update and information windows with a spy shell installed, so links are recorded
 * instead of opened. The about box is checked for its version text and its link. The phone-client
 * dialog is refreshed through several access states: no password, password with certificate,
 * offline, a certificate reached through a symlink, and the viewer switched off. UpdateWindows is
 * driven through its modal offer dialog by zero-delay timers, and through a real download from a
 * slow site double that a polling timer cancels once progress shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>

#include "base/l10n.h"
#include "base/settings.h"
#include "platform/self_signed_certificate.h"
#include "servicelink/viewer_account.h"
#include "support/main_window_fixture.h"
#include "support/qr_reader.h"
#include "support/temp_dir.h"
#include "support/web_double.h"
#include "updates/gui/about_dialog.h"
#include "updates/gui/mobile_client_dialog.h"
#include "updates/gui/qr_code_view.h"
#include "updates/gui/update_dialog.h"
#include "updates/gui/update_windows.h"
#include "viewer/stored_viewer_digest.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

// Every test gets isolated folders and settings, plus a spy shell that records opened links.
class UpdateWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    // Installed for every test and removed in TearDown, so no later test keeps a pointer to this
    // fixture's spy.
    SetShell(&shell_);
  }
  void TearDown() override { SetShell(nullptr); }
  // Dialogs that close themselves are only scheduled for deletion; running deferred deletes makes
  // their QPointers read null.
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
  // Return triggers OK; the dialog then deletes itself.
  QTest::keyClick(about, Qt::Key_Return);  // OK
  Flush();
  EXPECT_TRUE(about.isNull());
}

TEST_F(UpdateWindowsTest, ThePhonePageShowsTheViewersAddressAsACodeOrWhyNobodyGetsIn) {
  // WriteSetting returns an empty string on success.
  ASSERT_EQ(WriteSetting(cfg::kViewerListen, "192.0.2.10"), "");
  ASSERT_EQ(WriteSetting(cfg::kViewerPort, 8443), "");
  const std::string certificate = DataFolder() + std::string(cfg::kViewerCertificateFile);

  // No password yet: no code, and a way to the password.
  QPointer<MobileClientDialog> dialog = new MobileClientDialog;
  dialog->show();
  EXPECT_EQ(dialog->Access().state, ViewerAccess::State::kNoPassword);
  EXPECT_TRUE(dialog->Page()->toPlainText().contains(Q(Text("downlClient_SetPassword"))));
  EXPECT_FALSE(dialog->Code()->isVisible());
  // A file link is ignored: the dialog stays open and nothing is opened, as the check on
  // shell_.opened confirms below.
  emit dialog->Page()->anchorClicked(QUrl("file:///etc/passwd"));
  EXPECT_TRUE(dialog->isVisible());
  // Only the password link closes the dialog, with kSetPassword as its result.
  emit dialog->Page()->anchorClicked(QUrl(Q(std::string(kPasswordLink))));
  EXPECT_EQ(dialog->result(), MobileClientDialog::kSetPassword);
  Flush();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(shell_.opened.empty());

  // Password and certificate: the address as text and as a code a phone reads, the fingerprint.
  ASSERT_EQ(WriteSetting(cfg::kAcc1, SealViewerAccount(0, ViewerPasswordDigest("pw"), "default")),
            "");
  bool made = false;
  std::string error;
  // made reports whether a new certificate was written; error explains any failure.
  ASSERT_TRUE(EnsureSelfSignedCertificate(certificate, DataFolder() + "viewer_key.pem",
                                          {"localhost"}, made, error))
      << error;
  const std::string fingerprint = CertificateFingerprint(certificate, error);
  dialog = new MobileClientDialog;
  dialog->show();
  const QString page = dialog->Page()->toPlainText();
  EXPECT_TRUE(page.contains("https://192.0.2.10:8443/")) << page.toStdString();
  // Each part of the fingerprint is searched on its own, so the check holds whether or not the
  // page breaks the text between them; the character at index 47 is not checked.
  EXPECT_TRUE(page.contains(Q(fingerprint.substr(0, 47)))) << page.toStdString();
  EXPECT_TRUE(page.contains(Q(fingerprint.substr(48)))) << page.toStdString();
  ASSERT_TRUE(dialog->Code()->isVisible());
  EXPECT_EQ(dialog->CodeAddress()->text(), "https://192.0.2.10:8443/");
  const std::string picture = (env_.appdata() / "code.png").string();
  // The code widget is rendered to a PNG and read back, proving the picture itself encodes the
  // address.
  ASSERT_TRUE(dialog->Code()->grab().save(QString::fromStdString(picture)));
  EXPECT_EQ(test::ReadQrCode(picture), "https://192.0.2.10:8443/");

  // Off line: nobody gets in, and the page says how to open again.
  ASSERT_EQ(WriteSetting(cfg::kServiceOffline, true), "");
  // Refresh re-reads the settings, so no new dialog is needed.
  dialog->Refresh();
  EXPECT_TRUE(dialog->Page()->toPlainText().contains(Q(Text("downlClient_Offline"))));
  EXPECT_FALSE(dialog->Code()->isVisible());
  // Going back online means the next steps test one condition at a time.
  ASSERT_EQ(WriteSetting(cfg::kServiceOffline, false), "");

  // A certificate reached through a link is not read: no fingerprint to compare.
  const std::string real = (env_.appdata() / "elsewhere.pem").string();
  std::filesystem::rename(certificate, real);
  // The certificate path now leads through a symlink to the moved file.
  std::filesystem::create_symlink(real, certificate);
  dialog->Refresh();
  EXPECT_TRUE(dialog->Access().fingerprint.empty());
  EXPECT_TRUE(dialog->Page()->toPlainText().contains(Q(Text("downlClient_NoCertificate"))));

  // Switched off: that, and how to switch it on.
  ASSERT_EQ(WriteSetting(cfg::kViewerEnabled, false), "");
  dialog->Refresh();
  // The page names the setting line that switches the viewer on.
  EXPECT_TRUE(dialog->Page()->toPlainText().contains("Enabled=1"));
  EXPECT_FALSE(dialog->Code()->isVisible());
  QTest::keyClick(dialog, Qt::Key_Escape);
  Flush();
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(UpdateWindowsTest, TheUpdateDialogAnswersUpdateOrSkip) {
  UpdateWindows windows(nullptr);
  // OfferUpdate runs modally, so the click is queued with a zero-delay timer that fires inside its
  // event loop.
  QTimer::singleShot(0, [&] { windows.dialog()->UpdateButton()->click(); });
  EXPECT_TRUE(windows.OfferUpdate("The list of network camera models"));
  // The dialog outlives the call, so its label can still be read.
  EXPECT_EQ(windows.dialog()->ItemLabel()->text(), "The list of network camera models");
  QTimer::singleShot(0, [&] { windows.dialog()->close(); });
  // Closing the dialog counts the same as declining.
  EXPECT_FALSE(windows.OfferUpdate("again"));
  QTimer::singleShot(0, [&] { windows.dialog()->SkipButton()->click(); });
  EXPECT_FALSE(windows.OfferUpdate("again"));
}

TEST_F(UpdateWindowsTest, TheProgressWindowShowsADownloadAndItsCancelStopsIt) {
  // Trusting the test CA lets the HTTPS download reach the site double.
  test::WebDouble::TrustTestCa();
  test::TempDir files;
  // 64 * 1024 bytes, so the announced length is exactly 64 KiB.
  files.write("models.xml", std::string(64 * 1024, ' '));
  test::SiteDouble site({"--download", "slow", "--models", (files / "models.xml").string()});
  UpdateWindows windows(nullptr);
  int shownMax = 0;
  QString shownText;
  QTimer watch;
  // Polls every 20 ms. Once progress is visible and past zero, it records the bar's maximum and
  // label, then cancels.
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
  // 65536 bytes / 1024 = 64, plus one gives 65.
  EXPECT_EQ(shownMax, 65);  // kilobytes of the announced length, plus one
  EXPECT_TRUE(shownText.endsWith(" / 65 Kb")) << shownText.toStdString();
  // Cancelling also hides the progress window.
  EXPECT_FALSE(windows.progressWindow()->isVisible());
}

}  // namespace
}  // namespace orvane
