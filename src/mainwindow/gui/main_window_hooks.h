#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace orvane {

class PageFrame;
class IMainWindowLink;

// The windows and pages of other areas that the main window opens or hands messages to. The
// program entry fills in what exists; an empty hook leaves its page empty or its command inert.
struct MainWindowHooks {
  using FrameFactory = std::function<PageFrame*(QWidget* sheet, IMainWindowLink* owner)>;

  FrameFactory createRegistrationFrame;  // new-registration page
  FrameFactory createAccountFrame;       // local user sign-in page
  FrameFactory createCamerasFrame;       // camera list
  FrameFactory createRecordingsFrame;    // recordings browser and player

  // Whether the local user must sign in before the camera pages are shown.
  std::function<bool()> localUserNeedsSignIn;
  // The name of the desktop with this id in the account's desktop list, when it is there.
  std::function<std::optional<std::string>(const std::string& desktopId)> findDesktopName;

  // The preview panel: its messages (picture done, tile, preview control, preview text), its hot
  // keys (view buttons, snapshot) and stopping it.
  std::function<bool(uint32_t code, uintptr_t wParam, intptr_t lParam)> previewMessage;
  std::function<bool(std::string_view action)> previewHotKey;
  std::function<void()> clearPreview;
  std::function<void()> applyPreviewTexts;  // after a language change

  std::function<void(bool working)> openOptions;  // modal
  std::function<void()> openViewerPassword;       // the options at the viewer password, modal
  std::function<void(bool automatic, bool forced)> checkForUpdates;
  std::function<void()> showDownloadClient;  // modal
  std::function<void()> showAbout;
  std::function<void()> showDesktopList;  // modal, menu mode
  // State 0: bring the open account dialog (check, desktop list or sign-in) to the top.
  std::function<void()> raiseAccountDialog;
  std::function<void()> closeMotionDetectorWindow;
  // Sign-out, once the account settings are cleared: forgets the remembered account password.
  std::function<void()> forgetAccountPassword;
};

}  // namespace orvane
