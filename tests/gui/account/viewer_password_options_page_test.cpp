/*
 * Builds an OptionsDialog whose Accounts page is a ViewerPasswordOptionsPage, joined through
 * OptionsDialog::Links, and checks what Save does with the page's two password boxes. Saving a
 * matching non-empty password queues one command through the callback collected in queued_, closes
 * the dialog and never calls restartService. Mismatched or empty boxes keep the dialog open with a
 * message box and move focus to the box to fix.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "account/gui/viewer_password_options_page.h"
#include "base/codec.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "options/gui/options_dialog.h"
#include "servicelink/viewer_account.h"
#include "support/temp_dir.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

// The Accounts page inside the options dialog, as the program joins them.
class ViewerPasswordOptionsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolders();
    ResetL10n();
    // Test mode is what makes History and QueueAnswer usable in the checks below.
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
    OptionsDialog::Links links;
    links.restartService = [this] { ++restarts_; };
    // The dialog creates its Accounts page through this factory, giving it the title; the page
    // also gets the account and a sink that records each command it sends.
    links.createAccountPage = [this](const QString& title) {
      return new ViewerPasswordOptionsPage(title, account_,
                                           [this](const std::string& c) { queued_.push_back(c); });
    };
    dialog_ = new OptionsDialog(nullptr, true, links);
    dialog_->show();
    dialog_->SelectPage(OptionsDialog::kAccounts);
    // dynamic_cast yields null if the Accounts page is some other type, which the ASSERT then
    // catches.
    page_ = dynamic_cast<ViewerPasswordOptionsPage*>(dialog_->Page(OptionsDialog::kAccounts));
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // dialog_ is a QPointer and is null once the dialog has deleted itself, so only a live dialog
    // is closed.
    if (dialog_) dialog_->CloseWithoutAsking();
    // Runs pending deleteLater deletions so the dialog is gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MessageBoxes::SetTestMode(false);
  }
  // Types through key events, so the boxes' length limit and edit handling apply as for a user.
  void Type(const QString& password, const QString& retype) {
    page_->PasswordBox()->clear();
    page_->RetypeBox()->clear();
    QTest::keyClicks(page_->PasswordBox(), password);
    QTest::keyClicks(page_->RetypeBox(), retype);
  }

  test::IsolatedEnvironment env_;
  ViewerAccount account_;
  QPointer<OptionsDialog> dialog_;
  ViewerPasswordOptionsPage* page_ = nullptr;
  std::vector<std::string> queued_;
  int restarts_ = 0;
};

TEST_F(ViewerPasswordOptionsPageTest, DifferentBoxesAndAnEmptyPasswordAreRefused) {
  EXPECT_FALSE(page_->IsModified());
  QWidget* control = nullptr;
  QString message;
  EXPECT_TRUE(page_->Validate(control, message));
  EXPECT_TRUE(message.isEmpty());

  // The boxes differ only in one letter's case: refused with acc_5, focus on the retype box.
  Type("secret", "secreT");
  dialog_->SaveClicked();
  ASSERT_FALSE(dialog_.isNull());
  EXPECT_EQ(MessageBoxes::History().back().text, Q(Text("acc_5")));
  EXPECT_EQ(dialog_->focusWidget(), page_->RetypeBox());

  // Both boxes emptied: refused, with no way to go on; a Yes queued for a question is not taken.
  Type("x", "x");
  page_->PasswordBox()->clear();
  page_->RetypeBox()->clear();
  // The empty-password warning offers no Yes, so this queued answer must stay unused.
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  dialog_->SaveClicked();
  ASSERT_FALSE(dialog_.isNull());
  EXPECT_EQ(MessageBoxes::History().back().text, Q(Text("acc_empty")));
  EXPECT_EQ(MessageBoxes::History().back().icon, QMessageBox::Warning);
  EXPECT_FALSE(MessageBoxes::History().back().buttons.testFlag(QMessageBox::Yes));
  EXPECT_EQ(dialog_->focusWidget(), page_->PasswordBox());
  // Saving again with the same empty boxes still queues nothing.
  dialog_->SaveClicked();
  ASSERT_FALSE(dialog_.isNull());
  EXPECT_TRUE(queued_.empty());
  EXPECT_EQ(restarts_, 0);
}

TEST_F(ViewerPasswordOptionsPageTest, SavingSendsTheDigestOfTheNewPasswordWithoutARestart) {
  const QString longest(30, 'a');
  Type(longest, longest);
  // Thirty typed characters leave 25, the box's limit.
  EXPECT_EQ(page_->PasswordBox()->text().size(), 25);
  // Set as an input method would: key events carry no letters beyond ASCII here.
  const std::string accented = "s\u00e9cret";
  for (QLineEdit* box : {page_->PasswordBox(), page_->RetypeBox()}) {
    box->setText(QString::fromStdString(accented));
    // setText does not emit textEdited, so it is emitted by hand to make the page react as it does
    // to typing.
    emit box->textEdited(box->text());
  }
  // Return in the password box moves focus to the retype box.
  QTest::keyClick(page_->PasswordBox(), Qt::Key_Return);
  EXPECT_EQ(dialog_->focusWidget(), page_->RetypeBox());
  dialog_->UpdateSaveButton();
  ASSERT_TRUE(dialog_->SaveButton()->isEnabled());
  dialog_->SaveClicked();
  // Save closes the dialog by deferred deletion; sending DeferredDelete turns the QPointer null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  // The command carries the Base64 of ViewerPasswordDigest of the UTF-8 password, not the password
  // itself.
  EXPECT_EQ(queued_, std::vector<std::string>{
                         "PA 0;" + Base64Encode(ViewerPasswordDigest(accented)) + ";default"});
  EXPECT_EQ(restarts_, 0);
}

}  // namespace
}  // namespace orvane
