/*
 * Runs the preview pane: it turns the preview messages the main window forwards into composer
 * calls, decodes tiles into a canvas and shows the finished picture with its overlays. A picture
 * arrives as WM_PREVIEW_CONTROL (start or clear), then a series of WM_PICTURE_TILE, then
 * WM_PICTURE_DONE. WM_PREVIEW_TEXT reports a refusal instead. Whether the panel is stopped,
 * waiting, showing or showing a message is read back from the caption text and from whether the
 * image label is visible. The view buttons and picture clicks are passed to whichever registered
 * page is shown. The motion viewer is shared with the poller, which gets each new viewer or a null
 * one.
 */
#include "preview/gui/preview_panel.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>

#include "base/event_log.h"
#include "base/l10n.h"
#include "base/window_messages.h"
#include "preview/gui/preview_overlays.h"
#include "preview/preview_page.h"
#include "preview/preview_snapshot.h"
#include "servicelink/interface_gate.h"
#include "servicelink/motion_poll_period.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "widgets/message_boxes.h"

namespace orvane {

namespace {

constexpr int kTopPanelHeight = 32;

// The played frame's time with the month named in the panel's language (its locale is the
// default one); empty when unknown.
std::string PlaybackTimeText(const FrameTimestamp& t) {
  if (!t.IsValid()) return {};
  // The same stored time formatted with the default QLocale, so the abbreviated month name follows
  // the panel's language.
  const QDateTime when(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return QLocale().toString(when, "yyyy MMM dd HH:mm:ss").toStdString();
}
constexpr int kImageTop = 31;
constexpr int kNoView = 5;  // index of the hidden no-view button

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent)
    : QFrame(parent), now_([] { return std::time(nullptr); }) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setFixedWidth(kPreviewWidth);
  setMinimumHeight(kImageTop + kPreviewHeight);

  caption_ = new QLabel(this);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setWordWrap(true);
  // The caption sits under the top panel in the same area as the image label; the image label is
  // raised above it whenever a picture is shown.
  caption_->setGeometry(4, kTopPanelHeight, kPreviewWidth - 8, kPreviewHeight);

  image_ = new QLabel(this);
  image_->setGeometry(0, kImageTop, kPreviewWidth, kPreviewHeight);
  image_->setCursor(Qt::PointingHandCursor);
  image_->setMouseTracking(true);
  image_->installEventFilter(this);
  // Hidden at first, so the caption is what the user sees until the first picture is complete.
  image_->hide();

  topPanel_ = new QWidget(this);
  topPanel_->setGeometry(0, 0, kPreviewWidth + 2, kTopPanelHeight);

  // The group is exclusive, so clicking a view button releases the others. The hidden sixth button
  // gives the group a place to hold its check when no view is selected, because an exclusive group
  // does not let its checked button be unchecked directly.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const std::array<int, 6> lefts = {2, 32, 62, 92, 122, 169};
  const std::array<const char*, 6> labels = {"\u229e", "1", "2", "3", "4", ""};
  for (int i = 0; i < 6; ++i) {
    auto* button = new QToolButton(topPanel_);
    button->setText(QString::fromUtf8(labels[i]));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setGeometry(lefts[i], 2, 28, 28);
    group->addButton(button, i);
    connect(button, &QToolButton::clicked, this, &PreviewPanel::ViewButtonClicked);
    viewButtons_[i] = button;
  }
  viewButtons_[0]->setIcon(QIcon::fromTheme("view-grid"));
  viewButtons_[kNoView]->hide();
  viewButtons_[0]->setChecked(true);

  snapshotButton_ = new QToolButton(topPanel_);
  snapshotButton_->setIcon(QIcon::fromTheme("camera-photo"));
  // A text symbol replaces the icon when the theme has none, so the button is never blank.
  if (snapshotButton_->icon().isNull()) snapshotButton_->setText("\u25c9");
  snapshotButton_->setAutoRaise(true);
  snapshotButton_->setGeometry(297 - 8, 2, 28, 28);
  connect(snapshotButton_, &QToolButton::clicked, this, &PreviewPanel::Snapshot);

