/*
 * Implements the update check's windows with Qt. Messages go to message boxes and offers to one
 * long-lived update dialog. A download runs DownloadToFile on a worker thread while a nested event
 * loop keeps the windows, and so Cancel, working.
 */
#include "updates/gui/update_windows.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <thread>

#include "base/shell.h"
#include "updates/gui/update_dialog.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

UpdateWindows::UpdateWindows(QWidget* owner)
    : owner_(owner),
      dialog_(new UpdateDialog(owner)),
      progress_(new DownloadProgressWindow(owner)) {}

UpdateWindows::~UpdateWindows() {
  // Owned by the owner window when there is one.
  if (!owner_) {
    delete dialog_;
    delete progress_;
  }
}

void UpdateWindows::Message(const std::string& text, const std::string& caption, bool information) {
  MessageBoxes::Show(owner_, Q(text), information ? QMessageBox::Information : QMessageBox::NoIcon,
                     QMessageBox::Ok, Q(caption));
}

bool UpdateWindows::OfferUpdate(const std::string& itemText) {
  return dialog_->Offer(Q(itemText));
}

void UpdateWindows::OpenPage(const std::string& url) {
  OpenAddress(url);
}

DownloadResult UpdateWindows::Download(const std::string& url, const std::string& fileName,
                                       const ProxyInfo& proxy, bool showProgress) {
  auto progress = std::make_shared<DownloadProgress>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  DownloadResult result;
  std::thread worker([=, &result] {
    result = DownloadToFile(url, fileName, proxy, *progress);
    *done = true;
  });
  QMetaObject::Connection cancel = QObject::connect(
      progress_, &DownloadProgressWindow::cancelRequested, [progress] { progress->cancel = true; });
  if (showProgress) {
    progress_->Reset();
    progress_->show();
  }
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    progress_->ShowProgress(progress->received, progress->total);
    if (*done) loop.quit();
  });
  tick.start(50);
  // If the worker ends between this test and exec, the next tick, within 50 ms, still quits the
  // loop.
  if (!*done) loop.exec();
  worker.join();
  // Disconnected so that a later Cancel cannot reach this finished download's flag.
  QObject::disconnect(cancel);
  if (showProgress) progress_->hide();
  return result;
}

}  // namespace orvane
