/*
 * Builds the first-run page that sets the mobile-client password and shows the service's viewer
 * certificate fingerprint. Confirm checks the two boxes with CheckViewerPassword, then locks the
 * form, shows a wait cursor and sends the command that ViewerAccount::SetPassword builds.
 * HandleServiceMessage takes only the account-result message. A wParam of 1 commits the password
 * in ViewerAccount, any other value unlocks the form, and the cursor is restored in both cases.
 */
#include "account/gui/viewer_password_page.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/viewer_password_check.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "servicelink/viewer_account.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Written by the service once it has made its viewer certificate.
constexpr std::string_view kViewerSection = "Viewer";
constexpr std::string_view kFingerprintKey = "Fingerprint";

}  // namespace

ViewerPasswordPage::ViewerPasswordPage(QWidget* sheet, IMainWindowLink* owner,
                                       ViewerAccount& account, CommandSink enqueue)
    : PageFrame(sheet, owner), account_(account), enqueue_(std::move(enqueue)) {
  firstStep_ = new QLabel(Content());
  firstStep_->setWordWrap(true);
  // The bold font is copied from the label's own font, so the size and family stay as they were.
  QFont bold = firstStep_->font();
  bold.setBold(true);
  firstStep_->setFont(bold);
  intro_ = new QLabel(Content());
  intro_->setWordWrap(true);
  passwordLabel_ = new QLabel(Content());
  retypeLabel_ = new QLabel(Content());
  password_ = new QLineEdit(Content());
  retype_ = new QLineEdit(Content());
  for (QLineEdit* box : {password_, retype_}) {
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kMaxPasswordLength);
    box->setMaximumWidth(360);
  }
  ok_ = new QPushButton(Content());
  fingerprint_ = new QLabel(Content());
  fingerprint_->setWordWrap(true);
  // The text can be selected with the mouse, so the fingerprint can be copied out.
  fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* form = new QFormLayout;
  form->addRow(passwordLabel_, password_);
  form->addRow(retypeLabel_, retype_);
  auto* layout = new QVBoxLayout(Content());
  layout->addWidget(firstStep_);
  layout->addWidget(intro_);
  layout->addLayout(form);
  layout->addWidget(ok_, 0, Qt::AlignLeft);
  layout->addSpacing(12);
  layout->addWidget(fingerprint_);
  layout->addStretch();
  connect(password_, &QLineEdit::returnPressed, this, [this] { retype_->setFocus(); });
  // Enter in the retype box clicks OK directly, and click() does nothing while the button is
  // disabled.
  connect(retype_, &QLineEdit::returnPressed, ok_, &QPushButton::click);
  connect(ok_, &QPushButton::clicked, this, &ViewerPasswordPage::Confirm);
  ApplyTexts();
  password_->setFocus();
}

void ViewerPasswordPage::ApplyTexts() {
  TitleLabel()->setText(Q(Text("reg_1_2")));
  firstStep_->setText(Q(Text("acc_setFirst")));
  intro_->setText(Q(Text("acc_8")));
  passwordLabel_->setText(Q(Text("acc_9")));
  retypeLabel_->setText(Q(Text("acc_10")));
  ok_->setText(Q(Text("btn_4")));
  // The fingerprint is read again on every ApplyTexts call, so a value written later appears at
  // the next text refresh. An empty value hides the label.
  const std::string fingerprint = ReadSetting(kViewerSection, kFingerprintKey, "");
  fingerprint_->setText(fingerprint.empty() ? QString()
                                            : Q(Text("acc_fingerprint")) + "\n" + Q(fingerprint));
  fingerprint_->setVisible(!fingerprint.empty());
}

bool ViewerPasswordPage::HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t) {
  if (code != WM_ACCOUNT_RESULT) return false;
  if (wParam == 1) {
    // On success the boxes and OK stay disabled; only a failure enables them again.
    account_.CommitPassword();
  } else {
    SetInputEnabled(true);
  }
  SetNormalCursor();
  return true;
}

void ViewerPasswordPage::SetInputEnabled(bool enabled) {
  // The casts give the braced list one element type, since the boxes and the button are different
  // pointer types.
  for (QWidget* control : {static_cast<QWidget*>(password_), static_cast<QWidget*>(retype_),
                           static_cast<QWidget*>(ok_)}) {
    control->setEnabled(enabled);
  }
}

void ViewerPasswordPage::Confirm() {
  const QString caption = Q(Text("acc_4"));
  const ViewerPasswordCheck check =
      CheckViewerPassword(password_->text().toStdString(), retype_->text().toStdString());
  // Each rejection shows an information box and focuses the box to correct, without locking the
  // form or sending anything.
  if (check == ViewerPasswordCheck::kMismatch) {
    MessageBoxes::Information(this, Q(Text("acc_5")), caption);
    retype_->setFocus();
    return;
  }
  if (check == ViewerPasswordCheck::kEmpty) {
    MessageBoxes::Information(this, Q(Text("acc_empty")), caption);
    password_->setFocus();
    return;
  }
  // The form is locked before the command is built, and it stays locked even when enqueue_ is
  // empty, until the account-result message arrives.
  SetWaitCursor();
  SetInputEnabled(false);
  const std::string command = account_.SetPassword(password_->text().toStdString());
  if (enqueue_) enqueue_(command);
}

}  // namespace orvane
