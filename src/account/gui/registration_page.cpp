/*
 * Builds the registration form (name, e-mail, e-mail again) and turns its input into one queued
 * command. Every text change decides again whether Register is enabled, and Enter moves focus down
 * the form; in the last box Enter presses Register. Register first asks the usable callback, then
 * validates the three trimmed fields, hands RegistrationCommand(email, name) to the enqueue
 * callback, and locks the form under a wait cursor. HandleServiceMessage takes only the
 * registration-result message and unlocks the form unless wParam is 1.
 */
#include "account/gui/registration_page.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/registration_data_checker.h"
#include "base/l10n.h"
#include "base/window_messages.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Whitespace-only text counts as blank, so a box holding only spaces keeps Register disabled and
// stops Enter from moving on.
bool Blank(const QLineEdit* box) {
  return box->text().trimmed().isEmpty();
}

}  // namespace

RegistrationPage::RegistrationPage(QWidget* sheet, IMainWindowLink* owner, UsableCheck usable,
                                   CommandSink enqueue)
    : PageFrame(sheet, owner), usable_(std::move(usable)), enqueue_(std::move(enqueue)) {
  // Click focus lets a click on the page itself take focus away from the edit boxes (see
  // mousePressEvent).
  setFocusPolicy(Qt::ClickFocus);
  intro_ = new QLabel(Content());
  intro_->setWordWrap(true);
  nameLabel_ = new QLabel(Content());
  emailLabel_ = new QLabel(Content());
  retypedLabel_ = new QLabel(Content());
  name_ = new QLineEdit(Content());
  email_ = new QLineEdit(Content());
  retyped_ = new QLineEdit(Content());
  register_ = new QPushButton(Content());
  // Register stays disabled until all three boxes hold non-blank text; UpdateRegisterButton keeps
  // it in step with each edit.
  register_->setEnabled(false);

  auto* form = new QFormLayout;
  form->addRow(nameLabel_, name_);
  form->addRow(emailLabel_, email_);
  form->addRow(retypedLabel_, retyped_);
  auto* layout = new QVBoxLayout(Content());
  layout->addWidget(intro_);
  layout->addLayout(form);
  layout->addWidget(register_, 0, Qt::AlignLeft);
  layout->addStretch();
  for (QLineEdit* box : {name_, email_, retyped_}) {
    box->setMaximumWidth(360);
    connect(box, &QLineEdit::textChanged, this, &RegistrationPage::UpdateRegisterButton);
  }
  connect(name_, &QLineEdit::returnPressed, this, [this] {
    if (!Blank(name_)) email_->setFocus();
  });
  connect(email_, &QLineEdit::returnPressed, this, [this] {
    if (!Blank(email_)) retyped_->setFocus();
  });
  connect(retyped_, &QLineEdit::returnPressed, this, [this] {
    if (register_->isEnabled()) register_->click();
  });
  connect(register_, &QPushButton::clicked, this, &RegistrationPage::Register);
  ApplyTexts();
  name_->setFocus();
}

void RegistrationPage::ApplyTexts() {
  TitleLabel()->setText(Q(Text("reg_1_1")));
  intro_->setText(Q(Text("reg_13")));
  nameLabel_->setText(Q(Text("reg_15")));
  emailLabel_->setText(Q(Text("reg_16")));
  retypedLabel_->setText(Q(Text("reg_19")));
  register_->setText(Q(Text("reg_17")));
}

void RegistrationPage::EnableControls() {
  PageFrame::EnableControls();
  UpdateRegisterButton();
}

bool RegistrationPage::HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t) {
  if (code != WM_REGISTRATION_RESULT) return false;
  // A wParam of 1 leaves the form locked, while any other value unlocks it and restores the
  // cursor. The message is reported as handled either way.
  if (wParam != 1) {
    SetInputEnabled(true);
    SetNormalCursor();
  }
  return true;
}

void RegistrationPage::mousePressEvent(QMouseEvent* event) {
  setFocus();
  PageFrame::mousePressEvent(event);
}

void RegistrationPage::UpdateRegisterButton() {
  // The name box's enabled state stands for the whole form, because SetInputEnabled disables all
  // three boxes together. Text changes while a request is pending therefore cannot re-enable the
  // button.
  register_->setEnabled(name_->isEnabled() && !Blank(name_) && !Blank(email_) && !Blank(retyped_));
}

void RegistrationPage::SetInputEnabled(bool enabled) {
  for (QLineEdit* box : {name_, email_, retyped_}) box->setEnabled(enabled);
  if (enabled) {
    UpdateRegisterButton();
  } else {
    register_->setEnabled(false);
  }
}

void RegistrationPage::Register() {
  const QString caption = Q(Text("reg_5"));
  // An empty usable_ callback counts as not usable, so only the information box appears and
  // nothing is sent.
  if (!usable_ || !usable_()) {
    MessageBoxes::Information(this, Q(Text("sta_11")), caption);
    return;
  }
  // Trimmed values are both checked and sent, so leading or trailing spaces never reach the
  // service.
  const std::string name = name_->text().trimmed().toStdString();
  const std::string email = email_->text().trimmed().toStdString();
  const std::string retyped = retyped_->text().trimmed().toStdString();
  const auto verdict = RegistrationDataChecker(name, email, retyped).Check();
  if (verdict != RegistrationDataChecker::Verdict::kValid) {
    // A name verdict focuses the name box and an e-mail verdict the e-mail box; every other
    // failing verdict focuses the retyped box.
    QLineEdit* box = verdict == RegistrationDataChecker::Verdict::kNameInvalid    ? name_
                     : verdict == RegistrationDataChecker::Verdict::kEmailInvalid ? email_
                                                                                  : retyped_;
    box->setFocus();
    MessageBoxes::Warning(this, Q(Text(RegistrationDataChecker::MessageKey(verdict))), caption);
    return;
  }
  // The form is locked even when enqueue_ is empty, and only the registration-result message
  // unlocks it again.
  if (enqueue_) enqueue_(RegistrationCommand(email, name));
  SetWaitCursor();
  SetInputEnabled(false);
}

}  // namespace orvane