  ApplyTexts();
}

// The poller keeps its own reference to the motion viewer; it may already be gone here.
PreviewPanel::~PreviewPanel() = default;

void PreviewPanel::SetPoller(ServicePoller* poller) {
  poller_ = poller;
  // A null poller is only stored. Otherwise the poller is handed the current viewer, which may
  // still be null.
  if (poller_ == nullptr) return;
  poller_->SetMotionViewer(motionViewer_);
  // Only the first poller sets the start time, so the first-live-picture log measures from the
  // first link start.
  if (!linkStarted_) linkStarted_ = std::chrono::steady_clock::now();
}

void PreviewPanel::ApplyTexts() {
  const std::array<const char*, 5> hints = {
      ORVANE_TEXT_KEY("hint_quad"), ORVANE_TEXT_KEY("hint_quad1"), ORVANE_TEXT_KEY("hint_quad2"),
      ORVANE_TEXT_KEY("hint_quad3"), ORVANE_TEXT_KEY("hint_quad4")};
  // Only the five visible view buttons get hints; the hidden button is left without one.
  for (int i = 0; i < 5; ++i) viewButtons_[i]->setToolTip(Q(Text(hints[i])));
  snapshotButton_->setToolTip(Q(Text("title_snapshot")));
}

void PreviewPanel::AddPage(QObject* widget, IPreviewPage* page) {
  pages_.emplace_back(widget, page);
}

void PreviewPanel::SetCameraOverlaySource(QObject* widget, const ICameraOverlaySource* source) {
  overlayWidget_ = widget;
  overlaySource_ = source;
}

IPreviewPage* PreviewPanel::ActivePage() const {
  // A page whose widget has been destroyed stays in the list, but its QPointer is null so it is
  // skipped. The first shown page wins.
  for (const auto& [widget, page] : pages_) {
    if (widget && page->IsShown()) return page;
  }
  return nullptr;
}

const ICameraOverlaySource* PreviewPanel::CameraOverlay() const {
  return overlayWidget_ ? overlaySource_ : nullptr;
}

void PreviewPanel::SetPlaybackPage(QObject* widget, IPlaybackPage* page) {
  playbackWidget_ = widget;
  playbackPage_ = page;
}

IPlaybackPage* PreviewPanel::Player() const {
  return playbackWidget_ ? playbackPage_ : nullptr;
}

bool PreviewPanel::RunHotKey(std::string_view action) {
  static constexpr std::pair<std::string_view, int> kViewKeys[] = {{"ActionShowCamMulti", 0},
                                                                   {"ActionShowCam1", 1},
                                                                   {"ActionShowCam2", 2},
                                                                   {"ActionShowCam3", 3},
                                                                   {"ActionShowCam4", 4}};
  for (const auto& [name, view] : kViewKeys) {
    // A known view key is consumed even when the button is disabled or already down. click() emits
    // clicked, which reaches ViewButtonClicked just as a mouse press would.
    if (action != name) continue;
    // Press: only an enabled button that is not down yet.
    QToolButton* button = viewButtons_[view];
    if (button->isEnabled() && !button->isChecked()) button->click();
    return true;
  }
  if (action == "ActionSnapshot") {
    // Snapshot also requires the button to be visible, not only enabled.
    if (snapshotButton_->isEnabled() && snapshotButton_->isVisible()) snapshotButton_->click();
    return true;
  }
  return false;
}

bool PreviewPanel::HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case WM_PICTURE_TILE:
      // wParam goes through the signed type first so a negative tile x keeps its sign; the canvas
      // cuts off whatever falls outside it.
      DrawTile(static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return true;
    case WM_PICTURE_DONE:
      PictureDone();
      return true;
    case WM_PREVIEW_CONTROL:
      PreviewControl(wParam, lParam);
      return true;
    case WM_PREVIEW_TEXT:
      PreviewText();
      return true;
    default:
      return false;
  }
}

