#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane {

class PreviewComposer;
class InterfaceGate;
class CamerasPage;
class PreviewPanel;
class ServicePoller;
class StatusTracker;
struct MainWindowHooks;

// Joins the preview panel and the cameras page to the main window: fills the main window's hooks
// of the preview (its messages, hot keys and stop) and of the cameras page before the window is
// built, then puts the panel into the window's preview area.
class PreviewSetup : public QObject {
  Q_OBJECT

 public:
  explicit PreviewSetup(MainWindowHooks& hooks);
  ~PreviewSetup() override;

  // Puts the panel into the main window's preview area, which then owns it.
  void PlaceIn(QWidget* previewArea);

  // The service link objects, as soon as they exist (again after they were replaced).
  void ConnectServiceLink(PreviewComposer* composer, StatusTracker* status, ServicePoller* poller,
                          InterfaceGate* gate);

  PreviewPanel* Panel() const;
  CamerasPage* CamerasFrame() const;

 private:
  QPointer<PreviewPanel> panel_;
  bool placed_ = false;
  QPointer<CamerasPage> cameras_;
  StatusTracker* status_ = nullptr;
  ServicePoller* poller_ = nullptr;
  InterfaceGate* gate_ = nullptr;
};

}  // namespace orvane
