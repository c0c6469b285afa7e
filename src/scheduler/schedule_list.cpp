/*
 * Turns the scheduler section of the shared settings into display rows and keeps them in step with
 * the service. Load passes the section and the motion actions setting to Fill, which parses the
 * lines and logs the skipped ones. Fill then renders each item into five column texts and sorts
 * the rows by the first column. ApplyRunning marks the items that a reply lists as running, while
 * AddLine and ReplaceLine insert the wizard's lines in sorted order. Switch and Delete change a
 * row and send the matching command through the sink; deleting an item that is off edits the
 * settings file instead.
 */
#include "scheduler/schedule_list.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/event_log.h"
#include "base/l10n.h"
#include "base/settings.h"
#include "servicelink/command_catalogue.h"

namespace orvane {

namespace {

constexpr const char* kWeekdayKeys[] = {ORVANE_TEXT_KEY("shd_24_1"), ORVANE_TEXT_KEY("shd_24_2"),
                                        ORVANE_TEXT_KEY("shd_24_3"), ORVANE_TEXT_KEY("shd_24_4"),
                                        ORVANE_TEXT_KEY("shd_24_5"), ORVANE_TEXT_KEY("shd_24_6"),
                                        ORVANE_TEXT_KEY("shd_24_7")};

// Each character is one slot: "123" gives "1, 2, 3", and an empty string gives an empty string.
std::string JoinedDigits(std::string_view digits) {
  std::string out;
  for (char c : digits) {
    if (!out.empty()) out += ", ";
    out += c;
  }
  return out;
}

}  // namespace

// Dates are printed as a four-digit year and two-digit month and day joined by '-'; minute 570
// gives "09:30".
ScheduleTextFormats PlainScheduleFormats() {
  return {[](const ScheduleDate& d) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
            return std::string(text);
          },
          [](int minute) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
            return std::string(text);
          }};
}

std::string MotionActionsText(std::string_view actionsSetting, std::string_view emailKey) {
  // A value that is not two characters long reads as "00".
  const bool record = actionsSetting.size() == 2 && actionsSetting[0] == '1';
  const bool email = actionsSetting.size() == 2 && actionsSetting[1] == '1';
  std::string text;
  if (record) text = Text("recordlc");
  if (email) text += (text.empty() ? "" : ", ") + Text(emailKey);
  return text.empty() ? Text("none") : text;
}

std::string ScheduleStateText(ScheduleState state) {
  // On, and any other value, fall to the shd_1 text.
  switch (state) {
    case ScheduleState::kOff:
      return Text("shd_2");
    case ScheduleState::kRunning:
      return Text("shd_3");
    case ScheduleState::kOn:
    default:
      return Text("shd_1");
  }
}

std::optional<ScheduleRow> RenderScheduleLine(std::string_view key, std::string_view value,
                                              const ScheduleTextFormats& formats,
                                              std::string_view motionActions) {
  // An unparsable line gives no row; callers drop it.
  auto item = ParseScheduleLine(key, value);
  if (!item) return std::nullopt;
  ScheduleRow row;
  row.item = std::move(*item);
  const ScheduleItem& it = row.item;
  // Rendering knows only on and off; running comes later from ApplyRunning.
  row.state = it.on ? ScheduleState::kOn : ScheduleState::kOff;
  if (it.period == kPeriodDate) {
    row.columns[0] = formats.date(it.date);
  } else if (it.period == kPeriodDaily) {
    row.columns[0] = Text("shd_19");
  } else {
    // Any period other than date or daily is shown as a weekday, read from the table at weekday -
    // 1, so the weekday must be 1 to 7.
    row.columns[0] = Text(kWeekdayKeys[it.weekday - 1]);
  }
  // A timed item reads as the from text, the start, the to text and the end; for example, 570 and
  // 1020 give 09:30 and 17:00.
  row.columns[1] = it.WholeDay() ? Text("shd_16")
                                 : Text("shd_17_2") + formats.time(it.start) + " " +
                                       Text("shd_17_3") + " " + formats.time(it.end);
  // A motion item shows the motion text followed by its actions, with the emaillc key for email.
  row.columns[2] =
      it.motion ? Text("shd_7") + " " + MotionActionsText(motionActions, "emaillc") : Text("shd_6");
  // A recording item records the listed slots, or all of them when it lists none.
  row.columns[3] = !it.motion && it.cameras.empty() ? Text("All") : JoinedDigits(it.cameras);
  row.columns[4] = ScheduleStateText(row.state);
  return row;
}

ScheduleList::ScheduleList(CommandSink enqueue, ScheduleTextFormats formats)
    : enqueue_(std::move(enqueue)), formats_(std::move(formats)) {}

bool ScheduleList::Load() {
  // An unreadable file (absent is fine: no items) leaves the list as it was.
  const std::string path = SharedSettingsPath();
  // A file that exists but can't be read fails; an absent file goes on to Fill.
  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), R_OK) != 0) return false;
  Fill(ReadSection(cfg::kSchedulerItems), ReadSetting(cfg::kMotionActions));
  return true;
}