void PreviewPanel::PreviewControl(uintptr_t wParam, intptr_t lParam) {
  // 0 clears the preview, 1 starts live on the slot in lParam, and 2 or 3 start playback at step
  // lParam (3 starts it paused). Any other value is ignored.
  switch (wParam) {
    case 0:
      ClearPreview();
      break;
    case 1:
      StartLive(static_cast<int>(lParam));
      break;
    case 2:
    case 3:
      StartPlayback(static_cast<int>(lParam), wParam == 3);
      break;
    default:
      break;
  }
}

void PreviewPanel::StartLive(int slot) {
  if (composer_ == nullptr) return;
  // A running preview is stopped before the new one starts, so tiles from the two previews never
  // mix.
  StopComposer();
  if (IPlaybackPage* player = Player()) player->ResetPlayerDisplay();
  // Live needs no motion viewer, and the poller is told to drop it as well.
  DropMotionViewer();
  composer_->StartLive(slot);
  SetCaption(Q(Text("preview_wait")));
}

void PreviewPanel::StartPlayback(int step, bool paused) {
  if (composer_ == nullptr) return;
  StopComposer();
  CreateMotionViewerIfWanted();
  // The recording to play comes from the recordings page; with no source set, an empty name is
  // passed.
  composer_->StartPlayback(recording_ ? recording_() : std::string(), step, paused);
  SetCaption(Q(Text("preview_wait")));
}

void PreviewPanel::ClearPreview() {
  StopComposer();
  ShowImage(false);
  // Once the image is hidden, the remaining steps run only when a caption was set. Clearing an
  // already cleared panel therefore only stops and hides.
  if (caption_->text().isEmpty()) return;
  SetCaption({});
  if (IPlaybackPage* player = Player()) player->ResetPlayerDisplay();
  CreateMotionViewerIfWanted();
  OpenGate();
}

void PreviewPanel::DrawTile(int x, int y) {
  // Tiles that arrive with no active preview, or with no pending JPEG data, are dropped.
  if (composer_ == nullptr || composer_->ActiveOrNone() == nullptr) return;
  const std::string jpeg = composer_->PendingTile();
  if (!jpeg.empty()) canvas_.DrawTile(jpeg, x, y);
}

void PreviewPanel::PictureDone() {
  if (composer_ == nullptr || composer_->ActiveOrNone() == nullptr) return;
  // The canvas bytes are wrapped, then converted to RGB32. The conversion produces a separate
  // image, so later tiles drawn into the canvas do not change the picture shown or saved.
  shown_ = QImage(canvas_.Rgb().data(), PictureCanvas::kWidth, PictureCanvas::kHeight,
                  PictureCanvas::kWidth * PictureCanvas::kPixelSize, QImage::Format_RGB888)
               .convertToFormat(QImage::Format_RGB32);
  const bool playback = composer_->Playback() != nullptr;
  if (playback) {
    // Overlays are painted into shown_ itself, so a snapshot includes them.
    DrawPlaybackOverlay(shown_);
  } else {
    DrawLiveOverlay(shown_);
  }
  image_->setPixmap(QPixmap::fromImage(shown_));
  ShowImage(true);
  OpenGate();
  // The player may pause at an end or ask for a clamped step: after the gate has opened.
  if (IPlaybackPage* player = Player(); player != nullptr && playback) {
    player->PlaybackPictureShown();
  }
  // Logged once per panel and only for live pictures. Playback pictures never set the flag.
  if (!firstLiveShown_ && !playback) LogFirstLivePicture();
}

void PreviewPanel::LogFirstLivePicture() {
  firstLiveShown_ = true;
  std::string message = "First live picture shown";
  if (linkStarted_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - *linkStarted_);
    // For example: "First live picture shown, 1840 ms after the service link started". Without a
    // link start time, only the first part is written.
    message += ", " + std::to_string(elapsed.count()) + " ms after the service link started";
  }
  WriteLog("Main App", message, kLogInformation);
}

