/*
 * Builds the sign-in dialog and serves as the ISignInView of a SignIn object, which makes all the
 * decisions. Edits in either box, OK, showing, closing and worker results are forwarded to the
 * logic. The logic reads and writes the boxes, the check box and the OK button through the view
 * methods, and ends the dialog through CloseDialog with its result(). The destructor shuts the
 * logic down while the widgets still exist.
 */
#include "account/gui/sign_in_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "base/l10n.h"

namespace orvane {

namespace {

// This caps both the e-mail and the password box; QLineEdit cuts longer typed or pasted text to
// this many characters.
constexpr int kMaxBoxLength = 256;

}  // namespace

SignInDialog::SignInDialog(WebServiceState& webService, IProgramFrame& frame, QWidget* parent)
    : AccountDialogBase(parent), webService_(webService) {
  // The fixed-size hint and the close-button hint leave the title bar with a close button and no
  // resize, minimize or maximize.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  auto* emailLabel = new QLabel(ToQString(Text("newreg_email")), this);
  email_ = new QLineEdit(this);
  // The object names let the controls be found with findChild.
  email_->setObjectName("emailEdit");
  email_->setMaxLength(kMaxBoxLength);
  auto* passwordLabel = new QLabel(ToQString(Text("newreg_password")), this);
  password_ = new QLineEdit(this);
  password_->setObjectName("passwordEdit");
  password_->setMaxLength(kMaxBoxLength);
  password_->setEchoMode(QLineEdit::Password);
  remember_ = new QCheckBox(ToQString(Text("newreg_remember_password")), this);
  remember_->setObjectName("rememberPasswordCheck");
  // Remember-password starts checked; the logic can change that through SetRememberPassword.
  remember_->setChecked(true);
  auto* recovery = MakeLink(ORVANE_TEXT_KEY("newreg_password_recovery"),
                            [this] { return PasswordRecoveryPage(webService_); });
  auto* signUp =
      MakeLink(ORVANE_TEXT_KEY("newreg_registration"), [this] { return SignUpPage(webService_); });
  ok_ = new QPushButton(ToQString(Text("newreg_ok")), this);
  ok_->setObjectName("okButton");
  // Without auto-default, Enter does not press OK on its own. Only Enter in the password box does,
  // and only while OK is enabled.
  ok_->setAutoDefault(false);
  auto* info = new QLabel(ToQString(Text("newreg_info_account")), this);
  info->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(emailLabel);
  layout->addWidget(email_);
  layout->addWidget(passwordLabel);
  layout->addWidget(password_);
  layout->addWidget(remember_);
  layout->addWidget(busy());
  auto* links = new QHBoxLayout;
  auto* linkColumn = new QVBoxLayout;
  linkColumn->addWidget(recovery);
  linkColumn->addWidget(signUp);
  linkColumn->addWidget(MakeConnectionLink());
  links->addLayout(linkColumn);
  links->addStretch();
  links->addWidget(ok_, 0, Qt::AlignBottom);
  layout->addLayout(links);
  layout->addStretch();
  layout->addWidget(info);
  layout->addWidget(statusBar());
  // SetFixedSize pins the window to the layout's size hint, so the dialog cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumSize(266, 253);

  // The logic is created only after every control exists, since it receives this dialog as its
  // view. The handlers below call into it.
  logic_ = std::make_unique<SignIn>(webService, *this, frame);
  connect(email_, &QLineEdit::textChanged, this, [this] { logic_->OnEdit(); });
  connect(password_, &QLineEdit::textChanged, this, [this] { logic_->OnEdit(); });
  connect(email_, &QLineEdit::returnPressed, this, [this] {
    // Enter in the e-mail box moves focus on only when HasText accepts the current address.
    if (HasText(Email())) focusNextChild();
  });
  connect(password_, &QLineEdit::returnPressed, this, [this] {
    if (ok_->isEnabled()) ok_->click();
  });
  connect(ok_, &QPushButton::clicked, this, [this] { logic_->OnOk(); });
}

SignInDialog::~SignInDialog() {
  logic_->Shutdown();
}

std::string SignInDialog::Email() const {
  return FromQString(email_->text());
}

void SignInDialog::SetEmail(const std::string& email) {
  email_->setText(ToQString(email));
}

std::string SignInDialog::Password() const {
  return FromQString(password_->text());
}

void SignInDialog::SetPassword(const std::string& password) {
  password_->setText(ToQString(password));
}

bool SignInDialog::RememberPassword() const {
  return remember_->isChecked();
}

void SignInDialog::SetRememberPassword(bool on) {
  remember_->setChecked(on);
}

void SignInDialog::SetOkEnabled(bool on) {
  ok_->setEnabled(on);
}

void SignInDialog::FocusEmail() {
  // Focus is not moved while the box is disabled or not visible.
  if (email_->isEnabled() && email_->isVisible()) email_->setFocus();
}

void SignInDialog::CloseDialog() {
  // The dialog returns the logic's result code, which signInResult() also reports.
  done(logic_->result());
}

void SignInDialog::OnClosing() {
  logic_->OnClose();
}

void SignInDialog::showEvent(QShowEvent* event) {
  AccountDialogBase::showEvent(event);
  logic_->OnShow();
}

void SignInDialog::OnWorkerMessage(uint32_t, int result, int outcome) {
  logic_->OnWorkerResult(result, outcome);
}

}  // namespace orvane
