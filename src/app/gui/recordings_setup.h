#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "recordings/export_job.h"

class QWidget;

namespace orvane {

class ExportProgressWindow;
class InterfaceGate;
class PreviewComposer;
class PreviewSetup;
class RecordingsPage;
class ServicePoller;
class StatusTracker;
struct MainWindowHooks;

// Joins the recordings page and the export to the main window: fills the hook that creates the
// page (beside the preview panel, which plays what the page selects), owns the process's export
// job and its progress window, and hands the service's PY replies to it.
class RecordingsSetup : public QObject {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;

  // enqueue queues a command for the local service (dropped while there is no poller).
  RecordingsSetup(MainWindowHooks& hooks, PreviewSetup& preview, CommandSink enqueue);
  ~RecordingsSetup() override;

  // The export progress window, hidden, over the main window (which then owns it).
  void CreateProgressWindow(QWidget* mainWindow);
  // The service link objects, as soon as they exist; registers the PY reply handler.
  void ConnectServiceLink(PreviewComposer* composer, StatusTracker* status, ServicePoller* poller,
                          InterfaceGate* gate);

  RecordingsPage* Frame() const;
  ExportJob& Job() { return job_; }
  ExportProgressWindow* ProgressWindow() const;

 private:
  PreviewSetup& preview_;
  CommandSink enqueue_;
  ExportJob job_;
  QPointer<ExportProgressWindow> progress_;
  QPointer<RecordingsPage> page_;
  PreviewComposer* composer_ = nullptr;
  StatusTracker* status_ = nullptr;
  ServicePoller* poller_ = nullptr;
  InterfaceGate* gate_ = nullptr;
};

}  // namespace orvane