void PreviewPanel::DrawLiveOverlay(QImage& picture) const {
  // Without a status tracker the live picture is shown with no overlay.
  if (status_ == nullptr) return;
  LiveOverlayInput in;
  in.liveSlot = composer_->LiveSlot();
  // Motion badges count as wanted under either ordinary or scheduled motion detection, and
  // recording counts as on when any of its three kinds is on.
  in.motionShown = status_->MotionDetection() || status_->ScheduledMotion();
  in.recording =
      status_->ManualRecording() || status_->MotionRecording() || status_->ScheduledRecording();
  in.levels = status_->MotionLevels();
  in.motionFlags = status_->MotionFlags();
  // Without a live camera overlay source, the slot and quad fields keep LiveOverlayInput's
  // defaults.
  if (const ICameraOverlaySource* cameras = CameraOverlay()) {
    in.motionOnSlots = cameras->MotionOnSlots();
    in.quadButtonEnabled = cameras->QuadAvailable();
  }
  PaintLiveOverlay(picture, PlanLiveOverlay(in));
}

void PreviewPanel::DrawPlaybackOverlay(QImage& picture) const {
  // Only reached from PictureDone after it has checked that Playback() is not null.
  const auto playback = composer_->Playback();
  PaintPlaybackOverlay(picture, PlaybackTimeText(playback->FrameTime()), playback->ViewCamera());
}

void PreviewPanel::PreviewText() {
  // The gate opens for every text message, whether or not it ends a preview.
  OpenGate();
  // A non-empty caption means a preview was waiting or showing. That preview is replaced by the
  // composer's refusal text, and the player is told the playback was refused.
  if (!caption_->text().isEmpty() && composer_ != nullptr) {
    SetCaption(QString::fromStdString(composer_->RefusalText()));
    ShowImage(false);
    StopComposer();
    if (IPlaybackPage* player = Player()) player->PlaybackRefused();
  }
  CreateMotionViewerIfWanted();
}

void PreviewPanel::StopComposer() {
  // StopPreview is only called while a preview is active, so stopping twice is harmless.
  if (composer_ != nullptr && composer_->ActiveOrNone() != nullptr) composer_->StopPreview();
}

void PreviewPanel::SetCaption(const QString& caption) {
  caption_->setText(caption);
}

void PreviewPanel::ShowImage(bool visible) {
  image_->setVisible(visible);
  // Raising puts the picture above the caption label it shares its area with.
  if (visible) image_->raise();
}

void PreviewPanel::OpenGate() {
  if (gate_ != nullptr) gate_->SetOpen(true);
}

void PreviewPanel::CreateMotionViewerIfWanted() {
  // A viewer is created only when there is none yet and motion detection is on. The poller, if
  // set, keeps its own reference to the same object.
  if (motionViewer_ || status_ == nullptr || !status_->MotionDetection()) return;
  motionViewer_ = std::make_shared<MotionPollPeriod>();
  if (poller_ != nullptr) poller_->SetMotionViewer(motionViewer_);
}

void PreviewPanel::DropMotionViewer() {
  if (!motionViewer_) return;
  motionViewer_.reset();
  if (poller_ != nullptr) poller_->SetMotionViewer(nullptr);
}

PreviewState PreviewPanel::State() const {
  // The image label wins over the caption, which can still hold the wait text beneath it. An empty
  // caption means stopped.
  if (image_->isVisibleTo(this)) return PreviewState::Showing;
  if (caption_->text().isEmpty()) return PreviewState::Stopped;
  // The caption is compared with the current translation of the wait text. Any other text is a
  // message.
  return caption_->text() == Q(Text("preview_wait")) ? PreviewState::Waiting
                                                     : PreviewState::Message;
}

QString PreviewPanel::Caption() const {
  return caption_->text();
}

QToolButton* PreviewPanel::ViewButton(int view) const {
  // Any view outside 0..4, such as -1, maps to the hidden button, so setting it unchecks every
  // visible view button.
  return view >= 0 && view <= 4 ? viewButtons_[view] : viewButtons_[kNoView];
}

void PreviewPanel::SetViewButton(int view) {
  ViewButton(view)->setChecked(true);
}

