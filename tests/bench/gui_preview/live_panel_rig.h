#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/settings.h"
#include "preview/gui/preview_panel.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/window_thread_link.h"

namespace orvane::bench {

// The panel's side of the live view against the real local service, in a data folder of its own:
// the service link as the main window owns it (poller, composer, status tracker) and the preview
// panel, which decodes the tiles and shows the pictures on this thread, the window thread.
class LivePanelRig {
 public:
  // logType is the service's log level ([Logs] logType), read by the service at its start.
  explicit LivePanelRig(int logType = 0) {
    InitFolders();
    if (logType != 0) WriteSetting(cfg::kLogType, logType);
    service_ = std::make_unique<test::ServiceProcess>(test::FreePort());
    if (!service_->listening()) return;
    rig_ = std::make_unique<test::ServiceLinkRig>(link_, service_->port());
    panel_.SetComposer(&rig_->composer);
    panel_.SetStatus(&rig_->status);
    panel_.SetGate(&rig_->gate);
    panel_.SetPoller(rig_->poller.get());
    panel_.show();
    link_.handle = [this](uint32_t code, uintptr_t w, intptr_t l) -> intptr_t {
      if (beforeMessage) beforeMessage(code);
      const bool handled = panel_.HandleServiceMessage(code, w, l);
      if (code == WM_PICTURE_DONE) ++pictures_;
      if (afterMessage) afterMessage(code);
      return handled ? 1 : 0;
    };
  }
  ~LivePanelRig() {
    if (rig_) rig_->poller->Stop([] { QCoreApplication::processEvents(); });
  }

  // False when the service did not start.
  bool ready() const { return rig_ != nullptr; }

  // Starts the poller and the live view of the slot (0 = all four) as the cameras page does.
  void StartLive(int slot) {
    rig_->poller->Start();
    panel_.HandleServiceMessage(WM_PREVIEW_CONTROL, 1, slot);
  }

  // Runs the window thread's event loop until `count` pictures have been shown in all, or until
  // the deadline; true when they were.
  bool RunUntilPictures(int count, int deadlineMs) {
    if (pictures_ >= count) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (pictures_ >= count) loop.quit();
    });
    deadline.start(deadlineMs);
    check.start(5);
    loop.exec();
    return pictures_ >= count;
  }

  // Runs the window thread's event loop for a measured span.
  static void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  int pictures() const { return pictures_; }
  std::string serviceLogPath() const { return DataFolder() + "orvane_server.log"; }

  // See every message of the poller on the window thread, before and after the panel handles it.
  std::function<void(uint32_t code)> beforeMessage;
  std::function<void(uint32_t code)> afterMessage;

 private:
  test::IsolatedEnvironment env_;
  std::unique_ptr<test::ServiceProcess> service_;
  test::WindowThreadLink link_;
  std::unique_ptr<test::ServiceLinkRig> rig_;
  PreviewPanel panel_;
  int pictures_ = 0;
};

}  // namespace orvane::bench
