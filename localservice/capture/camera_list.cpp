/*
 * Orders the cameras (simulated demo cameras, then local webcams, then network cameras, capped at
 * kMaxCameras) and keeps which camera stands in each of the kSlots display slots, storing a camera
 * index or kEmptySlot per slot. Slots are numbered from 1 at the public methods and from 0 inside
 * slots_. ListText and SlotsSetting turn this into text, and RestoreSlots reads the SlotsSetting
 * form back.
 */
#include "capture/camera_list.h"

#include <charconv>
#include <cstdio>

namespace orvane {

CameraList CameraList::Build(int simulated, const std::vector<std::string>& networkNames,
                             const std::vector<CaptureDeviceInfo>& webcams) {
  CameraList list;
  for (int i = 0; i < simulated && list.size() < kMaxCameras; ++i) {
    list.cameras_.push_back({"Demo camera " + std::to_string(i + 1), false, WebcamStyle(i), {}});
  }
  for (const CaptureDeviceInfo& webcam : webcams) {
    if (list.size() >= kMaxCameras) break;
    std::string name = webcam.card.empty() ? "Webcam" : webcam.card;
    for (const CameraEntry& other : list.cameras_) {
      // A webcam whose name is taken gets its device file's name appended: a second "USB Camera"
      // at /dev/video2 becomes "USB Camera (video2)".
      if (other.name == name) name += " (" + webcam.path.substr(webcam.path.rfind('/') + 1) + ")";
    }
    list.cameras_.push_back({name, false, NoPictureStyle(), webcam.path});
  }
  for (const std::string& name : networkNames) {
    if (list.size() >= kMaxCameras) break;
    list.cameras_.push_back({name, true, NoPictureStyle(), {}});
  }
  // Camera i starts in slot i+1, for as many cameras and slots as there are.
  for (int slot = 0; slot < kSlots && slot < list.size(); ++slot) {
    list.slots_[slot] = static_cast<uint8_t>(slot);
  }
  return list;
}

int CameraList::AddNetworkCamera(const std::string& name) {
  if (size() >= kMaxCameras) return -1;
  cameras_.push_back({name, true, NoPictureStyle(), {}});
  return size() - 1;
}

int CameraList::IndexOf(const std::string& name) const {
  for (int i = 0; i < size(); ++i) {
    if (cameras_[i].name == name) return i;
  }
  return -1;
}

std::string CameraList::ListText() const {
  std::string text;
  for (int i = 0; i < size(); ++i) {
    if (i > 0) text += ';';
    char tag[16];
    // Each entry is a W (webcam or demo) or N (network) tag with the three-digit index, then the
    // name, as in "W000Demo camera 1;N001Door".
    std::snprintf(tag, sizeof tag, "%c%03d", cameras_[i].network ? 'N' : 'W', i);
    text += tag;
    text += cameras_[i].name;
  }
  return text + SlotMapText();
}

std::string CameraList::SlotMapText() const {
  // One raw byte per slot, holding the camera index or kEmptySlot rather than digits.
  return std::string(slots_.begin(), slots_.end());
}

int CameraList::CameraInSlot(int slot) const {
  if (slot < 1 || slot > kSlots || slots_[slot - 1] == kEmptySlot) return -1;
  return slots_[slot - 1];
}

int CameraList::SlotOf(int index) const {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots_[slot] != kEmptySlot && slots_[slot] == index) return slot + 1;
  }
  return 0;
}

int CameraList::InUseCount() const {
  int count = 0;
  for (uint8_t s : slots_) count += s != kEmptySlot;
  return count;
}

int CameraList::PutIn(int index) {
  if (index < 0 || index >= size()) return 0;
  // A camera already in a slot keeps it, and that slot is returned.
  if (const int slot = SlotOf(index)) return slot;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots_[slot] == kEmptySlot) {
      slots_[slot] = static_cast<uint8_t>(index);
      return slot + 1;
    }
  }
  return 0;
}

int CameraList::TakeOut(int index) {
  const int slot = SlotOf(index);
  if (slot) slots_[slot - 1] = kEmptySlot;
  return slot;
}

std::string CameraList::SlotsSetting() const {
  std::string text;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot > 0) text += ',';
    text += slots_[slot] == kEmptySlot ? "-1" : std::to_string(slots_[slot]);
  }
  return text;
}

bool CameraList::RestoreSlots(const std::string& text) {
  // Slots are replaced only once the whole text has parsed, so bad text leaves the current slots
  // untouched.
  std::array<uint8_t, kSlots> restored{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
  const char* p = text.data();
  const char* end = p + text.size();
  for (int slot = 0; slot < kSlots; ++slot) {
    int value = 0;
    const auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) return false;
    p = next;
    if (slot + 1 < kSlots) {
      if (p == end || *p != ',') return false;
      ++p;
    }
    // Numbers outside the camera list, such as -1, leave the slot empty. Example with four slots
    // and three cameras: "1,1,-1,0" restores camera 1, empty, empty, camera 0, with the repeated 1
    // dropped.
    if (value >= 0 && value < size()) {
      // A camera stands in at most one slot.
      bool seen = false;
      for (int before = 0; before < slot; ++before) seen = seen || restored[before] == value;
      if (!seen) restored[slot] = static_cast<uint8_t>(value);
    }
  }
  if (p != end) return false;
  slots_ = restored;
  return true;
}

}  // namespace orvane
