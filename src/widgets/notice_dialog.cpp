/*
 * Shows a confirmation dialog with a "don't remind" check box whose choice is stored per key among
 * the notification settings. Confirm builds the dialog, Prepare fills in the texts and reads the
 * stored choice, and the dialog runs only when the box starts unchecked. done writes "0" under the
 * key when the box is checked on closing, after which every later Confirm for that key returns
 * true without showing anything. In test mode the message goes through MessageBoxes instead, so
 * tests answer it from their queue.
 */
#include "widgets/notice_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

NoticeDialog::NoticeDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setWindowIcon(SkinIcon());
  messageLabel_ = new QLabel(this);
  messageLabel_->setWordWrap(true);
  messageLabel_->setMinimumSize(305, 65);
  messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  notifyCheck_ = new QCheckBox(this);
  okButton_ = new QPushButton(this);
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(this);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(notifyCheck_);
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(9, 9, 9, 9);
  layout->addWidget(messageLabel_, 1);
  layout->addLayout(buttons);
  resize(323, 143);
  // primaryScreen() can be null, in which case the dialog keeps its default position; otherwise it
  // is centred on that screen, not on the parent.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

bool NoticeDialog::Confirm(QWidget* parent, const QString& title, const QString& message,
                           const std::string& key) {
  NoticeDialog dialog(parent);
  dialog.Prepare(title, message, key);
  // A notice the user switched off counts as accepted.
  if (!dialog.ShouldShow()) return true;
  // This path never reaches done, so test runs never store the reminder choice.
  if (MessageBoxes::TestMode()) {
    return MessageBoxes::Show(parent, message, QMessageBox::Information,
                              QMessageBox::Ok | QMessageBox::Cancel, title) == QMessageBox::Ok;
  }
  return dialog.exec() == QDialog::Accepted;
}

void NoticeDialog::Prepare(const QString& title, const QString& message, const std::string& key) {
  setWindowTitle(title);
  messageLabel_->setText(message);
  notifyCheck_->setText(Q(Text("notify_dontremind")));
  okButton_->setText(Q(Text("btn_4")));
  cancelButton_->setText(Q(Text("btn_5")));
  key_ = key;
  const std::string value =
      ReadSetting(cfg::kNotification, key_, std::string_view(cfg::kNotificationDefault));
  // Any stored value other than "1" starts with the box checked, which makes ShouldShow false.
  notifyCheck_->setChecked(value != "1");
}

bool NoticeDialog::ShouldShow() const {
  return !notifyCheck_->isChecked();
}

QString NoticeDialog::Message() const {
  return messageLabel_->text();
}

void NoticeDialog::done(int result) {
  // Runs on OK, Cancel and the close button alike; an empty key stores nothing.
  if (notifyCheck_->isChecked() && !key_.empty()) {
    WriteSetting(cfg::kNotification, key_, std::string_view("0"));
  }
  QDialog::done(result);
}

}  // namespace orvane
