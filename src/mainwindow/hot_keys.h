#pragma once

#include <span>
#include <string_view>

namespace orvane {

// Where a hot key acts.
enum class HotKeyPage { kAny, kCameras, kRecordings };

struct HotKeyAction {
  std::string_view name;  // action name; every hot key name begins with "Action"
  std::string_view keys;  // portable key sequence text ("Ctrl+S", "F12", "`" ...)
  HotKeyPage page;
  bool alwaysEnabled;  // fires even while a tool window is open
};

// The main window's hot keys in table order.
std::span<const HotKeyAction> HotKeyActions();

// Whether the action may fire now: tool windows (schedule viewer, About box, camera and IP camera
// settings) block every action except the options key; page-bound actions need their page active.
bool HotKeyMayFire(const HotKeyAction& action, bool toolWindowVisible, HotKeyPage activePage);

}  // namespace orvane
