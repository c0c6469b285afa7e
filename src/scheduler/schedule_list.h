#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/schedule_items.h"

namespace orvane {

// How dates and times of day are written in the list; the window passes the user's formats.
struct ScheduleTextFormats {
  std::function<std::string(const ScheduleDate&)> date;
  std::function<std::string(int minute)> time;
};
// "yyyy-mm-dd" and "hh:nn".
ScheduleTextFormats PlainScheduleFormats();

// The motion actions of [CommonMotionSettings] MA ("record" and "e-mail" flags) as the list and the
// wizard name them: the e-mail text key differs between the two.
std::string MotionActionsText(std::string_view actionsSetting, std::string_view emailKey);

enum class ScheduleState { kOn, kOff, kRunning };

// One row of the schedule list.
struct ScheduleRow {
  ScheduleItem item;
  ScheduleState state = ScheduleState::kOn;
  // Date (period), time, action, cameras, current state.
  std::array<std::string, 5> columns;

  const std::string& key() const { return item.key; }
  const std::string& cameras() const { return item.cameras; }
};

// Renders one [SchedulerItems] line; nothing when it is not valid.
std::optional<ScheduleRow> RenderScheduleLine(std::string_view key, std::string_view value,
                                              const ScheduleTextFormats& formats,
                                              std::string_view motionActions);
std::string ScheduleStateText(ScheduleState state);

// The rows of the schedule viewer, kept sorted by their first column, and what the viewer's
// buttons do to them. Toolkit-free; the viewer window shows it.
class ScheduleList {
 public:
  using CommandSink = std::function<void(const std::string&)>;

  explicit ScheduleList(CommandSink enqueue, ScheduleTextFormats formats = PlainScheduleFormats());

  // Reads [SchedulerItems]; false (and no change) when the settings file cannot be read. Lines
  // that are not valid are left out and logged.
  bool Load();
  // Renders the lines given (file order), as Load does with the file's.
  void Fill(const std::vector<std::pair<std::string, std::string>>& lines,
            std::string_view motionActions);
  void Clear() { rows_.clear(); }

  const std::vector<ScheduleRow>& rows() const { return rows_; }
  std::vector<std::string> Keys() const;
  int IndexOf(std::string_view key) const;

  // Marks every row that is not off as on, then the rows whose keys are in `reply` (the text of a
  // "PH" reply: keys separated by ";") as running.
  void ApplyRunning(std::string_view reply);

  // A line "key=value" from the wizard: the new row's index, or -1 when it is not valid. Replacing
  // removes the row of oldKey first.
  int AddLine(std::string_view line);
  int ReplaceLine(std::string_view oldKey, std::string_view line);

  // Switches the row on (when off) or off, queueing the command. The row's new state.
  ScheduleState Switch(int index);
  // Deletes the row: a row that is on is deleted by the service, one that is off from the settings
  // file directly. The row to select afterwards (-1 when the list is empty).
  int Delete(int index);

 private:
  int Insert(ScheduleRow row);
  void SetState(ScheduleRow& row, ScheduleState state);

  CommandSink enqueue_;
  ScheduleTextFormats formats_;
  std::string motionActions_ = "00";
  std::vector<ScheduleRow> rows_;
};

}  // namespace orvane
