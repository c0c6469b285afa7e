/*
 * Builds the options-dialog page for the mobile-client password and fits it into the dialog's
 * validate-then-save cycle. Typing in either box sets modified_. Validate checks the pair only
 * when modified_ is set, and reports which control to focus and which message to show. Save turns
 * the password into a command through ViewerAccount::SetPassword and hands it to the enqueue
 * callback.
 */
#include "account/gui/viewer_password_options_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "account/viewer_password_check.h"
#include "base/l10n.h"
#include "servicelink/viewer_account.h"
#include "widgets/window_helpers.h"

namespace orvane {

ViewerPasswordOptionsPage::ViewerPasswordOptionsPage(const QString& title, ViewerAccount& account,
                                                     CommandSink enqueue, QWidget* parent)
    : OptionsPageBase(title, parent), account_(account), enqueue_(std::move(enqueue)) {
  group_ = new QGroupBox(this);
  intro_ = new QLabel(this);
  intro_->setWordWrap(true);
  passwordLabel_ = new QLabel(this);
  retypeLabel_ = new QLabel(this);
  password_ = new QLineEdit(this);
  retype_ = new QLineEdit(this);
  for (QLineEdit* box : {password_, retype_}) {
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kMaxPasswordLength);
    box->setMaximumWidth(260);
    // textEdited fires only for user edits, not for setText, so filling the boxes in code does not
    // mark the page modified.
    connect(box, &QLineEdit::textEdited, this, [this] { modified_ = true; });
  }
  // Enter in the first box moves to the retype box; Enter there is left to the dialog.
  connect(password_, &QLineEdit::returnPressed, this, [this] { retype_->setFocus(); });

  auto* form = new QFormLayout;
  form->addRow(passwordLabel_, password_);
  form->addRow(retypeLabel_, retype_);
  auto* box = new QVBoxLayout(group_);
  box->addWidget(intro_);
  box->addLayout(form);
  auto* layout = new QVBoxLayout(Content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group_);
  layout->addStretch();
  ApplyTexts();
}

void ViewerPasswordOptionsPage::ApplyTexts() {
  group_->setTitle(" " + Q(Text("acc_11")) + " ");
  intro_->setText(Q(Text("acc_12")));
  passwordLabel_->setText(Q(Text("acc_13")));
  retypeLabel_->setText(Q(Text("acc_10")));
}

bool ViewerPasswordOptionsPage::Validate(QWidget*& control, QString& message) {
  // The outputs are reset first, so a passing result never carries a stale control or message.
  control = nullptr;
  message.clear();
  // An untouched page passes, so the options dialog never asks for a password the user did not
  // type.
  if (!modified_) return true;
  // Each failing check names the box to correct: the retype box for a mismatch and the first box
  // for an empty password.
  switch (CheckViewerPassword(password_->text().toStdString(), retype_->text().toStdString())) {
    case ViewerPasswordCheck::kMismatch:
      control = retype_;
      message = Q(Text("acc_5"));
      return false;
    case ViewerPasswordCheck::kEmpty:
      control = password_;
      message = Q(Text("acc_empty"));
      return false;
    case ViewerPasswordCheck::kAccepted:
      break;
  }
  return true;
}

bool ViewerPasswordOptionsPage::Save(bool& restartNeeded, QString& error) {
  restartNeeded = false;
  error.clear();
  // Save always returns true and never asks for a restart. The command is built and sent only when
  // enqueue_ is set.
  if (enqueue_) enqueue_(account_.SetPassword(password_->text().toStdString()));
  return true;
}

}  // namespace orvane
