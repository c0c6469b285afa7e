#pragma once

#include <QTimer>

#include <array>
#include <functional>
#include <string>

#include "preview/preview_page.h"
#include "recordings/recording_space.h"
#include "recordings/recordings_logic.h"
#include "widgets/page_frame.h"

class QCalendarWidget;
class QLabel;
class QScrollBar;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class DayGridView;
class ExportJob;
class InterfaceGate;
class PreviewComposer;
class PreviewPanel;
class SeekSlider;
class StatusTracker;
class TrackImageView;

// The recordings page: a calendar, the day grid of recorded minutes, the player and the delete and
// export buttons. The decisions live in RecordingsLogic; this frame shows its state and turns
// clicks and keys into its operations.
class RecordingsPage : public PageFrame,
                       public IPreviewPage,
                       public IPlaybackPage,
                       private IRecordingsHost {
  Q_OBJECT

 public:
  // The player's buttons, in the order they stand.
  enum Button {
    kPlayBackwards,
    kStop,
    kPause,
    kPlay,
    kPrevious,
    kNext,
    kSpeed1,
    kSpeed4,
    kSpeed16,
    kSpeed64,
    kDelete,
    kDeleteAll,
    kExport,
    kButtonCount
  };
  static constexpr int kRefreshMs = 30000;

  RecordingsPage(QWidget* parentSheet, IMainWindowLink* ownerWindow);
  ~RecordingsPage() override;

  using CommandSink = std::function<void(const std::string&)>;

  // The service link objects; they may arrive after the page was created. enqueue queues a
  // command for the local service.
  void SetServiceLink(StatusTracker* status, InterfaceGate* gate, PreviewComposer* composer);
  void SetCommandSink(CommandSink enqueue) { enqueue_ = std::move(enqueue); }
  void SetPreviewPanel(PreviewPanel* preview) { preview_ = preview; }
  void SetExportJob(ExportJob* job) { exportJob_ = job; }

  void DestroyFrame() override;
  void ApplyTexts() override;
  void EnableControls() override;
  void DisableControls() override;
  // WM_RECORD_LIST, WM_RECORD_PARAMETERS and WM_RELIST_RECORDINGS.
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  bool RunHotKey(std::string_view action) override;
  void PageShown() override;

  // IPreviewPage
  bool IsShown() const override { return isVisible(); }
  void ViewButtonClicked(int view) override;
  void PictureClicked(int tile) override;
  bool PictureClickable() const override { return true; }
  // IPlaybackPage
  void PlaybackPictureShown() override;
  void ResetPlayerDisplay() override;
  void PlaybackRefused() override;

  // The recording the main window plays: the selected item's key.
  std::string SelectedKey() const { return logic_.SelectedKey(); }
  const RecordingsLogic& Logic() const { return logic_; }
  QCalendarWidget* Calendar() const { return calendar_; }
  DayGridView* Grid() const { return grid_; }
  QScrollBar* GridScroll() const { return scroll_; }
  QToolButton* PlayerButton(Button button) const { return buttons_[button]; }
  QLabel* TimeLabel() const { return timeLabel_; }
  SeekSlider* Slider() const { return slider_; }
  TrackImageView* TrackImage() const { return track_; }
  QTimer& RefreshTimer() { return refresh_; }
  QLabel* SpaceLabel() const { return spaceLabel_; }
  // Measures the recordings folder again: the days of recording left, and the warning below one.
  void UpdateSpace();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // IRecordingsHost
  void QueueCommand(const std::string& command) override;
  void SendPreviewControl(int wParam, int lParam) override;
  void CloseInterfaceGate() override;
  void SetViewButton(int view) override;
  bool PageShown() const override { return isVisible(); }
  std::string RecordingsList() const override;
  bool Exporting() const override;
  bool ConfirmDelete(bool all) override;
  void ReportDeleteFailed() override;
  void After(int ms, std::function<void()> then) override;
  std::string RecordingsFolder() const override;

  void BuildSpaceLabel();
  void BuildDayRow(QVBoxLayout* layout);
  void BuildPlayer(QWidget* parent);
  void ButtonClicked(Button button);
  void ExportClick();
  bool GateOpen() const;
  // Shows the logic's state: grid, track image, player and buttons.
  void Sync();

  RecordingsLogic logic_{*this};
  StatusTracker* status_ = nullptr;
  CommandSink enqueue_;
  InterfaceGate* gate_ = nullptr;
  PreviewPanel* preview_ = nullptr;
  ExportJob* exportJob_ = nullptr;
  bool syncing_ = false;
  bool serviceUp_ = true;

  QCalendarWidget* calendar_ = nullptr;
  DayGridView* grid_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  SeekSlider* slider_ = nullptr;
  TrackImageView* track_ = nullptr;
  std::array<QToolButton*, kButtonCount> buttons_{};
  QLabel* spaceLabel_ = nullptr;
  QSpacerItem* titleGap_ = nullptr;  // keeps the days left clear of the title
  LowSpaceWarning lowSpace_;
  QTimer refresh_;
};

}  // namespace orvane
