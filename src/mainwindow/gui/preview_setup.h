#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvane {

class TImageDesigner;
class TInterfaceActionSync;
class TManyCamerasFrame;
class TPreviewPanel;
class TServerPolling;
class TServerStatus;
struct MainWindowHooks;

// Joins the preview panel and the cameras page to the main window: fills the main window's hooks
// of the preview (its messages, hot keys and stop) and of the cameras page before the window is
// built, then puts the panel into the window's preview area.
class TPreviewSetup : public QObject {
  Q_OBJECT

 public:
  explicit TPreviewSetup(MainWindowHooks& hooks);
  ~TPreviewSetup() override;

  // Puts the panel into the main window's preview area, which then owns it.
  void PlaceIn(QWidget* previewArea);

  // The service link objects, as soon as they exist (again after they were replaced).
  void ConnectServiceLink(TImageDesigner* composer, TServerStatus* status, TServerPolling* poller,
                          TInterfaceActionSync* gate);

  TPreviewPanel* Panel() const;
  TManyCamerasFrame* CamerasFrame() const;

 private:
  QPointer<TPreviewPanel> panel_;
  bool placed_ = false;
  QPointer<TManyCamerasFrame> cameras_;
  TServerStatus* status_ = nullptr;
  TServerPolling* poller_ = nullptr;
  TInterfaceActionSync* gate_ = nullptr;
};

}  // namespace orvane
