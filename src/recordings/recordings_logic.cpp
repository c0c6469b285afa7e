/*
 * Keeps the recordings page's state (the shown date, the day's items, the selection, the camera
 * view and the kinds shown on the track) and owns the player. A date change queues a list request.
 * ListArrived rebuilds the items from the reply and restores or picks a selection. Opening an item
 * closes any open preview and has the player open the item paused. Delete asks for confirmation,
 * closes the preview, waits when a recording was open, then lists the day again. Every effect
 * outside goes through the host.
 */
#include "recordings/recordings_logic.h"

#include "recordings/day_grid.h"
#include "recordings/recording_files.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/preview_composer.h"

namespace orvane {

namespace {
// Time the service gets to let go of the files of the recording it played.
constexpr int kDeleteDelayMs = 500;
}  // namespace

void RecordingsLogic::SetComposer(PreviewComposer* composer) {
  composer_ = composer;
  player_.SetComposer(composer);
}

void RecordingsLogic::SetDate(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

// Dropping the selection makes the arriving list select its first item.
void RecordingsLogic::CalendarClicked(int year, int month, int day) {
  SetDate(year, month, day);
  selected_ = -1;
  ListDay(false);
}

// keep decides when the reply arrives: true keeps the selection and what is open (a refresh),
// false picks and opens an item.
void RecordingsLogic::ListDay(bool keep) {
  host_.QueueCommand(ListRecordings(year_, month_, day_));
  keepSelection_ = keep;
}

std::string RecordingsLogic::SelectedKey() const {
  return Valid(selected_) ? items_[selected_].key : std::string();
}

// An empty key matches nothing, so having no selection finds no index.
int RecordingsLogic::IndexOfKey(const std::string& key) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!key.empty() && items_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

void RecordingsLogic::ListArrived() {
  // A reply of the wrong size, or for a day other than the one shown (an older request), leaves
  // the page as it was.
  const auto record = ParseDayRecord(host_.RecordingsList());
  if (!record || record->year != year_ || record->month != month_ || record->day != day_) return;

  const std::string rememberedKey = SelectedKey();
  const int rememberedIndex = selected_;
  items_ = BuildItems(*record);
  selected_ = -1;
  // The hour outlined over an empty cell survives only a refresh.
  if (!keepSelection_) rememberedHour_ = -1;
  // The selection follows its item when items before it came or went.
  int found = IndexOfKey(rememberedKey);
  // When the key has gone, the same index is kept if it still exists in the new list: an old index
  // 3 stays 3 when the new list has at least 4 items.
  if (found < 0 && Valid(rememberedIndex)) found = rememberedIndex;

  // A refresh does not reopen anything, so playback goes on uninterrupted; the track is updated
  // only if an item was already shown.
  if (keepSelection_) {
    keepSelection_ = false;
    selected_ = found;
    if (itemShown_ && Valid(selected_)) ShowOnTrack(selected_);
    ShowSelectedHour();
    return;
  }
  if (items_.empty()) {
    ClearPlayer();
    return;
  }
  selected_ = found >= 0 ? found : 0;
  // While a recording is open, the track keeps showing it.
  if (!player_.Open()) ShowOnTrack(selected_);
  ShowSelectedHour();
  if (host_.PageShown()) OpenItem();
}

// An open recording is closed first, so the new item replaces it.
void RecordingsLogic::OpenItem() {
  if (player_.Open()) host_.SendPreviewControl(0, 0);
  if (!Valid(selected_)) {
    ClearPlayer();
    return;
  }
  ShowOnTrack(selected_);
  ShowSelectedHour();
  player_.OpenSelected();
}

void RecordingsLogic::ClearPlayer() {
  player_.ResetDisplay();
  itemShown_ = false;
  trackKinds_.clear();
  // The preview area belongs to whichever page shows: a list arriving while another page is shown
  // (the refresh at start, the 30-second timer) must not stop that page's live view.
  if (host_.PageShown() || player_.Open()) host_.SendPreviewControl(0, 0);
}

void RecordingsLogic::ShowOnTrack(int index) {
  itemShown_ = true;
  trackKinds_ = items_[index].Kinds();
}

void RecordingsLogic::ShowSelectedHour() {
  const int hour = OutlinedHour();
  if (hour >= 0) scroll_ = ScrollToShow(hour, scroll_);
}

int RecordingsLogic::OutlinedHour() const {
  return Valid(selected_) ? items_[selected_].hour : rememberedHour_;
}

// A press on an empty cell remembers its hour. If nothing was selected, the press reopens nothing,
// and neither does a press on the selected item.
void RecordingsLogic::GridPress(int x, int y) {
  const GridCell cell = CellAt(x, y, scroll_);
  const int index = ItemAt(items_, cell);
  if (index < 0) rememberedHour_ = cell.hour;
  if (index == selected_) return;
  selected_ = index;
  OpenItem();
}

bool RecordingsLogic::Move(RecordingsMove move) {
  const int index = FindMove(items_, selected_, move);
  // False when FindMove finds no item for the move; true even when the selection stays where it
  // was.
  if (index < 0) return false;
  if (index != selected_) {
    selected_ = index;
    OpenItem();
  }
  return true;
}

void RecordingsLogic::ViewButtonClicked(int view) {
  if (view < 0 || view > 4) return;
  view_ = view;
  host_.QueueCommand(ShowRecordedCamera(view));
}

void RecordingsLogic::RecordParametersArrived() {
  const auto playback = composer_ != nullptr ? composer_->Playback() : nullptr;
  if (!playback) return;
  // A view the user chose outlasts new recordings; only while none was chosen is the playback's
  // camera taken.
  const int view = view_ >= 0 ? view_ : playback->ViewCamera();
  if (view < 0 || view > 4) return;
  view_ = view;
  host_.QueueCommand(ShowRecordedCamera(view));
  host_.SetViewButton(view);
}

void RecordingsLogic::Delete(bool all) {
  if (host_.Exporting() || !itemShown_ || (!all && !Valid(selected_))) return;
  std::optional<RecordingItem> target;
  // The item is copied so that the delayed FinishDelete deletes it even if items_ is rebuilt in
  // the meantime.
  if (!all) target = items_[selected_];
  if (!host_.ConfirmDelete(all)) return;
  const bool wasOpen = player_.Open();
  // The preview is closed even when no recording was open.
  host_.SendPreviewControl(0, 0);
  if (wasOpen) {
    host_.After(kDeleteDelayMs, [this, target] { FinishDelete(target); });
  } else {
    FinishDelete(target);
  }
}

void RecordingsLogic::FinishDelete(const std::optional<RecordingItem>& target) {
  if (!DeleteRecordingFiles(host_.RecordingsFolder(), target ? &*target : nullptr)) {
    host_.ReportDeleteFailed();
  }
  // Listing again with keep false selects and opens the first remaining item.
  selected_ = -1;
  ListDay(false);
}

// Only the date and the view survive, so the page needs a new list once enabled again.
void RecordingsLogic::Disable() {
  items_.clear();
  selected_ = -1;
  keepSelection_ = false;
  itemShown_ = false;
  trackKinds_.clear();
  player_.ResetDisplay();
}

void RecordingsLogic::SendPreviewControl(int wParam, int lParam) {
  host_.SendPreviewControl(wParam, lParam);
}

void RecordingsLogic::CloseInterfaceGate() {
  host_.CloseInterfaceGate();
}

bool RecordingsLogic::HasSelection() const {
  return Valid(selected_);
}

}  // namespace orvane
