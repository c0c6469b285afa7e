#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/scene_renderer.h"
#include "capture/video_device.h"

namespace orvane {

// One camera the service offers: a simulated webcam or a network camera record.
struct CameraEntry {
  std::string name;
  bool network = false;
  SceneStyle style;
  std::string device;  // a real webcam: its Video4Linux2 node
};

// The cameras in list order (the list index is how the panel names a camera) and the map of the
// four preview slots. A slot holds a list index or kEmptySlot.
class CameraList {
 public:
  static constexpr int kSlots = 4;
  static constexpr uint8_t kEmptySlot = 0xFF;
  // List indices travel as single bytes and 0xFF marks an empty slot.
  static constexpr int kMaxCameras = 200;

  // The simulated webcams "Demo camera 1" ..., the real webcams (named after their driver's card
  // name, made unique with their node), then one network camera per record name. Cameras beyond
  // kMaxCameras are left out. The first four cameras start in slots 1 to 4.
  static CameraList Build(int simulated, const std::vector<std::string>& networkNames,
                          const std::vector<CaptureDeviceInfo>& webcams = {});

  const std::vector<CameraEntry>& cameras() const { return cameras_; }
  // Adds a network camera at the end of the list, in no slot; its list index, or -1 when the list
  // is full.
  int AddNetworkCamera(const std::string& name);
  // The list index of the camera of that name, or -1.
  int IndexOf(const std::string& name) const;
  int size() const { return static_cast<int>(cameras_.size()); }

  // The camera list text: entries "W" or "N", the list index in three digits and the name,
  // separated by ';', followed by the four slot bytes.
  std::string ListText() const;
  // The four slot bytes.
  std::string SlotMapText() const;

  // The list index in slot 1..4, or -1 when the slot is empty or out of range.
  int CameraInSlot(int slot) const;
  // The slot (1..4) of a camera, or 0 when it is not in use.
  int SlotOf(int index) const;
  int InUseCount() const;

  // Puts the camera into the lowest free slot; returns the slot, or 0 when the index is not a
  // camera, the camera is already in use (its slot is returned then) or no slot is free.
  int PutIn(int index);
  // Takes the camera out of its slot; returns the slot it left, or 0 when it was not in use.
  int TakeOut(int index);

  // The slots as text for storage ("0,1,2,3", -1 for an empty slot) and back. Restoring ignores
  // malformed text and entries that are not cameras of this list; returns whether it applied.
  std::string SlotsSetting() const;
  bool RestoreSlots(const std::string& text);

 private:
  std::vector<CameraEntry> cameras_;
  std::array<uint8_t, kSlots> slots_{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
};

}  // namespace orvane
