/*
 * Builds the two small dialogs of the update check: the offer of one newer item, answered through
 * QDialog's accept and reject, and a download's progress window, whose Cancel only emits
 * cancelRequested. Both set their texts in ApplyTexts and fix their size and centre themselves in
 * showEvent, so any text must change before they are shown.
 */
#include "updates/gui/update_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "updates/gui/window_look.h"
#include "updates/update_download.h"
#include "widgets/window_helpers.h"

namespace orvane {

UpdateDialog::UpdateDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags()) {
  setWindowIcon(SkinIcon());
  setModal(true);
  title_ = new QLabel(this);
  item_ = new QLabel(this);
  QFont bold = item_->font();
  bold.setBold(true);
  item_->setFont(bold);
  item_->setWordWrap(true);
  update_ = new QPushButton(this);
  // As the default button, Update is what Enter presses.
  update_->setDefault(true);
  skip_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(update_);
  buttons->addWidget(skip_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(item_);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setMinimumWidth(360);
  connect(update_, &QPushButton::clicked, this, &QDialog::accept);
  // Skip, like closing the window, rejects the dialog, so Offer then returns false.
  connect(skip_, &QPushButton::clicked, this, &QDialog::reject);
  ApplyTexts();
}

void UpdateDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("updateForm_caption")));
  title_->setText(Q(Text("updateAvailableFor")));
  update_->setText(Q(Text("updateForm_update")));
  skip_->setText(Q(Text("updateForm_skip")));
}

bool UpdateDialog::Offer(const QString& itemText) {
  item_->setText(itemText);
  // adjustSize measures the new text before exec shows the dialog, since showEvent then fixes the
  // dialog's size.
  adjustSize();
  return exec() == QDialog::Accepted;
}

void UpdateDialog::showEvent(QShowEvent* event) {
  FitAndCentre(this);
  QDialog::showEvent(event);
}

DownloadProgressWindow::DownloadProgressWindow(QWidget* parent)
    : QDialog(parent, SmallDialogFlags()) {
  setWindowIcon(SkinIcon());
  label_ = new QLabel(this);
  text_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  cancel_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  setMinimumWidth(360);
  // Cancel only asks; the window stays open until the code that owns the download hides it.
  connect(cancel_, &QPushButton::clicked, this, &DownloadProgressWindow::cancelRequested);
  ApplyTexts();
}

void DownloadProgressWindow::ApplyTexts() {
  setWindowTitle(TitleText(Text("updateFileForm_caption")));
  label_->setText(Q(Text("updateFileForm_downloadingLabel")));
  cancel_->setText(Q(Text("btn_5")));
}

void DownloadProgressWindow::Reset() {
  bar_->setRange(0, 100);
  bar_->setValue(0);
  text_->clear();
}

void DownloadProgressWindow::ShowProgress(qint64 received, qint64 total) {
  // Until the size is known, the bar keeps what Reset gave it: the range 0 to 100, at 0.
  if (total <= 0) return;
  // The bar counts kilobytes, so sizes beyond the range of an int still fit.
  bar_->setRange(0, static_cast<int>(total / 1024 + 1));
  // For total 40000 and received 12500 the range is 0 to 40 and the value 12, the same kilobytes
  // that ProgressText shows.
  bar_->setValue(static_cast<int>(received / 1024));
  text_->setText(Q(ProgressText(received, total)));
}

void DownloadProgressWindow::closeEvent(QCloseEvent* event) {
  // Closing by the title bar cancels too, and the window still closes.
  emit cancelRequested();
  QDialog::closeEvent(event);
}

void DownloadProgressWindow::showEvent(QShowEvent* event) {
  FitAndCentre(this);
  QDialog::showEvent(event);
}

}  // namespace orvane
