#include "options/gui/connection_options_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "widgets/control_tags.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

std::function<void()>& SignOutHook() {
  static std::function<void()> signOut;
  return signOut;
}

// The e-mail the test looks up: the saved one, so that a test does not count as a guess at an
// unknown address, else one that names no account.
std::string TestEmail() {
  const std::string saved = ReadSetting(cfg::kEmail);
  return IsValidEmail(saved) ? saved : "connection.test@localhost.invalid";
}

}  // namespace

void ConnectionOptionsPage::SetSignOut(std::function<void()> signOut) {
  SignOutHook() = std::move(signOut);
}

ConnectionOptionsPage::ConnectionOptionsPage(const QString& title, QWidget* parent)
    : OptionsPageBase(title, parent) {
  loaded_ = LoadConnectionOptions();

  BuildGroup();
  auto* layout = new QVBoxLayout(Content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group_);
  layout->addStretch();

  address_->setText(Q(loaded_.address));
  proxy_->setChecked(loaded_.proxyUse);
  host_->setText(Q(loaded_.proxyHost));
  port_->setText(Q(loaded_.proxyPort));
  auth_->setChecked(loaded_.authenticate);
  user_->setText(Q(loaded_.userName));
  password_->setText(Q(loaded_.password));
  ApplyProxyBoxes();

  ConnectControls();
  ApplyTexts();
}

ConnectionOptionsPage::~ConnectionOptionsPage() {
  StopTest();
}

// The service's address and the proxy with its login, in one group.
void ConnectionOptionsPage::BuildGroup() {
  group_ = new QGroupBox(this);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  // Room for the explanation or a test result (which takes its place), so nothing below moves.
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setMinimumHeight(description_->fontMetrics().lineSpacing() * 6);
  addressTitle_ = new QLabel(this);
  address_ = new QLineEdit(this);
  address_->setPlaceholderText("https://localhost:8443");
  test_ = new QPushButton(this);
  test_->setAutoDefault(false);
  proxy_ = new QCheckBox(this);
  hostTitle_ = new QLabel(this);
  host_ = new QLineEdit(this);
  portTitle_ = new QLabel(this);
  port_ = new QLineEdit(this);
  port_->setMaxLength(5);
  port_->setFixedWidth(64);
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), port_));
  auth_ = new QCheckBox(this);
  userTitle_ = new QLabel(this);
  user_ = new QLineEdit(this);
  passwordTitle_ = new QLabel(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);

  auto* grid = new QGridLayout(group_);
  grid->addWidget(description_, 0, 0, 1, 4);
  grid->addWidget(addressTitle_, 1, 0);
  grid->addWidget(address_, 1, 1, 1, 2);
  grid->addWidget(test_, 1, 3);
  grid->addWidget(proxy_, 2, 0, 1, 4);
  grid->addWidget(hostTitle_, 3, 0);
  grid->addWidget(host_, 3, 1);
  grid->addWidget(portTitle_, 3, 2);
  grid->addWidget(port_, 3, 3);
  grid->addWidget(auth_, 4, 0, 1, 4);
  grid->addWidget(userTitle_, 5, 0);
  grid->addWidget(user_, 5, 1, 1, 3);
  grid->addWidget(passwordTitle_, 6, 0);
  grid->addWidget(password_, 6, 1, 1, 3);
  grid->setColumnStretch(1, 1);
}

// A click or an edit in the proxy part marks the proxy as changed.
void ConnectionOptionsPage::ConnectControls() {
  auto changed = [this] { proxyChanged_ = true; };
  connect(proxy_, &QCheckBox::clicked, this, [this, changed] {
    changed();
    ApplyProxyBoxes();
  });
  connect(auth_, &QCheckBox::clicked, this, [this, changed] {
    changed();
    ApplyProxyBoxes();
  });
  for (QLineEdit* box : {host_, port_, user_, password_})
    connect(box, &QLineEdit::textEdited, this, changed);
  connect(test_, &QPushButton::clicked, this, &ConnectionOptionsPage::StartTest);
  // A result belongs to the address it was found for; the explanation comes back.
  connect(address_, &QLineEdit::textEdited, this, [this] {
    if (!resultShown_) return;
    resultShown_ = false;
    description_->setTextInteractionFlags(Qt::NoTextInteraction);
    if (!resultShown_) description_->setText(Q(Text("set_10")));
  });
}

// The result takes the explanation's place, where there is room for it in the fixed dialog; it can
// be selected, so that the fingerprint can be copied.
void ConnectionOptionsPage::ShowResult(const QString& text) {
  resultShown_ = true;
  description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The language file's line breaks carry a carriage return, which a label would show as a second
  // break.
  description_->setText(QString(text).remove('\r'));
}

