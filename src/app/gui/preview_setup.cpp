/*
 * Creates the preview panel and fills hooks that route service messages, hot keys and text updates
 * to it and build the cameras page tied to it. This object owns the panel until PlaceIn puts it
 * into the preview area's layout; after that the destructor leaves it alone. ConnectServiceLink
 * hands the link objects to the panel and to the cameras page, which may be built before or after
 * it, and the most recently built page is the one kept.
 */
#include "app/gui/preview_setup.h"

#include <QVBoxLayout>

#include "cameras/gui/cameras_page.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/service_poller.h"

namespace orvane {

PreviewSetup::PreviewSetup(MainWindowHooks& hooks) : panel_(new PreviewPanel()) {
  hooks.previewMessage = [this](uint32_t code, uintptr_t wParam, intptr_t lParam) {
    // Reports the message as unhandled when there is no panel.
    return panel_ && panel_->HandleServiceMessage(code, wParam, lParam);
  };
  hooks.previewHotKey = [this](std::string_view action) {
    return panel_ && panel_->RunHotKey(action);
  };
  hooks.clearPreview = [this] {
    if (panel_) panel_->ClearPreview();
  };
  hooks.applyPreviewTexts = [this] {
    if (panel_) panel_->ApplyTexts();
  };
  hooks.createCamerasFrame = [this](QWidget* sheet, IMainWindowLink* owner) {
    auto* frame = new CamerasPage(sheet, owner);
    // A page built before ConnectServiceLink gets null link pointers here; they are supplied when
    // the link connects.
    frame->SetServiceLink(status_, poller_, gate_);
    if (panel_) {
      frame->SetPreviewPanel(panel_);
      panel_->AddPage(frame, frame);
      panel_->SetCameraOverlaySource(frame, frame);
    }
    // Only the most recently created page is kept for later link updates.
    cameras_ = frame;
    return frame;
  };
}

PreviewSetup::~PreviewSetup() {
  // Once placed, the panel is a child of the preview area, which frees it, so deleting it here as
  // well would free it twice.
  if (!placed_) delete panel_;
}

void PreviewSetup::PlaceIn(QWidget* previewArea) {
  if (placed_ || !panel_ || previewArea == nullptr) return;
  // The picture needs the area's full 320 pixels: no frame around it.
  panel_->setFrameShape(QFrame::NoFrame);
  if (auto* frame = qobject_cast<QFrame*>(previewArea)) frame->setFrameShape(QFrame::NoFrame);
  // The layout is installed on the area and adding the panel reparents it there; placed_ makes any
  // later call return early.
  auto* layout = new QVBoxLayout(previewArea);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  placed_ = true;
}

PreviewPanel* PreviewSetup::Panel() const {
  return panel_;
}

CamerasPage* PreviewSetup::CamerasFrame() const {
  return cameras_;
}

void PreviewSetup::ConnectServiceLink(PreviewComposer* composer, StatusTracker* status,
                                      ServicePoller* poller, InterfaceGate* gate) {
  status_ = status;
  poller_ = poller;
  gate_ = gate;
  if (panel_) {
    panel_->SetComposer(composer);
    panel_->SetStatus(status);
    panel_->SetPoller(poller);
    panel_->SetGate(gate);
  }
  // The page gets the link objects, but its request is queued only when there is a poller to carry
  // it.
  if (cameras_) {
    cameras_->SetServiceLink(status, poller, gate);
    // A page created before the link existed could not ask for the camera list.
    if (poller != nullptr) poller->Enqueue("R");
  }
}

}  // namespace orvane
