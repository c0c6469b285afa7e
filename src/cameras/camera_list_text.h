#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The camera list as the local service sends it: entries separated by ";", each made of 4
// characters the panel does not use and the camera's display name, followed by a 4-byte slot map.
struct CameraListText {
  std::vector<std::string> names;
  std::string slotMap;
};

// Splits a camera list text. Returns false (and an empty name list) when an entry is shorter than 4
// characters, which makes the whole text invalid. A text with no entries is valid and empty.
bool ParseCameraListText(std::string_view text, CameraListText& out);

// Slot of each list index after applying a slot map (byte i, counted from 1, holds the list index
// of the camera in slot i). Bytes that are not a valid list index leave their slot empty. 0 = no
// slot.
std::vector<int> SlotsFromMap(std::string_view slotMap, size_t cameraCount);

// List item texts: " [N]  name" for a camera in slot N, " [  ]  name" for a camera not in use.
std::string CameraItemText(int slot, std::string_view name);

// The slot written in an item text (between the first "[" and the next "]"), -1 when none.
int CameraItemSlot(std::string_view itemText);

// The camera name of an item text: everything after the first "]" and the two characters after it.
std::string CameraItemName(std::string_view itemText);

// An item is marked when its third character is not a blank.
bool CameraItemMarked(std::string_view itemText);

// Network cameras are named "Network camera #<record number>".
bool IsIpCameraName(std::string_view name);

}  // namespace orvane
