#pragma once

#include <cstdint>

namespace orvane {

// Window message codes. The poller thread and the status tracker reach the main window only through
// these codes; the numbers are fixed because other processes post some of them.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_USER = 0x0400;

// The one list of WM_USER codes; new codes are appended at the end.
inline constexpr uint32_t WM_REGISTRATION_FRAME = WM_USER + 1;    // main window to itself, posted
inline constexpr uint32_t WM_SERVICE_RUNNING = WM_USER + 3;       // presence changed, sent
inline constexpr uint32_t WM_GATE_STATE = WM_USER + 4;            // gate display changed, posted
inline constexpr uint32_t WM_SERVICE_STATE = WM_USER + 5;         // wParam state, lParam viewers
inline constexpr uint32_t WM_POPUP = WM_USER + 6;                 // pop-up text waiting, posted
inline constexpr uint32_t WM_MESSAGE_BOX = WM_USER + 7;           // notice text waiting, sent
inline constexpr uint32_t WM_PICTURE_DONE = WM_USER + 8;          // composed picture ready, sent
inline constexpr uint32_t WM_ACCOUNT_RESULT = WM_USER + 9;        // wParam 1 accepted, sent
inline constexpr uint32_t WM_REGISTRATION_RESULT = WM_USER + 10;  // wParam 1 success, sent
inline constexpr uint32_t WM_CAMERA_LISTS = WM_USER + 11;         // wParam 0 list, 1 slot map
inline constexpr uint32_t WM_PICTURE_TILE = WM_USER + 12;         // wParam x, lParam y, sent
inline constexpr uint32_t WM_PREVIEW_CONTROL = WM_USER + 13;    // 0 stop, 1 live, 2 play, 3 paused
inline constexpr uint32_t WM_PREVIEW_TEXT = WM_USER + 14;       // refusal text waiting, sent
inline constexpr uint32_t WM_RECORDING_STATE = WM_USER + 15;    // manual recording changed
inline constexpr uint32_t WM_RECORD_LIST = WM_USER + 16;        // recordings list stored, sent
inline constexpr uint32_t WM_MOTION_LEVELS = WM_USER + 18;      // motion levels stored, sent
inline constexpr uint32_t WM_READY = WM_USER + 19;              // opens the interface gate
inline constexpr uint32_t WM_SCHEDULE = WM_USER + 20;           // scheduler state stored, sent
inline constexpr uint32_t WM_SCHEDULE_WIZARD = WM_USER + 21;    // schedule wizard's own window
inline constexpr uint32_t WM_RESTART_SERVICE = WM_USER + 22;    // restart the service, posted
inline constexpr uint32_t WM_DEVICE_SETTINGS = WM_USER + 23;    // device settings stored, sent
inline constexpr uint32_t WM_VIDEO_INPUTS = WM_USER + 24;       // video inputs stored, sent
inline constexpr uint32_t WM_RECORD_PARAMETERS = WM_USER + 25;  // playback description, sent
inline constexpr uint32_t WM_BRING_TO_FRONT = WM_USER + 26;     // from a second panel, posted
inline constexpr uint32_t WM_REGCHECK_RESULT = WM_USER + 27;    // account check dialog only
inline constexpr uint32_t WM_AUTH_RESULT = WM_USER + 28;        // sign-in dialog only
inline constexpr uint32_t WM_SERVERLIST_RESULT = WM_USER + 29;  // desktop list dialog only
inline constexpr uint32_t WM_SERVERUPDATE_RESULT = WM_USER + 30;  // desktop list dialog only
inline constexpr uint32_t WM_RELIST_RECORDINGS = WM_USER + 31;    // recordings page lists again
inline constexpr uint32_t WM_NORMAL_CURSOR = WM_USER + 32;        // restore the normal cursor

// wParam of a WM_NULL posted by the local service: start or stop the tray icon animation.
inline constexpr uintptr_t kTrayAnimationStart = 0x3035;
inline constexpr uintptr_t kTrayAnimationStop = 0x3036;

// The main window as seen from the poller thread. Send blocks until the window thread has handled
// the message (used when the window must read a stored value before the next reply replaces it);
// Post queues a notification and returns at once. Both are callable from any thread; callers never
// hold a lock across either call.
class IMainWindowLink {
 public:
  virtual ~IMainWindowLink() = default;
  virtual intptr_t Send(uint32_t code, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void Post(uint32_t code, uintptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace orvane
