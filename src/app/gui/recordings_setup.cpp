#include "app/gui/recordings_setup.h"

#include "app/gui/preview_setup.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "preview/gui/preview_panel.h"
#include "recordings/gui/export_progress_window.h"
#include "recordings/gui/recordings_page.h"
#include "servicelink/service_poller.h"

namespace orvane {

RecordingsSetup::RecordingsSetup(MainWindowHooks& hooks, PreviewSetup& preview, CommandSink enqueue)
    : preview_(preview), enqueue_(enqueue), job_(std::move(enqueue)) {
  hooks.createRecordingsFrame = [this](QWidget* sheet, IMainWindowLink* owner) {
    auto* frame = new RecordingsPage(sheet, owner);
    frame->SetServiceLink(status_, gate_, composer_);
    frame->SetCommandSink(enqueue_);
    frame->SetExportJob(&job_);
    if (PreviewPanel* panel = preview_.Panel()) {
      frame->SetPreviewPanel(panel);
      panel->AddPage(frame, frame);
      panel->SetPlaybackPage(frame, frame);
      panel->SetRecordingSource([page = QPointer<RecordingsPage>(frame)] {
        return page ? page->SelectedKey() : std::string();
      });
    }
    page_ = frame;
    return frame;
  };
}

RecordingsSetup::~RecordingsSetup() {
  // The progress window belongs to the main window; it must not outlive the job it shows.
  job_.SetView(nullptr);
}

RecordingsPage* RecordingsSetup::Frame() const {
  return page_;
}

ExportProgressWindow* RecordingsSetup::ProgressWindow() const {
  return progress_;
}

void RecordingsSetup::CreateProgressWindow(QWidget* mainWindow) {
  if (progress_) return;
  progress_ = new ExportProgressWindow(job_, mainWindow);
  progress_->hide();
}

void RecordingsSetup::ConnectServiceLink(PreviewComposer* composer, StatusTracker* status,
                                         ServicePoller* poller, InterfaceGate* gate) {
  composer_ = composer;
  status_ = status;
  poller_ = poller;
  gate_ = gate;
  if (page_) page_->SetServiceLink(status, gate, composer);
  if (poller != nullptr) {
    // Runs on the poller thread; the window takes the reply on its own thread. The poller is
    // stopped before the main window (and the progress window with it) goes.
    poller->SetTextReplyHandler('Y', [window = progress_.data()](std::string_view argument) {
      if (window != nullptr) window->PostReply(std::string(argument));
    });
  }
}

}  // namespace orvane
