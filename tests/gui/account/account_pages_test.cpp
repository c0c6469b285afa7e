/*
 * Drives the registration page and the viewer password page through their widgets. The shared
 * fixture records every message box and answers boxes from a queue. Each command a page would send
 * is appended to `queued` through the sink. Tests fill boxes, click or press Return, and then
 * check four things: the last message's text, icon and focus, the queued command, and which
 * widgets are enabled before and after the page handles a service result message.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "account/gui/registration_page.h"
#include "account/gui/viewer_password_page.h"
#include "base/codec.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "servicelink/viewer_account.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"

namespace orvane {
namespace {

// A page of the main window with every command it queues recorded and message boxes answered
// from a queue.
class AccountPageTest : public ::testing::Test {
 protected:
  // Clearing the message box state before each test keeps boxes from earlier tests out of History,
  // so LastMessage sees only this test's boxes.
  void SetUp() override {
    InitFolders();
    ResetL10n();
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override { MessageBoxes::ClearTestState(); }

  // Gives an empty text when no box was shown, so a comparison with an expected message fails
  // instead of reading an empty history.
  QString LastMessage() const {
    const auto& shown = MessageBoxes::History();
    return shown.empty() ? QString() : shown.back().text;
  }

  test::IsolatedEnvironment env;
  test::SpyLink link;
  std::vector<std::string> queued;
  // Commands are appended in the order sent, so tests can compare the whole vector.
  RegistrationPage::CommandSink sink = [this](const std::string& c) { queued.push_back(c); };
};

class RegistrationPageTest : public AccountPageTest {
 protected:
  void Fill(const QString& name, const QString& email, const QString& retyped) {
    page.NameBox()->setText(name);
    page.EmailBox()->setText(email);
    page.RetypedEmailBox()->setText(retyped);
  }

  bool usable = true;
  // The lambda reads `usable` at each call, so a test can flip it between clicks.
  RegistrationPage page{nullptr, &link, [this] { return usable; }, sink};
};

TEST_F(RegistrationPageTest, RegisterNeedsThreeNonBlankBoxes) {
  page.show();
  EXPECT_FALSE(page.RegisterButton()->isEnabled());
  // A retyped box of only spaces counts as blank, while a single "x" enables the button even
  // though it does not match.
  Fill("Ann", "ann@mail.example", "   ");
  EXPECT_FALSE(page.RegisterButton()->isEnabled());
  page.RetypedEmailBox()->setText("x");
  EXPECT_TRUE(page.RegisterButton()->isEnabled());
}

TEST_F(RegistrationPageTest, RefusesBadTextsWithTheCheckersMessageAndFocus) {
  page.show();
  const struct {
    const char* name;
    const char* email;
    const char* retyped;
    const char* key;
    QLineEdit* box;
  } cases[] = {
      {"Ann;Lee", "ann@mail.example", "ann@mail.example", "reg_14", page.NameBox()},
      {"Ann", "ann+x@mail.example", "ann+x@mail.example", "reg_6", page.EmailBox()},
      {"Ann", "ann@mail.example", "bob@mail.example", "reg_20", page.RetypedEmailBox()},
  };
  // Each case trips one check; the focused box and the still-enabled name box show the page did
  // not start waiting.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Fill(c.name, c.email, c.retyped);
    page.RegisterButton()->click();
    EXPECT_EQ(LastMessage(), QString::fromStdString(Text(c.key)));
    EXPECT_EQ(MessageBoxes::History().back().icon, QMessageBox::Warning);
    EXPECT_EQ(page.focusWidget(), c.box);
    EXPECT_TRUE(page.NameBox()->isEnabled());
  }
  EXPECT_TRUE(queued.empty());
}

TEST_F(RegistrationPageTest, SendsTrimmedTextsAndWaitsForTheResult) {
  usable = false;
  Fill("  Ann Lee ", " Ann@Mail.Example ", "ann@mail.example");
  page.RegisterButton()->click();
  // While `usable` is false, the click only shows sta_11 and queues nothing.
  EXPECT_EQ(LastMessage(), QString::fromStdString(Text("sta_11")));
  EXPECT_TRUE(queued.empty());

  usable = true;
  QTest::keyClick(page.RetypedEmailBox(), Qt::Key_Return);
  ASSERT_EQ(queued, std::vector<std::string>{"PR 0;Ann@Mail.Example;Ann Lee"});
  EXPECT_FALSE(page.NameBox()->isEnabled());
  EXPECT_FALSE(page.RegisterButton()->isEnabled());

  // The result message ends the wait and enables the boxes and button again.
  EXPECT_TRUE(page.HandleServiceMessage(WM_REGISTRATION_RESULT, 0, 0));
  EXPECT_TRUE(page.NameBox()->isEnabled());
  EXPECT_TRUE(page.RegisterButton()->isEnabled());
}

class ViewerPasswordPageTest : public AccountPageTest {
 protected:
  void Type(const QString& password, const QString& retyped) {
    page->PasswordBox()->setText(password);
    page->RetypeBox()->setText(retyped);
  }
  void Make() { page = std::make_unique<ViewerPasswordPage>(nullptr, &link, account, sink); }

  ViewerAccount account;
  std::unique_ptr<ViewerPasswordPage> page;
};

TEST_F(ViewerPasswordPageTest, DifferentOrEmptyPasswordsSendNothing) {
  Make();
  Type("secret", "secreT");
  page->OkButton()->click();
  EXPECT_EQ(LastMessage(), QString::fromStdString(Text("acc_5")));

  // An empty password is refused outright: a Yes queued for a question is not taken.
  Type("", "");
  for (int attempt = 0; attempt < 2; ++attempt) {
    MessageBoxes::QueueAnswer(QMessageBox::Yes);
    page->OkButton()->click();
    EXPECT_EQ(LastMessage(), QString::fromStdString(Text("acc_empty")));
    EXPECT_FALSE(MessageBoxes::History().back().buttons.testFlag(QMessageBox::Yes));
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(page->OkButton()->isEnabled());
  }
}

TEST_F(ViewerPasswordPageTest, ResultCommitsOrEnablesAgain) {
  Make();
  // Thirty typed characters are cut to the maximum length.
  QTest::keyClicks(page->PasswordBox(), QString(30, 'p'));
  EXPECT_EQ(page->PasswordBox()->text().size(), ViewerPasswordPage::kMaxPasswordLength);
  Type("secret", "secret");
  QTest::keyClick(page->RetypeBox(), Qt::Key_Return);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], "PA 0;" + Base64Encode(ViewerPasswordDigest("secret")) + ";default");

  // A result of 0 leaves no password stored and enables the page again; the result of 1 below
  // commits it.
  page->HandleServiceMessage(WM_ACCOUNT_RESULT, 0, 0);
  EXPECT_FALSE(account.HasPassword());
  EXPECT_TRUE(page->PasswordBox()->isEnabled());
  EXPECT_TRUE(page->OkButton()->isEnabled());

  page->OkButton()->click();
  page->HandleServiceMessage(WM_ACCOUNT_RESULT, 1, 0);
  EXPECT_TRUE(account.HasPassword());
}

TEST_F(ViewerPasswordPageTest, ShowsTheViewerCertificateFingerprintWhenKnown) {
  Make();
  page->show();
  EXPECT_FALSE(page->FingerprintLabel()->isVisible());
  // The label follows the setting only once ApplyTexts is called.
  WriteSetting("Viewer", "Fingerprint", "AB:CD:EF");
  page->ApplyTexts();
  EXPECT_TRUE(page->FingerprintLabel()->isVisible());
  EXPECT_TRUE(page->FingerprintLabel()->text().contains("AB:CD:EF"));
}

}  // namespace
}  // namespace orvane
