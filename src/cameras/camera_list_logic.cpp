/*
 * Keeps the camera list's items and check marks and decides, through host_, what the preview and
 * buttons show. A tick goes out as a PD command, and the slot map that comes back through
 * ApplySlotMap is what finally sets the checks and item texts; until then ClickCheck finds the
 * changed item by comparing each checked flag with the mark in its text. ignoreNextClick_ makes
 * ListClick swallow the click that follows a tick, and quadMode_ together with current_ chooses
 * between a single view and the quad view.
 */
#include "cameras/camera_list_logic.h"

#include <algorithm>

#include "base/l10n.h"
#include "cameras/camera_list_text.h"

namespace orvane {

void CameraListLogic::RebuildCameraList(std::string_view listText) {
  ipCameraCount_ = host_.ReadIpCameraCount();
  items_.clear();
  current_ = -1;

  CameraListText parsed;
  if (!ParseCameraListText(listText, parsed) || parsed.names.empty()) {
    // No cameras left: the buttons must not offer views of the cameras that were listed before.
    UpdateAvailability();
    return;
  }
  // Each item starts unchecked with empty text; ApplyMap fills both from the slot map.
  for (auto& name : parsed.names) items_.push_back(Item{std::move(name), {}, false});
  ApplyMap(parsed.slotMap);

  const int checked = CheckedCount();
  // One checked camera becomes current and is shown alone; with more than one, the quad view is
  // chosen.
  if (checked == 1) {
    current_ = static_cast<int>(
        std::find_if(items_.begin(), items_.end(), [](const Item& i) { return i.checked; }) -
        items_.begin());
    host_.FocusList();
    SelectCamera();
    if (Count() <= 1) quadAvailable_ = false;
  } else if (checked == 0) {
    quadAvailable_ = false;
  } else {
    QuadAction();
  }
  UpdateMainButtons();
  RebuildMotionSlots();
  TakeAddedCamera();
}

void CameraListLogic::TakeAddedCamera() {
  if (addedCamera_.empty()) return;
  const auto added = std::find_if(items_.begin(), items_.end(),
                                  [this](const Item& i) { return i.name == addedCamera_; });
  if (added == items_.end()) return;  // a list from before the service took the record
  // addedCamera_ is emptied once its item is found, so the tick below is tried only once per added
  // camera.
  const std::string name = std::move(addedCamera_);
  addedCamera_.clear();
  if (added->checked) return;
  if (CheckedCount() >= kMaxChecked) {
    host_.ShowInformation(ORVANE_TEXT_KEY("cam_13"), ORVANE_TEXT_KEY("cam_addedUnticked"));
    return;
  }
  // As if the user ticked it; no list click follows.
  added->checked = true;
  // ClickCheck finds this item because its text still shows it unmarked.
  ClickCheck();
  ignoreNextClick_ = false;
}

void CameraListLogic::ApplySlotMap(std::string_view slotMap) {
  ApplyMap(slotMap);
  slotMapPending_ = false;
  // The checked set has just changed: decide on quad view with the availability it now gives, so
  // that unchecking the last camera does not ask for a quad view of nothing.
  UpdateAvailability();
  if (quadMode_ && quadAvailable_) {
    QuadAction();
  } else {
    if (current_ >= 0) host_.FocusList();
    SelectCamera();
  }
  host_.SetBusyCursor(false);
}

void CameraListLogic::ApplyMap(std::string_view slotMap) {
  const std::vector<int> slots = SlotsFromMap(slotMap, items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    // A slot of 0 or less means unchecked; slots {2, 0} check the first item and leave the second.
    items_[i].checked = slots[i] > 0;
    items_[i].text = CameraItemText(slots[i], items_[i].name);
  }
}

void CameraListLogic::SetChecked(int index, bool checked) {
  if (index >= 0 && index < Count()) items_[index].checked = checked;
}

void CameraListLogic::ClickCheck() {
  // Only the first item whose flag and text mark disagree is handled; the text keeps the old state
  // until the slot map arrives.
  const auto changed = std::find_if(items_.begin(), items_.end(), [](const Item& i) {
    return i.checked != CameraItemMarked(i.text);
  });
  if (changed == items_.end()) return;
  const int index = static_cast<int>(changed - items_.begin());

  ignoreNextClick_ = true;
  host_.CloseMotionWindow();

  // Over kMaxChecked the tick is undone and the previous view restored, and no command is queued.
  if (CheckedCount() > kMaxChecked) {
    changed->checked = false;
    if (quadMode_) {
      QuadAction();
    } else {
      SelectCamera();
    }
    host_.ShowInformation(ORVANE_TEXT_KEY("cam_13"), ORVANE_TEXT_KEY("cam_14"));
    return;
  }

  host_.SendPreviewControl(0, 0);
  host_.DestroyCameraSettingsWindow();
  // Example: ticking item 2 queues "PD12", unticking it "PD02".
  host_.QueueCommand((changed->checked ? "PD1" : "PD0") + std::to_string(index));
  host_.SetBusyCursor(true);
  slotMapPending_ = true;
}

void CameraListLogic::ListClick() {
  if (ignoreNextClick_) {
    ignoreNextClick_ = false;
    return;
  }
  const int motionIndex = host_.MotionWindowIndex();
  if (motionIndex >= 0 && motionIndex != current_) host_.CloseMotionWindow();
  SelectCamera();
}

void CameraListLogic::SelectCamera() {
  UpdateIpButtons();
  // UpdateIpButtons runs first, so the add and delete states follow even when nothing is current.
  if (current_ < 0) return;
  quadMode_ = false;
  const int slot = CurrentSlot();
  // An unchecked camera has no slot, so the preview is stopped and its settings actions turned
  // off.
  if (slot < 1) {
    host_.SendPreviewControl(0, 0);
    SetSettingsActions(false);
  } else {
    host_.CloseInterfaceGate();
    host_.SendPreviewControl(1, slot);
    SetSettingsActions(true);
  }
  host_.SetViewButton(slot < 1 ? -1 : slot);
}

void CameraListLogic::QuadAction() {
  host_.CloseInterfaceGate();
  host_.CloseMotionWindow();
  host_.PostPreviewControl(1, 0);
  // current_ of -1 means no single camera is shown.
  current_ = -1;
  SetSettingsActions(false);
  quadMode_ = true;
  host_.SetViewButton(0);
}

void CameraListLogic::SelectSlot(int slot, bool force) {
  if (!quadAvailable_) return;
  // A non-zero slot picks its camera only when none is current or force is set, and a slot no item
  // holds does nothing; slot 0, or a current camera without force, gives the quad view.
  if (slot != 0 && (current_ < 0 || force)) {
    for (int i = 0; i < Count(); ++i) {
      if (CameraItemSlot(items_[i].text) == slot) {
        current_ = i;
        SelectCamera();
        return;
      }
    }
    return;
  }
  QuadAction();
}

void CameraListLogic::PageShown() {
  UpdateMainButtons();
  UpdateIpButtons();
  if (host_.CameraFramePassive()) {
    host_.SendPreviewControl(0, 0);
  } else if (quadMode_) {
    QuadAction();
  } else {
    host_.FocusList();
    SelectCamera();
  }
}

void CameraListLogic::RecordClick() {
  if (!recordEnabled_ || !iconsActive_) return;
  host_.CloseInterfaceGate();
  host_.QueueCommand(recording_ ? "PV00" : "PV10");
  // The flag flips at once; UpdateRecordingState later sets it from the reported state.
  recording_ = !recording_;
}

void CameraListLogic::UpdateRecordingState(bool manualRecording) {
  recording_ = manualRecording;
}

void CameraListLogic::EnableControls() {
  recording_ = false;
  iconsActive_ = true;
  SetSettingsActions(false);
  host_.QueueCommand("R");
  if (!items_.empty()) {
    current_ = 0;
    host_.FocusList();
  }
}

void CameraListLogic::DisableControls() {
  iconsActive_ = false;
  items_.clear();
  current_ = -1;
}

void CameraListLogic::SetMotionSlot(int slot, bool on) {
  if (slot >= 1 && slot <= 4) motionOn_[slot - 1] = on;
}

bool CameraListLogic::CurrentIsIpCamera() const {
  return current_ >= 0 && current_ < Count() && IsIpCameraName(items_[current_].name);
}

int CameraListLogic::CurrentSlot() const {
  return current_ >= 0 && current_ < Count() ? CameraItemSlot(items_[current_].text) : -1;
}

CameraActionPictures CameraListLogic::Pictures() const {
  const bool active = iconsActive_;
  // Example: active while recording gives record picture 3; inactive gives 7 for record and 9 for
  // scheduler.
  return CameraActionPictures{
      .motion = active && motionEnabled_ ? 0 : 1,
      .record = active && recordEnabled_ ? (recording_ ? 3 : 2) : 7,
      .settings = active && settingsEnabled_ ? 4 : 8,
      .scheduler = active && recordEnabled_ ? 5 : 9,
  };
}

void CameraListLogic::SetSettingsActions(bool enabled) {
  settingsEnabled_ = enabled;
  motionEnabled_ = enabled;
  UpdateAvailability();
}

void CameraListLogic::UpdateAvailability() {
  const bool anyChecked = CheckedCount() > 0;
  // recordEnabled_ is rewritten only when the any-checked state flips.
  if (anyChecked != anyChecked_) {
    anyChecked_ = anyChecked;
    recordEnabled_ = anyChecked;
  }
  // Quad view needs at least one checked camera and at least two listed.
  quadAvailable_ = anyChecked && Count() >= 2;
  UpdateMainButtons();
  UpdateIpButtons();
}

void CameraListLogic::UpdateMainButtons() {
  std::array<bool, 4> views{};
  bool anySlot = false;
  for (const Item& item : items_) {
    const int slot = CameraItemSlot(item.text);
    if (item.checked && slot >= 1 && slot <= 4) {
      views[slot - 1] = true;
      anySlot = true;
    }
  }
  // Without quad view no view button is offered, even for a checked camera.
  if (!quadAvailable_) {
    views = {};
    anySlot = false;
  }
  host_.SetMainButtons(anySlot, views, CheckedCount() > 0);
}

void CameraListLogic::UpdateIpButtons() {
  addEnabled_ = items_.size() < kMaxCamerasForAdd;
  deleteEnabled_ = CurrentIsIpCamera();
  // A current IP camera turns settings back on even right after SetSettingsActions(false).
  if (deleteEnabled_) settingsEnabled_ = true;
}

void CameraListLogic::RebuildMotionSlots() {
  for (int slot = 1; slot <= 4; ++slot) {
    motionOn_[slot - 1] = false;
    for (const Item& item : items_) {
      if (CameraItemSlot(item.text) == slot) {
        // Each slot takes the first item holding it; a slot no item holds stays off.
        motionOn_[slot - 1] = !host_.MotionIgnored(item.name);
        break;
      }
    }
  }
}

int CameraListLogic::CheckedCount() const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.checked; }));
}

}  // namespace orvane
