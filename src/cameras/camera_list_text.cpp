/*
 * Splits the service's camera list text into names and a trailing slot map, and turns a slot map
 * into a slot number for each camera. It also builds the list item texts " [N]  name" and reads
 * them back. CameraItemSlot, CameraItemName and CameraItemMarked all depend on the exact spacing
 * that CameraItemText writes.
 */
#include "cameras/camera_list_text.h"

#include <charconv>

namespace orvane {

namespace {

constexpr size_t kSkippedPerEntry = 4;
constexpr size_t kSlotMapLength = 4;

// Blanks and control characters, as a trim of the list text removes them.
bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseCameraListText(std::string_view text, CameraListText& out) {
  out.names.clear();
  const size_t mapLength = std::min(text.size(), kSlotMapLength);
  // The map is cut off before trimming because its bytes are raw list indexes that Trim could
  // remove. A text shorter than 4 bytes is all map and has no entries.
  out.slotMap = std::string(text.substr(text.size() - mapLength));
  std::string_view rest = Trim(text.substr(0, text.size() - mapLength));
  while (!rest.empty()) {
    const size_t sep = rest.find(';');
    const std::string_view entry = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    // An empty entry, such as the one between ";;", also fails here. A single trailing ";" does
    // not, because the loop ends once rest is empty.
    if (entry.size() < kSkippedPerEntry) {
      out.names.clear();
      return false;
    }
    out.names.emplace_back(entry.substr(kSkippedPerEntry));
  }
  return true;
}

std::vector<int> SlotsFromMap(std::string_view slotMap, size_t cameraCount) {
  std::vector<int> slots(cameraCount, 0);
  for (size_t i = 0; i < slotMap.size(); ++i) {
    const size_t index = static_cast<unsigned char>(slotMap[i]);
    // Byte i names the camera of slot i+1. With map bytes 1,0,9,9 and two cameras, the slots
    // become {2,1} and the bytes 9 are skipped. When an index repeats, the later slot wins.
    if (index < cameraCount) slots[index] = static_cast<int>(i + 1);
  }
  return slots;
}

std::string CameraItemText(int slot, std::string_view name) {
  std::string text = slot > 0 ? " [" + std::to_string(slot) + "]  " : std::string(" [  ]  ");
  text += name;
  return text;
}

int CameraItemSlot(std::string_view itemText) {
  const size_t open = itemText.find('[');
  if (open == std::string_view::npos) return -1;
  const size_t close = itemText.find(']', open + 1);
  if (close == std::string_view::npos) return -1;
  // " [  ]" trims to empty digits and gives -1, while " [3]" gives 3.
  const std::string_view digits = Trim(itemText.substr(open + 1, close - open - 1));
  int slot = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return -1;
  return slot;
}

std::string CameraItemName(std::string_view itemText) {
  const size_t close = itemText.find(']');
  if (close == std::string_view::npos) return std::string(itemText);
  // The +3 skips the "]" and the two blanks that CameraItemText puts after it.
  const size_t start = close + 3;
  return start < itemText.size() ? std::string(itemText.substr(start)) : std::string();
}

bool CameraItemMarked(std::string_view itemText) {
  // Index 2 holds the slot digit in " [3]  name" and a blank in " [  ]  name".
  return itemText.size() >= 3 && itemText[2] != ' ';
}

bool IsIpCameraName(std::string_view name) {
  return name.starts_with("Network camera");
}

}  // namespace orvane
