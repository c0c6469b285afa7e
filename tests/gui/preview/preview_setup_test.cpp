/*
 * Checks how TPreviewSetup fills the main window's hooks and joins the preview panel to the
 * cameras frame. Building the setup sets all four hooks, and PlaceIn parents the panel to the
 * given widget. The frame made by createCamerasFrame is the one the setup keeps. After
 * ConnectServiceLink, a preview-control message passed through previewMessage opens live slot 2,
 * and a rebuilt camera list enables the view buttons that previewHotKey selects.
 */
#include "mainwindow/gui/preview_setup.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "app/settings.h"
#include "cameras/gui/many_cameras_frame.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "mainwindow/gui/preview_panel.h"
#include "servicelink/image_designer.h"
#include "servicelink/interface_action_sync.h"
#include "servicelink/server_status.h"
#include "support/recording_link.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(PreviewSetup, FillsTheMainWindowHooksAndJoinsPanelAndCamerasPage) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::RecordingLink link;
  TInterfaceActionSync gate;
  TServerStatus status(
      link, gate, [] { return true; }, "");
  std::vector<std::string> queued;
  TImageDesigner composer(link, [&](const std::string& c) { queued.push_back(c); }, {});

  MainWindowHooks hooks;
  TPreviewSetup setup(hooks);
  ASSERT_TRUE(hooks.previewMessage && hooks.previewHotKey && hooks.clearPreview &&
              hooks.createCamerasFrame);
  hooks.clearPreview();  // the main window stops the preview while it is being built

  QWidget area;
  setup.PlaceIn(&area);
  EXPECT_EQ(setup.Panel()->parentWidget(), &area);

  QWidget sheet;
  TCustomFillingFrame* page = hooks.createCamerasFrame(&sheet, &link);
  ASSERT_EQ(page, setup.CamerasFrame());
  setup.ConnectServiceLink(&composer, &status, nullptr, &gate);

  // previewMessage returns whether the setup took the message: WM_PREVIEW_CONTROL with wParam 1 is
  // taken, and WM_CAMERA_LISTS below is not.
  EXPECT_TRUE(hooks.previewMessage(WM_PREVIEW_CONTROL, 1, 2));
  EXPECT_EQ(composer.LiveSlot(), 2);
  EXPECT_EQ(setup.Panel()->State(), PreviewState::Waiting);
  EXPECT_FALSE(hooks.previewMessage(WM_CAMERA_LISTS, 0, 0));

  // A camera list reaches the page, which sets the panel's view buttons.
  status.SetCameraList(std::string("0000A;0000B\x00\x01\xff\xff", 15));
  setup.CamerasFrame()->RebuildCameraList();
  EXPECT_EQ(setup.Panel()->SelectedView(), 0);
  EXPECT_TRUE(setup.Panel()->ViewButton(2)->isEnabled());
  // Camera hot keys are taken and move the selected view; other actions such as ActionShowOptions
  // return false.
  EXPECT_TRUE(hooks.previewHotKey("ActionShowCam2"));
  EXPECT_EQ(setup.Panel()->SelectedView(), 2);
  EXPECT_FALSE(hooks.previewHotKey("ActionShowOptions"));
}

}  // namespace
}  // namespace orvane
