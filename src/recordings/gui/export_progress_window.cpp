/*
 * Shows a running export as a dialog that the ExportJob drives through the IExportView calls while
 * a timer polls the job. The constructor registers the window as the job's view and the destructor
 * clears that registration again. PrepareProgress resets the bar and starts the timer, each Tick
 * asks the job whether to go on, and once it says no the timer stops and the window hides.
 * ShowResult then reports the final state. Cancel, Escape and the close box all end in
 * job_.Cancel(), and PostReply hands replies from other threads to the job on the window's thread.
 */
#include "recordings/gui/export_progress_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

ExportProgressWindow::ExportProgressWindow(ExportJob& job, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), job_(job) {
  setWindowIcon(SkinIcon());
  auto* layout = new QVBoxLayout(this);
  bar_ = new QProgressBar(this);
  // The range matches SetProgress's thousandths: a value of 500 fills half the bar.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(300);
  layout->addWidget(bar_);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  cancel_ = new QPushButton(this);
  // The button only asks the job to cancel; the window stays up until a Tick finds the job ended
  // and hides it.
  connect(cancel_, &QPushButton::clicked, this, [this] { job_.Cancel(); });
  row->addWidget(cancel_);
  layout->addLayout(row);

  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, &ExportProgressWindow::Tick);
  job_.SetView(this);
  ApplyTexts();
}

ExportProgressWindow::~ExportProgressWindow() {
  job_.SetView(nullptr);
}

void ExportProgressWindow::ApplyTexts() {
  setWindowTitle(TitleText(Text("videoExport_Exporting")));
  cancel_->setText(Q(Text("btn_5")));
}

void ExportProgressWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) ApplyTexts();
}

void ExportProgressWindow::PostReply(std::string argument) {
  // With this as the context object the queued lambda runs on the window's thread, and Qt drops it
  // if the window is gone first; the string is moved into the lambda so it outlives the caller's
  // copy.
  QMetaObject::invokeMethod(
      this, [this, argument = std::move(argument)] { job_.Reply(argument); }, Qt::QueuedConnection);
}

void ExportProgressWindow::Tick() {
  // A false return means the export is over: the polling ends here, not in Cancel.
  if (!job_.TimerTick()) {
    timer_.stop();
    hide();
  }
}

void ExportProgressWindow::PrepareProgress() {
  bar_->setValue(0);
  timer_.start();
  show();
}

void ExportProgressWindow::ShowProgress() {
  show();
  raise();
}

void ExportProgressWindow::SetProgress(int thousandths) {
  bar_->setValue(thousandths);
}

void ExportProgressWindow::HideProgress() {
  hide();
}

void ExportProgressWindow::ShowResult(const std::string& state, const std::string& reason) {
  // One text for each final state: "videoExport_result_" + state.
  static constexpr std::pair<std::string_view, const char*> kResults[] = {
      {"success", ORVANE_TEXT_KEY("videoExport_result_success")},
      {"stopped", ORVANE_TEXT_KEY("videoExport_result_stopped")},
      {"error", ORVANE_TEXT_KEY("videoExport_result_error")}};
  // The error text is the default, so a state matching none of the three reads as an error.
  const char* key = kResults[2].second;
  for (const auto& [name, text] : kResults) {
    if (name == state) key = text;
  }
  const QMessageBox::Icon icon =
      state == "error" ? QMessageBox::Critical : QMessageBox::Information;
  const QString title = Q(Text("videoExport_Title"));
  if (state != "success") {
    // A non-empty reason goes below the state's text after a blank line.
    const std::string text = reason.empty() ? Text(key) : Text(key) + "\n\n" + reason;
    MessageBoxes::Show(parentWidget(), Q(text), icon, QMessageBox::Ok, title);
    return;
  }
  // Where the video went, and a way to it.
  const QFileInfo file(Q(job_.TargetFile()));
  const QString text = Q(Text(key)) + "\n\n" + QDir::toNativeSeparators(file.absoluteFilePath());
  const auto pressed =
      MessageBoxes::Show(parentWidget(), text, icon, QMessageBox::Ok | QMessageBox::Open, title,
                         {{QMessageBox::Open, Q(Text("videoExport_ShowFolder"))}});
  if (pressed == QMessageBox::Open) {
    // Opens the folder that holds the video, not the video itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
  }
}

void ExportProgressWindow::closeEvent(QCloseEvent* event) {
  // Closing the window cancels rather than hiding a running export.
  event->ignore();
  job_.Cancel();
}

void ExportProgressWindow::reject() {
  // QDialog::reject is not called, so Escape neither closes nor hides the dialog.
  job_.Cancel();
}

}  // namespace orvane
