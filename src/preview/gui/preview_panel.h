#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/picture_canvas.h"
#include "preview/preview_logic.h"

class QLabel;
class QToolButton;

namespace orvane {

class ICameraOverlaySource;
class IPlaybackPage;
class IPreviewPage;
class PreviewComposer;
class InterfaceGate;
class MotionPollPeriod;
class ServicePoller;
class StatusTracker;

// The right-hand side of the main window: the view buttons, the snapshot button and the picture the
// local service sends, live or played back, with its overlays. The main window hands it the preview
// messages (picture tile, picture done, preview control, preview text) through
// HandleServiceMessage.
class PreviewPanel : public QFrame {
  Q_OBJECT

 public:
  explicit PreviewPanel(QWidget* parent = nullptr);
  ~PreviewPanel() override;

  // The service link objects; the status tracker and the poller arrive when the link starts.
  void SetComposer(PreviewComposer* composer) { composer_ = composer; }
  void SetStatus(StatusTracker* status) { status_ = status; }
  void SetPoller(ServicePoller* poller);
  void SetGate(InterfaceGate* gate) { gate_ = gate; }
  // A page that view buttons and picture clicks act on while it is shown; it is forgotten when
  // its widget is destroyed.
  void AddPage(QObject* widget, IPreviewPage* page);
  void SetCameraOverlaySource(QObject* widget, const ICameraOverlaySource* source);
  // Name of the recording to play when playback is started (the recordings page's selection).
  void SetRecordingSource(std::function<std::string()> source) { recording_ = std::move(source); }
  // The recordings page's player; forgotten when its widget is destroyed.
  void SetPlaybackPage(QObject* widget, IPlaybackPage* page);
  // Where the snapshot's time comes from; tests replace it.
  void SetClock(std::function<std::time_t()> now) { now_ = std::move(now); }

  // WM_PICTURE_TILE, WM_PICTURE_DONE, WM_PREVIEW_CONTROL and WM_PREVIEW_TEXT; true when handled.
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam);
  // The view and snapshot hot keys; true when the action is one of them.
  bool RunHotKey(std::string_view action);

  void ApplyTexts();
  void ClearPreview();
  // Presses the button of view 0..4, or none for -1.
  void SetViewButton(int view);
  int SelectedView() const;
  // Enabled states of quad, view 1..4 and snapshot.
  std::array<bool, 6> GetViewButtonsEnabled() const;
  void SetViewButtonsEnabled(bool quad, bool view1, bool view2, bool view3, bool view4,
                             bool snapshot);
  void EnableViewButtons(bool on);

  // Saves the shown picture as a JPEG file through the save dialog.
  void Snapshot();
  // The file name the save dialog offers for a snapshot taken now.
  QString SnapshotName() const;

  PreviewState State() const;
  QString Caption() const;
  // The picture as shown, overlays included (null while nothing was shown).
  const QImage& ShownPicture() const { return shown_; }
  QToolButton* ViewButton(int view) const;
  QToolButton* SnapshotButton() const { return snapshotButton_; }
  QLabel* PictureLabel() const { return image_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PreviewControl(uintptr_t wParam, intptr_t lParam);
  void StartLive(int slot);
  void StartPlayback(int step, bool paused);
  void DrawTile(int x, int y);
  void PictureDone();
  void LogFirstLivePicture();
  void PreviewText();
  void StopComposer();
  void SetCaption(const QString& caption);
  void ShowImage(bool visible);
  void OpenGate();
  void CreateMotionViewerIfWanted();
  void DropMotionViewer();
  void DrawLiveOverlay(QImage& picture) const;
  void DrawPlaybackOverlay(QImage& picture) const;
  void ViewButtonClicked();
  IPreviewPage* ActivePage() const;
  const ICameraOverlaySource* CameraOverlay() const;
  IPlaybackPage* Player() const;

  PreviewComposer* composer_ = nullptr;
  StatusTracker* status_ = nullptr;
  ServicePoller* poller_ = nullptr;
  InterfaceGate* gate_ = nullptr;
  std::vector<std::pair<QPointer<QObject>, IPreviewPage*>> pages_;
  QPointer<QObject> overlayWidget_;
  const ICameraOverlaySource* overlaySource_ = nullptr;
  QPointer<QObject> playbackWidget_;
  IPlaybackPage* playbackPage_ = nullptr;
  std::function<std::string()> recording_;
  std::function<std::time_t()> now_;
  std::shared_ptr<MotionPollPeriod> motionViewer_;

  // The composed picture into which tiles are decoded; shown once complete.
  PictureCanvas canvas_;
  QImage shown_;
  // The event log notes when the first live picture of the run is shown, and how long after the
  // service link started: the start-up time as the user sees it.
  std::optional<std::chrono::steady_clock::time_point> linkStarted_;
  bool firstLiveShown_ = false;

  QWidget* topPanel_ = nullptr;
  std::array<QToolButton*, 6> viewButtons_{};  // quad, 1..4, and the hidden no-view button
  QToolButton* snapshotButton_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* image_ = nullptr;
};

}  // namespace orvane
