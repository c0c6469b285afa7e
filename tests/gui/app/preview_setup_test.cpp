/*
 * Checks how PreviewSetup joins the preview panel to the rest of the program. Its constructor
 * fills the main window's preview hooks, PlaceIn reparents the panel into a given widget, and the
 * cameras page built through the hooks drives the panel's view buttons from the camera list.
 * Service messages and hotkeys that reach the hooks return true only when the preview handles
 * them. A language change reapplies the button hints, and inside the real main window the picture
 * keeps its full size and is never clipped or covered by the pages.
 */
#include "app/gui/preview_setup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "base/settings.h"
#include "cameras/gui/cameras_page.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "support/main_window_fixture.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

TEST(PreviewSetup, FillsTheMainWindowHooksAndJoinsPanelAndCamerasPage) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status(
      link, gate, [] { return true; }, "");
  std::vector<std::string> queued;
  // The composer's queued commands are collected here but not checked; only its live slot is read
  // below.
  PreviewComposer composer(link, [&](const std::string& c) { queued.push_back(c); }, {});

  MainWindowHooks hooks;
  PreviewSetup setup(hooks);
  // The constructor alone must fill all four hooks, before any panel is placed.
  ASSERT_TRUE(hooks.previewMessage && hooks.previewHotKey && hooks.clearPreview &&
              hooks.createCamerasFrame);
  hooks.clearPreview();  // the main window stops the preview while it is being built

  QWidget area;
  setup.PlaceIn(&area);
  EXPECT_EQ(setup.Panel()->parentWidget(), &area);

  QWidget sheet;
  // The hook must hand back the very page that setup keeps, since later steps reach it through
  // setup.CamerasFrame().
  PageFrame* page = hooks.createCamerasFrame(&sheet, &link);
  ASSERT_EQ(page, setup.CamerasFrame());
  setup.ConnectServiceLink(&composer, &status, nullptr, &gate);

  // A preview-control message with wParam 1 and lParam 2 is handled: the composer's live slot
  // becomes 2 and the panel waits for pictures. A camera-list message is not a preview message, so
  // the hook returns false for it.
  EXPECT_TRUE(hooks.previewMessage(WM_PREVIEW_CONTROL, 1, 2));
  EXPECT_EQ(composer.LiveSlot(), 2);
  EXPECT_EQ(setup.Panel()->State(), PreviewState::Waiting);
  EXPECT_FALSE(hooks.previewMessage(WM_CAMERA_LISTS, 0, 0));

  // A camera list reaches the page, which sets the panel's view buttons.
  status.SetCameraList(std::string("0000A;0000B\x00\x01\xff\xff", 15));
  // Rebuilding makes the page read the tracker's list; afterwards view 0 is selected and view 2
  // can be chosen.
  setup.CamerasFrame()->RebuildCameraList();
  EXPECT_EQ(setup.Panel()->SelectedView(), 0);
  EXPECT_TRUE(setup.Panel()->ViewButton(2)->isEnabled());
  // A camera hotkey moves the selection to view 2; a hotkey that is not the preview's returns
  // false and changes nothing.
  EXPECT_TRUE(hooks.previewHotKey("ActionShowCam2"));
  EXPECT_EQ(setup.Panel()->SelectedView(), 2);
  EXPECT_FALSE(hooks.previewHotKey("ActionShowOptions"));
}

// A language change reaches the preview: the main window's text routine applies the hints of the
// view and snapshot buttons again.
TEST(PreviewSetup, LanguageChangeRefreshesThePreviewHints) {
  test::IsolatedEnvironment env;
  InitFolders();
  // Starts from the built-in texts, so the first tooltip check sees the default snapshot title.
  ResetL10n();
  MainWindowHooks hooks;
  PreviewSetup setup(hooks);
  test::SpyHost host;
  MainWindow window(&host, hooks);
  setup.PlaceIn(window.PreviewArea());
  PreviewPanel* panel = setup.Panel();
  EXPECT_EQ(panel->SnapshotButton()->toolTip(), Q(Text("title_snapshot")));

  test::TempDir dir;
  // The cc_ keys in this file replace the snapshot title and the five view hints once it is
  // opened.
  dir.write("lang.ini",
            "[Other]\ncc_title_snapshot=Snap\ncc_hint_quad=Four\ncc_hint_quad1=One\n"
            "cc_hint_quad2=Two\ncc_hint_quad3=Three\ncc_hint_quad4=Four alone\n");
  L10n().Open((dir / "lang.ini").string());
  // Only this call reapplies the texts; opening the file alone leaves the tooltips unchanged.
  window.LocalizeInterface();
  EXPECT_EQ(panel->SnapshotButton()->toolTip(), "Snap");
  const QStringList hints = {"Four", "One", "Two", "Three", "Four alone"};
  // Views 0 to 4 take the hints in order: view 0 gets "Four", view 4 gets "Four alone".
  for (int view = 0; view <= 4; ++view) EXPECT_EQ(panel->ViewButton(view)->toolTip(), hints[view]);
  // Restores the default texts so that later tests do not see "Snap".
  ResetL10n();
}

using test::MainWindowTest;

// Placed in the main window, the preview shows its whole picture beside the pages: the picture
// lies inside the panel, the preview area and the window's middle row, none of which clips it.
TEST_F(MainWindowTest, PreviewShowsItsWholePictureBesideThePages) {
  // The hooks filled here are not given to the fixture's window; only PlaceIn joins the panel to
  // it.
  MainWindowHooks unused;
  PreviewSetup preview(unused);
  preview.PlaceIn(window->PreviewArea());
  GoToWorkingState();
  ASSERT_TRUE(window->isVisible());
  ASSERT_TRUE(window->PreviewVisible());

  const QWidget* picture = preview.Panel()->PictureLabel();
  // Maps a widget's rectangle into window coordinates so that rectangles from different parents
  // can be compared.
  const auto inWindow = [&](const QWidget* w) {
    return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
  };
  const auto unclipped = [&] {
    // Each ancestor between the picture and the window must contain the whole picture; the window
    // itself must contain it too, and the page control must not overlap it.
    for (const QWidget* w = picture->parentWidget(); w != window.get(); w = w->parentWidget()) {
      if (!inWindow(w).contains(inWindow(picture))) return false;
    }
    return window->rect().contains(inWindow(picture)) &&
           !inWindow(window->PageControl()).intersects(inWindow(picture));
  };
  EXPECT_EQ(picture->size(), QSize(kPreviewWidth, kPreviewHeight));
  // Polls, because the layout may settle only after more events; on failure the message gives the
  // heights and positions involved.
  EXPECT_TRUE(QTest::qWaitFor(unclipped, test::kDeadlineMs))
      << "picture " << inWindow(picture).height() << " high at " << inWindow(picture).y()
      << ", preview area " << inWindow(window->PreviewArea()).height() << " high at "
      << inWindow(window->PreviewArea()).y();
}

}  // namespace
}  // namespace orvane