// Checks the address as typed and asks the service there on a thread of the page's own; the
// answer comes back to the window thread.
void ConnectionOptionsPage::StartTest() {
  if (testThread_.joinable()) return;
  std::string address;
  const ServiceAddressCheck check = CheckServiceAddress(address_->text().toStdString(), &address);
  if (check != ServiceAddressCheck::kValid) {
    ShowResult(Q(Text(check == ServiceAddressCheck::kEmpty      ? "set_5"
                      : check == ServiceAddressCheck::kNotHttps ? "set_address_https"
                                                                : "set_address_invalid")));
    return;
  }
  test_->setEnabled(false);
  ShowResult(Q(Text("set_test_running")));
  testAbort_ = false;
  testThread_ = std::thread([this, address, email = TestEmail()] {
    const AccountServiceProbe probe = ProbeAccountService(address, email, testAbort_);
    QMetaObject::invokeMethod(
        this,
        [this, probe, address] {
          if (testThread_.joinable()) testThread_.join();
          ShowResult(ProbeText(probe, Q(address)));
          test_->setEnabled(address_->isEnabled());
        },
        Qt::QueuedConnection);
  });
}

void ConnectionOptionsPage::StopTest() {
  testAbort_ = true;
  if (testThread_.joinable()) testThread_.join();
}

QString ConnectionOptionsPage::ProbeText(const AccountServiceProbe& probe, const QString& address) {
  if (!probe.reachable) return Q(Text("set_test_unreachable")).arg(address, Q(probe.error));
  // 32 pairs in two lines of 16, which a narrow page shows whole.
  QString fingerprint = probe.fingerprint.empty() ? QString("?") : Q(probe.fingerprint);
  if (fingerprint.size() == 95) fingerprint[47] = '\n';
  if (!probe.trusted)
    return Q(Text("set_test_untrusted")).arg(address, Q(probe.error), fingerprint);
  if (!IsAccountServiceStatus(probe.status))
    return Q(Text("set_test_not_service")).arg(address, QString::number(probe.status));
  return Q(Text("set_test_trusted")).arg(address, fingerprint);
}

// The proxy fields follow the proxy box, the credentials follow the authentication box; their tags
// make the common enabling rule keep them as they are.
void ConnectionOptionsPage::ApplyProxyBoxes() {
  const bool proxyOn = proxy_->isChecked() && proxy_->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{hostTitle_, host_, portTitle_, port_, auth_}) {
    w->setEnabled(proxyOn);
    SetControlTag(w, proxyOn ? 0 : 1);
  }
  const bool authOn = proxyOn && auth_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{userTitle_, user_, passwordTitle_, password_}) {
    w->setEnabled(authOn);
    SetControlTag(w, authOn ? 0 : 1);
  }
}

void ConnectionOptionsPage::ApplyTexts() {
  group_->setTitle(" " + Q(Text("set_17")) + " ");
  description_->setText(Q(Text("set_10")));
  addressTitle_->setText(Q(Text("set_18")));
  test_->setText(Q(Text("set_test")));
  proxy_->setText(Q(Text("set_11")));
  hostTitle_->setText(Q(Text("set_19")));
  portTitle_->setText(Q(Text("set_20")));
  auth_->setText(Q(Text("proxyAuth")));
  userTitle_->setText(Q(Text("proxyUserName")));
  passwordTitle_->setText(Q(Text("proxyPassword")));
}

void ConnectionOptionsPage::DisableControls() {
  keptAddress_ = address_->text();
  keptHost_ = host_->text();
  keptPort_ = port_->text();
  OptionsPageBase::DisableControls();
}

void ConnectionOptionsPage::EnableControls() {
  OptionsPageBase::EnableControls();
  if (!keptAddress_.isEmpty()) address_->setText(keptAddress_);
  if (!keptHost_.isEmpty()) host_->setText(keptHost_);
  if (!keptPort_.isEmpty()) port_->setText(keptPort_);
  keptAddress_.clear();
  keptHost_.clear();
  keptPort_.clear();
  ApplyProxyBoxes();
}

ConnectionOptions ConnectionOptionsPage::Shown() const {
  ConnectionOptions o;
  o.address = address_->text().toStdString();
  o.proxyUse = proxy_->isChecked();
  o.proxyHost = host_->text().toStdString();
  o.proxyPort = port_->text().toStdString();
  o.authenticate = auth_->isChecked();
  o.userName = user_->text().toStdString();
  o.password = password_->text().toStdString();
  return o;
}

bool ConnectionOptionsPage::IsModified() {
  return AddressChanged(loaded_, Shown()) || proxyChanged_;
}

bool ConnectionOptionsPage::Validate(QWidget*& control, QString& message) {
  const ConnectionProblem problem = ValidateConnection(loaded_, Shown(), proxyChanged_);
  message = Q(problem.message);
  control = problem.field == ConnectionProblem::kAddress     ? address_
            : problem.field == ConnectionProblem::kProxyHost ? host_
            : problem.field == ConnectionProblem::kProxyPort ? port_
                                                             : nullptr;
  return problem.field == ConnectionProblem::kNone;
}

bool ConnectionOptionsPage::Save(bool& restartNeeded, QString& error) {
  std::string text;
  const ConnectionOptions shown = Shown();
  const bool ok = SaveConnection(loaded_, shown, proxyChanged_, restartNeeded, text);
  error = Q(text);
  // Another account service knows nothing of this one's account and desktop: sign out once the
  // dialog has closed.
  if (ok && ServiceAddressChanged(loaded_, shown) && SignOutHook())
    QTimer::singleShot(0, qApp, SignOutHook());
  return ok;
}

}  // namespace orvane
