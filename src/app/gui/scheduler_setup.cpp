/*
 * Wraps the camera page hook so that the camera list gets a scheduler action, and builds the
 * single schedule viewer on first use. The viewer reads camera rows and scheduler state through
 * the status source each time it asks, so it follows a service link that was replaced. The
 * constructor keeps a copy of whatever createCamerasFrame holds when it runs, so the hook it wraps
 * must already be set by then.
 */
#include "app/gui/scheduler_setup.h"

#include "base/settings.h"
#include "cameras/camera_list_text.h"
#include "cameras/gui/cameras_page.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/main_window_hooks.h"
#include "scheduler/gui/schedule_viewer_dialog.h"
#include "servicelink/status_tracker.h"

namespace orvane {

SchedulerSetup::SchedulerSetup(MainWindowHooks& hooks, StatusSource status, CommandSink enqueue)
    : status_(std::move(status)), enqueue_(std::move(enqueue)) {
  // The camera list page is made by the preview's hook; the scheduler action is added to it.
  auto makeCameras = hooks.createCamerasFrame;
  // The previous hook is captured by value, so setting hooks.createCamerasFrame again later
  // replaces this wrapper instead of reaching it.
  hooks.createCamerasFrame = [this, makeCameras](QWidget* sheet, IMainWindowLink* owner) {
    PageFrame* frame = makeCameras ? makeCameras(sheet, owner) : nullptr;
    // A null frame, or one that is not a CamerasPage, passes through without the scheduler action.
    if (auto* cameras = dynamic_cast<CamerasPage*>(frame)) {
      cameras->SetSchedulerAction([this] { OpenViewer(); });
    }
    return frame;
  };
}

std::vector<ScheduleCameraRow> SchedulerSetup::CameraRows(const std::string& cameraList,
                                                          const std::string& slotMap) {
  std::vector<ScheduleCameraRow> rows;
  CameraListText parsed;
  // A list that does not parse gives no rows at all.
  if (!ParseCameraListText(cameraList, parsed)) return rows;
  // A newer slot map from a "PD" reply wins over the one of the list.
  const std::string map = slotMap.empty() ? parsed.slotMap : slotMap;
  // At most four slots are read, numbered from 1: a map of bytes 2 and 0 gives slot 1 with
  // names[2] and slot 2 with names[0].
  for (size_t i = 0; i < map.size() && i < 4; ++i) {
    // The byte is read unsigned, so values of 128 and above do not become negative; an index past
    // the names skips that slot and leaves a gap in the numbering.
    const size_t index = static_cast<uint8_t>(map[i]);
    if (index >= parsed.names.size()) continue;
    const std::string& name = parsed.names[index];
    rows.push_back(
        {static_cast<int>(i) + 1, name,
         !ReadSetting(cfg::MotionsSection(name), cfg::kMotionIgnore, cfg::kMotionIgnoreDefault),
         true});
  }
  return rows;
}

ScheduleViewerDialog* SchedulerSetup::Viewer() const {
  return viewer_;
}

void SchedulerSetup::OpenViewer() {
  if (!viewer_) {
    // The tracker is asked for on every call; while there is none, the viewer gets no rows and an
    // empty state.
    auto cameras = [this] {
      StatusTracker* status = status_ ? status_() : nullptr;
      if (status == nullptr) return std::vector<ScheduleCameraRow>{};
      return CameraRows(status->CameraListText(), status->SlotMapText());
    };
    auto running = [this] {
      StatusTracker* status = status_ ? status_() : nullptr;
      return status != nullptr ? status->SchedulerStateText() : std::string();
    };
    viewer_ = new ScheduleViewerDialog(mainWindow_, enqueue_, cameras, running);
    // Without a main window the viewer has no parent and is not registered as a tool window.
    if (mainWindow_ != nullptr) {
      mainWindow_->RegisterToolWindow(viewer_);
      // When the viewer is destroyed, viewer_ clears itself and the hot keys are worked out again;
      // the next OpenViewer then builds a new viewer.
      connect(viewer_, &QObject::destroyed, mainWindow_,
              [window = mainWindow_] { window->UpdateHotKeys(); });
    }
  }
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
  if (mainWindow_ != nullptr) mainWindow_->UpdateHotKeys();
}

}  // namespace orvane
