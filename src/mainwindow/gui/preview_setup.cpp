/*
 * Creates the preview panel and fills the main window's preview hooks with lambdas that forward to
 * it. Each lambda checks the guarded pointer, so a destroyed panel turns messages and hot keys
 * into false and clearing into nothing. The cameras hook builds the page, joins it to the panel
 * and keeps it. ConnectServiceLink may come before or after that page exists: stored link objects
 * reach pages created later, and an existing page gets them at once.
 */
#include "mainwindow/gui/preview_setup.h"

#include <QVBoxLayout>

#include "cameras/gui/many_cameras_frame.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "mainwindow/gui/preview_panel.h"
#include "servicelink/server_polling.h"

namespace orvane {

TPreviewSetup::TPreviewSetup(MainWindowHooks& hooks) : panel_(new TPreviewPanel()) {
  hooks.previewMessage = [this](uint32_t code, uintptr_t wParam, intptr_t lParam) {
    return panel_ && panel_->HandleServiceMessage(code, wParam, lParam);
  };
  hooks.previewHotKey = [this](std::string_view action) {
    return panel_ && panel_->RunHotKey(action);
  };
  hooks.clearPreview = [this] {
    if (panel_) panel_->ClearPreview();
  };
  hooks.createCamerasFrame = [this](QWidget* sheet, IMainWindowLink* owner) {
    auto* frame = new TManyCamerasFrame(sheet, owner);
    // The link objects are still null when ConnectServiceLink has not run yet; its later call
    // hands them over again.
    frame->SetServiceLink(status_, poller_, gate_);
    if (panel_) {
      frame->SetPreviewPanel(panel_);
      panel_->AddPage(frame, frame);
      panel_->SetCameraOverlaySource(frame, frame);
    }
    cameras_ = frame;
    return frame;
  };
}

TPreviewSetup::~TPreviewSetup() {
  // Before PlaceIn this object alone owns the panel; afterwards the preview area does. A panel
  // already destroyed leaves the guarded pointer null, and deleting null does nothing.
  if (!placed_) delete panel_;
}

void TPreviewSetup::PlaceIn(QWidget* previewArea) {
  // Only the first call with a live panel and an area places it, so the panel is never put into a
  // second layout.
  if (placed_ || !panel_ || previewArea == nullptr) return;
  // The picture needs the area's full 320 pixels: no frame around it.
  panel_->setFrameShape(QFrame::NoFrame);
  if (auto* frame = qobject_cast<QFrame*>(previewArea)) frame->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(previewArea);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  placed_ = true;
}

TPreviewPanel* TPreviewSetup::Panel() const { return panel_; }

TManyCamerasFrame* TPreviewSetup::CamerasFrame() const { return cameras_; }

void TPreviewSetup::ConnectServiceLink(TImageDesigner* composer, TServerStatus* status,
                                       TServerPolling* poller, TInterfaceActionSync* gate) {
  status_ = status;
  poller_ = poller;
  gate_ = gate;
  if (panel_) {
    panel_->SetComposer(composer);
    panel_->SetStatus(status);
    panel_->SetPoller(poller);
    panel_->SetGate(gate);
  }
  if (cameras_) {
    cameras_->SetServiceLink(status, poller, gate);
    // A page created before the link existed could not ask for the camera list.
    if (poller != nullptr) poller->Enqueue("R");
  }
}

}  // namespace orvane
