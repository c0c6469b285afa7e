/*
 * Holds the main window's hot key table as one constant array and decides per key press whether an
 * entry may fire. Each entry pairs an action name with its key text, the page it is bound to and
 * whether it works while a tool window is open. HotKeyActions hands out the whole table in order.
 * HotKeyMayFire checks tool windows first, then the page.
 */
#include "mainwindow/hot_keys.h"

#include <array>

namespace orvane {

namespace {

using P = HotKeyPage;

// Only ActionShowOptions (F12) is always enabled. The digits 1 to 4 work on any page, while Alt+1
// to Alt+4 work only on the recordings page. Single letters M, S, C and R are bound to the cameras
// page; Space, Z, the arrows, Home and End are bound to the recordings page. Ctrl+Left and Left
// are separate entries.
constexpr std::array kActions{
    HotKeyAction{"ActionShowCam1", "1", P::kAny, false},
    HotKeyAction{"ActionShowCam2", "2", P::kAny, false},
    HotKeyAction{"ActionShowCam3", "3", P::kAny, false},
    HotKeyAction{"ActionShowCam4", "4", P::kAny, false},
    HotKeyAction{"ActionShowCamMulti", "`", P::kAny, false},
    HotKeyAction{"ActionShowOptions", "F12", P::kAny, true},
    HotKeyAction{"ActionSnapshot", "Ctrl+S", P::kAny, false},
    HotKeyAction{"ActionShowMD", "M", P::kCameras, false},
    HotKeyAction{"ActionShowScheduler", "S", P::kCameras, false},
    HotKeyAction{"ActionShowCamSettings", "C", P::kCameras, false},
    HotKeyAction{"ActionRecordStartStop", "R", P::kCameras, false},
    HotKeyAction{"ActionSwitchCameraRecords", "Ctrl+Tab", P::kAny, false},
    HotKeyAction{"ActionIpCameraAdd", "Ctrl+N", P::kCameras, false},
    HotKeyAction{"ActionIpCameraDelete", "Del", P::kCameras, false},
    HotKeyAction{"ActionMenuFile", "Alt+F", P::kAny, false},
    HotKeyAction{"ActionMenuHelp", "Alt+H", P::kAny, false},
    HotKeyAction{"ActionPlayerStart", "Space", P::kRecordings, false},
    HotKeyAction{"ActionPlayerStop", "Z", P::kRecordings, false},
    HotKeyAction{"ActionPlayerPlayBack", "Ctrl+Left", P::kRecordings, false},
    HotKeyAction{"ActionPlayerPlayForward", "Ctrl+Right", P::kRecordings, false},
    HotKeyAction{"ActionPlayerRewindBack", ",", P::kRecordings, false},
    HotKeyAction{"ActionPlayerRewindForward", ".", P::kRecordings, false},
    HotKeyAction{"ActionPlayerX1", "Alt+1", P::kRecordings, false},
    HotKeyAction{"ActionPlayerX2", "Alt+2", P::kRecordings, false},
    HotKeyAction{"ActionPlayerX3", "Alt+3", P::kRecordings, false},
    HotKeyAction{"ActionPlayerX4", "Alt+4", P::kRecordings, false},
    HotKeyAction{"ActionHome", "Home", P::kRecordings, false},
    HotKeyAction{"ActionEnd", "End", P::kRecordings, false},
    HotKeyAction{"ActionCursorUp", "Up", P::kRecordings, false},
    HotKeyAction{"ActionCursorDown", "Down", P::kRecordings, false},
    HotKeyAction{"ActionCursorLeft", "Left", P::kRecordings, false},
    HotKeyAction{"ActionCursorRight", "Right", P::kRecordings, false},
};

}  // namespace

std::span<const HotKeyAction> HotKeyActions() {
  // The span views a namespace-scope constant array, so it stays valid for the whole run.
  return kActions;
}

bool HotKeyMayFire(const HotKeyAction& action, bool toolWindowVisible, HotKeyPage activePage) {
  // With a tool window open, every entry but F12 stops here. F12 then still passes the page test
  // because it is bound to kAny.
  if (toolWindowVisible && !action.alwaysEnabled) return false;
  // Example: "M" fires with the cameras page active and no tool window, but not with the
  // recordings page active. An activePage of kAny matches only kAny entries.
  return action.page == HotKeyPage::kAny || action.page == activePage;
}

}  // namespace orvane