int PreviewPanel::SelectedView() const {
  return SelectedViewFromButtons(viewButtons_[0]->isChecked(),
                                 {viewButtons_[1]->isChecked(), viewButtons_[2]->isChecked(),
                                  viewButtons_[3]->isChecked(), viewButtons_[4]->isChecked()});
}

std::array<bool, 6> PreviewPanel::GetViewButtonsEnabled() const {
  std::array<bool, 6> enabled{};
  for (int i = 0; i < 5; ++i) enabled[i] = viewButtons_[i]->isEnabled();
  // Index 5 is the snapshot button, not the hidden no-view button.
  enabled[5] = snapshotButton_->isEnabled();
  return enabled;
}

void PreviewPanel::SetViewButtonsEnabled(bool quad, bool view1, bool view2, bool view3, bool view4,
                                         bool snapshot) {
  const std::array<bool, 5> views = {quad, view1, view2, view3, view4};
  for (int i = 0; i < 5; ++i) viewButtons_[i]->setEnabled(views[i]);
  snapshotButton_->setEnabled(snapshot);
}

void PreviewPanel::EnableViewButtons(bool on) {
  SetViewButtonsEnabled(on, on, on, on, on, on);
}

void PreviewPanel::ViewButtonClicked() {
  if (IPreviewPage* page = ActivePage()) page->ViewButtonClicked(SelectedView());
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == image_) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      IPreviewPage* page = ActivePage();
      if (mouse->button() == Qt::LeftButton && page != nullptr) {
        const QPoint at = mouse->position().toPoint();
        // Only left presses count. The position is turned into a tile using the label's current
        // size.
        page->PictureClicked(PreviewTileAt(at.x(), at.y(), image_->width(), image_->height()));
      }
    } else if (event->type() == QEvent::MouseMove) {
      if (IPreviewPage* page = ActivePage()) {
        // The cursor follows the shown page, so it shows a hand only where a click would do
        // something.
        image_->setCursor(page->PictureClickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
      }
    }
  }
  // Events always continue to the base filter, so the label still receives them.
  return QFrame::eventFilter(watched, event);
}

QString PreviewPanel::SnapshotName() const {
  // Uses the replaceable clock and converts to local time, so the offered name matches the user's
  // wall clock.
  const std::time_t now = now_();
  std::tm local{};
  localtime_r(&now, &local);
  return QString::fromStdString(
      SnapshotFileName(Text("filename_snapshot_prefix"), SelectedView(), local));
}

void PreviewPanel::Snapshot() {
  const QString name = SnapshotName();

  // The picture is encoded as shown, before the dialog opens.
  const QImage rgb = shown_.isNull() ? QImage() : shown_.convertToFormat(QImage::Format_RGB888);
  const std::string jpeg =
      rgb.isNull() ? std::string()
                   : EncodeJpegRgb(rgb.constBits(), rgb.width(), rgb.height(),
                                   static_cast<int>(rgb.bytesPerLine()), kSnapshotQuality);

  QString path = MessageBoxes::SaveFile(
      this, Q(Text("title_snapshot")),
      MessageBoxes::UserFolder(QStandardPaths::PicturesLocation) + "/" + name, "*.jpg (*.jpg)");
  // A cancelled dialog writes nothing.
  if (path.isEmpty()) return;
  // A name typed without an extension gets ".jpg" added; a name with another extension is kept as
  // typed.
  if (QFileInfo(path).suffix().isEmpty()) path += ".jpg";
  // An empty JPEG (nothing shown yet, or encoding failed) is reported only after the user has
  // chosen a path.
  if (jpeg.empty()) {
    MessageBoxes::Error(this, Q(Text("preview_no_picture")));
    return;
  }
  const std::string error = WriteFileBytes(path.toStdString(), jpeg);
  // WriteFileBytes returns an error text, empty on success, and that text is shown to the user as
  // it is.
  if (!error.empty()) MessageBoxes::Error(this, QString::fromStdString(error));
}

}  // namespace orvane
