/*
 * Implements, on Qt, the window side shared by the account dialogs: status text, an indeterminate
 * busy bar, message boxes mapped from BoxIcon and BoxButtons, web pages and links, and moving
 * worker results onto the window thread. PostToDialog may be called from a worker thread; it
 * queues the call so that OnWorkerMessage runs in the dialog's event loop. done runs OnClosing
 * once per showing, and showEvent arms it again. The page and connection openers are process-wide
 * statics shared by every dialog.
 */
#include "account/gui/account_dialog_base.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>

#include "base/l10n.h"
#include "base/product.h"
#include "widgets/message_boxes.h"

namespace orvane {

namespace {

// Empty until SetPageOpener sets it; while empty, OpenPage uses the system browser.
std::function<void(const QString&)>& PageOpener() {
  static std::function<void(const QString&)> opener;
  return opener;
}

// While empty, MakeConnectionLink hides the link it creates.
std::function<void()>& ConnectionOpener() {
  static std::function<void()> opener;
  return opener;
}

}  // namespace

// Text in std::string is treated as UTF-8 in both directions.
QString ToQString(const std::string& text) {
  return QString::fromUtf8(text);
}

std::string FromQString(const QString& text) {
  return text.toUtf8().toStdString();
}

AccountDialogBase::AccountDialogBase(QWidget* parent)
    : QDialog(parent), statusBar_(new QStatusBar(this)), busy_(new QProgressBar(this)) {
  setWindowTitle(ToQString(ProductValue("PRODUCT_APPTITLE")));
  statusBar_->setSizeGripEnabled(false);
  // A 0..0 range makes the bar an indeterminate animation; it starts hidden until ShowBusy, and
  // subclasses place it in their layouts.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setMaximumHeight(14);
  busy_->hide();
}

void AccountDialogBase::SetStatusText(const std::string& text) {
  // An empty text clears the message rather than showing an empty one.
  if (text.empty()) {
    statusBar_->clearMessage();
  } else {
    statusBar_->showMessage(ToQString(text));
  }
}

QString AccountDialogBase::statusText() const {
  return statusBar_->currentMessage();
}

void AccountDialogBase::ShowBusy(bool on) {
  busy_->setVisible(on);
}

bool AccountDialogBase::busyShown() const {
  return !busy_->isHidden();
}

bool AccountDialogBase::AskUser(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  QMessageBox::Icon boxIcon = QMessageBox::Information;
  switch (icon) {
    case BoxIcon::Information:
      boxIcon = QMessageBox::Information;
      break;
    case BoxIcon::Warning:
      boxIcon = QMessageBox::Warning;
      break;
    case BoxIcon::Error:
      boxIcon = QMessageBox::Critical;
      break;
    case BoxIcon::Question:
      boxIcon = QMessageBox::Question;
      break;
  }
  // Any value other than OkCancel and YesNo gives a single OK button.
  QMessageBox::StandardButtons boxButtons = QMessageBox::Ok;
  if (buttons == BoxButtons::OkCancel) boxButtons = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == BoxButtons::YesNo) boxButtons = QMessageBox::Yes | QMessageBox::No;
  QMessageBox::StandardButton answer =
      MessageBoxes::Show(this, ToQString(text), boxIcon, boxButtons, windowTitle());
  // True only for OK or Yes, so Cancel, No and closing the box all give false.
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void AccountDialogBase::OpenPage(const std::string& address) {
  // A home installation's account service has no web pages: say so rather than open nothing.
  if (address.empty()) {
    AskUser(Text("newreg_msg_no_web_pages"), BoxIcon::Information, BoxButtons::Ok);
    return;
  }
  QString url = ToQString(address);
  // A set opener receives the URL instead of the browser; only the browser path can report
  // failure.
  if (PageOpener()) {
    PageOpener()(url);
  } else if (!QDesktopServices::openUrl(QUrl(url))) {
    // The localized text's %1 receives the URL.
    AskUser(FromQString(ToQString(Text("newreg_msg_page_not_opened")).arg(url)), BoxIcon::Warning,
            BoxButtons::Ok);
  }
}

void AccountDialogBase::done(int result) {
  // closing_ keeps OnClosing to one run per showing even if done is reached again; showEvent
  // clears it for the next showing.
  if (!closing_) {
    closing_ = true;
    OnClosing();
  }
  QDialog::done(result);
}

void AccountDialogBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  closing_ = false;
}

void AccountDialogBase::SetPageOpener(std::function<void(const QString&)> opener) {
  PageOpener() = std::move(opener);
}

void AccountDialogBase::SetConnectionOpener(std::function<void()> opener) {
  ConnectionOpener() = std::move(opener);
}

// Visibility is decided at creation, so an opener set later does not show an existing link, while
// the click handler reads the opener at click time.
QLabel* AccountDialogBase::MakeConnectionLink() {
  auto* link = new QLabel(this);
  link->setObjectName("connectionLink");
  // The localized text is HTML-escaped because it goes into rich text.
  link->setText(QStringLiteral("<a href=\"options\">%1</a>")
                    .arg(ToQString(Text("newreg_connection")).toHtmlEscaped()));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link->setVisible(static_cast<bool>(ConnectionOpener()));
  connect(link, &QLabel::linkActivated, this, [] {
    if (ConnectionOpener()) ConnectionOpener()();
  });
  return link;
}

void AccountDialogBase::PostToDialog(uint32_t code, int result, int outcome) {
  // With this as context and a queued connection, the lambda runs on the thread that owns the
  // dialog, not on the worker that calls this.
  QMetaObject::invokeMethod(
      this, [this, code, result, outcome] { OnWorkerMessage(code, result, outcome); },
      Qt::QueuedConnection);
}

// address is called on each click, so the page follows the state at that moment.
QLabel* AccountDialogBase::MakeLink(const char* key, std::function<std::string()> address) {
  auto* link = new QLabel(this);
  link->setText(
      QStringLiteral("<a href=\"page\">%1</a>").arg(ToQString(Text(key)).toHtmlEscaped()));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link, &QLabel::linkActivated, this, [this, address] { OpenPage(address()); });
  return link;
}

}  // namespace orvane