void ScheduleList::Fill(const std::vector<std::pair<std::string, std::string>>& lines,
                        std::string_view motionActions) {
  // The actions are kept so later AddLine renders match the loaded rows.
  motionActions_ = std::string(motionActions);
  // Fill replaces the whole list.
  rows_.clear();
  std::vector<std::string> skipped;
  const std::vector<ScheduleItem> items = ParseScheduleLines(lines, &skipped);
  // A file full of bad lines gives a few log lines, not one per line.
  constexpr size_t kLoggedLines = 10;
  // For example, 13 skipped lines log ten of them plus "3 more".
  for (size_t i = 0; i < skipped.size() && i < kLoggedLines; ++i) {
    WriteLog("Scheduler", "Schedule item not listed: " + skipped[i], kLogWarning);
  }
  if (skipped.size() > kLoggedLines) {
    WriteLog(
        "Scheduler",
        "Schedule items not listed: " + std::to_string(skipped.size() - kLoggedLines) + " more",
        kLogWarning);
  }
  for (const ScheduleItem& item : items) {
    // Loaded items are re-rendered from their value, so loading and AddLine share one rendering
    // path.
    if (auto row = RenderScheduleLine(item.key, ScheduleValue(item), formats_, motionActions_)) {
      rows_.push_back(std::move(*row));
    }
  }
  // The stable sort keeps file order among equal first columns. It compares texts: zero-padded
  // dates sort in time order, while weekday and daily names sort alphabetically.
  std::stable_sort(rows_.begin(), rows_.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
    return a.columns[0] < b.columns[0];
  });
}

std::vector<std::string> ScheduleList::Keys() const {
  std::vector<std::string> keys;
  for (const ScheduleRow& row : rows_) keys.push_back(row.key());
  return keys;
}

// Linear search; returns the first match, or -1 if the key is absent.
int ScheduleList::IndexOf(std::string_view key) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].key() == key) return static_cast<int>(i);
  }
  return -1;
}

void ScheduleList::SetState(ScheduleRow& row, ScheduleState state) {
  row.state = state;
  row.columns[4] = ScheduleStateText(state);
}

void ScheduleList::ApplyRunning(std::string_view reply) {
  for (ScheduleRow& row : rows_) {
    // Running rows drop back to on first, so an item missing from the reply stops showing as
    // running. Off rows stay off.
    if (row.state != ScheduleState::kOff) SetState(row, ScheduleState::kOn);
  }
  while (!reply.empty()) {
    // The reply is split at ';'. The last piece needs no ';', and empty pieces or keys not
    // starting with '1' to '4' are skipped.
    const size_t end = reply.find(';');
    const std::string_view key = reply.substr(0, end);
    reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
    if (key.empty() || key[0] < '1' || key[0] > '4') continue;
    const int index = IndexOf(key);
    // A listed row becomes running even if it was off.
    if (index >= 0) SetState(rows_[index], ScheduleState::kRunning);
  }
}

int ScheduleList::Insert(ScheduleRow row) {
  // upper_bound places the new row after rows with an equal first column; the return value is its
  // index.
  auto at = std::upper_bound(
      rows_.begin(), rows_.end(), row,
      [](const ScheduleRow& a, const ScheduleRow& b) { return a.columns[0] < b.columns[0]; });
  const auto inserted = rows_.insert(at, std::move(row));
  return static_cast<int>(inserted - rows_.begin());
}

int ScheduleList::AddLine(std::string_view line) {
  // The line is "key=value", split at the first '='; without one the result is -1.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return -1;
  auto row =
      RenderScheduleLine(line.substr(0, equals), line.substr(equals + 1), formats_, motionActions_);
  if (!row) return -1;
  const int existing = IndexOf(row->key());
  // A row with the same key is removed first, so each key stays on at most one row.
  if (existing >= 0) rows_.erase(rows_.begin() + existing);
  return Insert(std::move(*row));
}

int ScheduleList::ReplaceLine(std::string_view oldKey, std::string_view line) {
  const int old = IndexOf(oldKey);
  // The old row goes even if the new line then fails to render and -1 is returned.
  if (old >= 0) rows_.erase(rows_.begin() + old);
  return AddLine(line);
}

ScheduleState ScheduleList::Switch(int index) {
  // Out of range: nothing is sent, and the result is kOff.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return ScheduleState::kOff;
  ScheduleRow& row = rows_[index];
  // Only an off row is switched on; a running row counts as on and is switched off.
  if (row.state == ScheduleState::kOff) {
    enqueue_(SwitchScheduleItemOn(row.key(), row.cameras()));
    row.item.on = true;
    SetState(row, ScheduleState::kOn);
  } else {
    enqueue_(SwitchScheduleItemOff(row.key()));
    row.item.on = false;
    SetState(row, ScheduleState::kOff);
  }
  return row.state;
}

int ScheduleList::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return -1;
  const ScheduleRow& row = rows_[index];
  if (row.state == ScheduleState::kOff) {
    // The service keeps no running state for an item that is off: remove it here. Errors of the
    // settings file are ignored; the row goes either way.
    DeleteSetting(cfg::kSchedulerItems, row.key());
  } else {
    enqueue_(DeleteScheduleItem(row.key()));
  }
  rows_.erase(rows_.begin() + index);
  // The result is the index to select next: the same position, or the new last row, or -1 when the
  // list is empty. Deleting row 2 of 3 gives min(2, 1) = 1.
  if (rows_.empty()) return -1;
  return std::min(index, static_cast<int>(rows_.size()) - 1);
}

}  // namespace orvane
