#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recordings/player_logic.h"
#include "recordings/recording_items.h"
#include "recordings/selection_moves.h"

namespace orvane {

class PreviewComposer;

// What the recordings page needs from its window, the main window and the program.
class IRecordingsHost {
 public:
  virtual ~IRecordingsHost() = default;
  virtual void QueueCommand(const std::string& command) = 0;
  // Preview control for the main window: 0 close the preview, 2 play the selected item at step
  // lParam, 3 open it paused on its first frame.
  virtual void SendPreviewControl(int wParam, int lParam) = 0;
  virtual void CloseInterfaceGate() = 0;
  // Presses the main window's view button of view 0..4.
  virtual void SetViewButton(int view) = 0;
  // Whether the recordings page is the page the main window shows now.
  virtual bool PageShown() const = 0;
  // The last recordings list the service sent (the reply to "L").
  virtual std::string RecordingsList() const = 0;
  virtual bool Exporting() const = 0;
  // Asks whether to delete the selected item's recordings, or all recordings; true for yes.
  virtual bool ConfirmDelete(bool all) = 0;
  virtual void ReportDeleteFailed() = 0;
  // Runs `then` after `ms` milliseconds on the window thread.
  virtual void After(int ms, std::function<void()> then) = 0;
  // [VideoStorage] Dir.
  virtual std::string RecordingsFolder() const = 0;
};

// The recordings page without its window: the day shown, the items of its recordings list, the
// selection and the day grid's scroll position, the camera view, delete, and the player.
class RecordingsLogic : private IPlayerHost {
 public:
  explicit RecordingsLogic(IRecordingsHost& host) : host_(host), player_(*this) {}

  void SetComposer(PreviewComposer* composer);
  PreviewComposer* Composer() const { return composer_; }
  PlayerLogic& Player() { return player_; }
  const PlayerLogic& Player() const { return player_; }

  // The calendar's date; a click on the calendar forgets the selection and lists the day.
  void SetDate(int year, int month, int day);
  void CalendarClicked(int year, int month, int day);
  // Asks the service for the day's list; keep = keep the selection when it arrives.
  void ListDay(bool keep);
  void ListArrived();

  // Ends an open recording and opens the selected item paused on its first frame.
  void OpenItem();
  void GridPress(int x, int y);
  // A cursor-key move; false when it found nothing (the selection stays).
  bool Move(RecordingsMove move);
  void SetScroll(int scroll) { scroll_ = scroll; }

  // A view button of the main window while this page is shown; the playback description.
  void ViewButtonClicked(int view);
  void RecordParametersArrived();

  // Delete the selected item's files (all = every file of the recordings folder), after asking.
  void Delete(bool all);

  // The service went away: the lists are emptied; it came back: the day is listed again.
  void Disable();
  void Enable() { ListDay(false); }

  const std::vector<RecordingItem>& Items() const { return items_; }
  int Selected() const { return selected_; }
  std::string SelectedKey() const;
  // The hour outlined on the grid: the selected item's, else the one last clicked, else -1.
  int OutlinedHour() const;
  int Scroll() const { return scroll_; }
  int View() const { return view_; }
  // The item shown on the track image (its kinds); delete and export act on it.
  bool ItemShown() const { return itemShown_; }
  const std::string& TrackKinds() const { return trackKinds_; }
  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }

 private:
  // IPlayerHost
  void SendPreviewControl(int wParam, int lParam) override;
  void CloseInterfaceGate() override;
  bool HasSelection() const override;
  void ReopenSelection() override { OpenItem(); }

  void ClearPlayer();
  void ShowOnTrack(int index);
  void ShowSelectedHour();
  void FinishDelete(const std::optional<RecordingItem>& target);
  int IndexOfKey(const std::string& key) const;
  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

  IRecordingsHost& host_;
  PlayerLogic player_;
  PreviewComposer* composer_ = nullptr;
  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
  std::vector<RecordingItem> items_;
  int selected_ = -1;
  int rememberedHour_ = -1;
  bool keepSelection_ = false;
  int scroll_ = 0;
  int view_ = -1;
  bool itemShown_ = false;
  std::string trackKinds_;
};

}  // namespace orvane
