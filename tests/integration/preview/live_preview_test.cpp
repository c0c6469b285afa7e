// The camera list and the preview composition against the real local service: a camera is taken
// out of its slot and checked again, its live pictures are composed as the panel composes them, and
// the result is compared with the picture orvanectl saves for the same slot.

#include <gtest/gtest.h>

#include <mutex>

#include "base/settings.h"
#include "cameras/camera_list_logic.h"
#include "cameras/camera_list_text.h"
#include "preview/picture_canvas.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/jpeg_decode.h"
#include "support/null_camera_list_host.h"
#include "support/orvanectl_runner.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::SpyLink;

// The main window's share, as far as the camera list and the preview need it: preview control
// starts and stops the composer, tiles are drawn into the canvas, complete pictures are kept.
class PanelStandIn : public test::NullCameraListHost {
 public:
  PanelStandIn(ServicePoller& poller, PreviewComposer& composer, InterfaceGate& gate)
      : poller_(poller), composer_(composer), gate_(gate) {
    motionIgnored = true;
  }

  void QueueCommand(const std::string& c) override { poller_.Enqueue(c); }
  void SendPreviewControl(int w, int l) override { PreviewControl(w, l); }
  void PostPreviewControl(int w, int l) override { PreviewControl(w, l); }
  void CloseInterfaceGate() override { gate_.SetOpen(false); }

  void PreviewControl(int w, int l) {
    if (composer_.ActiveOrNone() != nullptr) composer_.StopPreview();
    if (w == 1) {
      composer_.StartLive(l);
      pictures = 0;
    }
  }

  int pictures = 0;

 private:
  ServicePoller& poller_;
  PreviewComposer& composer_;
  InterfaceGate& gate_;
};

TEST(LivePreview, ACheckedCameraIsComposedLikeTheServicesOwnPicture) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::ServiceProcess service(test::FreePort());
  ASSERT_TRUE(service.listening());

  SpyLink link;
  test::ServiceLinkRig rig(link, service.port());
  auto& [gate, status, composer, poller] = rig;
  PanelStandIn panel(*poller, composer, gate);
  CameraListLogic cameras(panel);
  PictureCanvas canvas;
  std::vector<uint8_t> lastPicture;
  std::mutex mutex;  // the logic and the pictures belong to the "window thread" below

  link.SetHandler([&](const SpyLink::Message& m) -> intptr_t {
    std::lock_guard lock(mutex);
    if (m.code == WM_CAMERA_LISTS && m.wParam == 0)
      cameras.RebuildCameraList(status.CameraListText());
    if (m.code == WM_CAMERA_LISTS && m.wParam == 1) cameras.ApplySlotMap(status.SlotMapText());
    if (m.code == WM_PICTURE_TILE && composer.ActiveOrNone() != nullptr) {
      canvas.DrawTile(composer.PendingTile(), int(m.wParam), int(m.lParam));
    }
    if (m.code == WM_PICTURE_DONE && composer.ActiveOrNone() != nullptr) {
      lastPicture = canvas.Rgb();
      ++panel.pictures;
    }
    return 0;
  });
  const auto locked = [&](auto f) {
    std::lock_guard lock(mutex);
    return f();
  };

  ASSERT_TRUE(poller->Start());
  // The poller stops before the variables its messages reach go.
  const test::PollerStop stop(*poller);
  locked([&] { cameras.EnableControls(); });
  ASSERT_TRUE(test::WaitFor([&] { return locked([&] { return cameras.Count() >= 2; }); }));
  // The service starts with its first cameras in use: the quad view runs.
  EXPECT_TRUE(locked([&] { return cameras.QuadMode(); }));

  // Take the first camera out of its slot and check it again.
  const size_t mapsBefore = link.Count(WM_CAMERA_LISTS);
  locked([&] {
    cameras.SetChecked(0, false);
    cameras.ClickCheck();
  });
  ASSERT_TRUE(link.WaitFor(WM_CAMERA_LISTS, mapsBefore + 1));
  EXPECT_FALSE(locked([&] { return cameras.Items()[0].checked; }));
  locked([&] {
    cameras.SetChecked(0, true);
    cameras.ClickCheck();
  });
  ASSERT_TRUE(link.WaitFor(WM_CAMERA_LISTS, mapsBefore + 2));
  const int slot = locked([&] { return CameraItemSlot(cameras.Items()[0].text); });
  ASSERT_GE(slot, 1);

  // Show that camera alone and wait for a few complete live pictures.
  locked([&] { cameras.SelectSlot(slot, true); });
  ASSERT_TRUE(test::WaitFor([&] { return locked([&] { return panel.pictures >= 3; }); }));
  const std::vector<uint8_t> composed = locked([&] { return lastPicture; });
  poller->Stop();
  link.SetHandler({});

  test::TempDir dir;
  // orvanectl finds the service through ORVANE_SERVICE_PORT, as the service does.
  for (const auto& [savedSlot, file] :
       {std::pair(slot, "same.jpg"), std::pair(slot == 1 ? 2 : 1, "other.jpg")}) {
    const auto saved = test::RunOrvanectl(
        {"picture", "--slot", std::to_string(savedSlot), "-o", (dir / file).string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
  }
  const auto same = test::DecodeJpegFile(dir / "same.jpg");
  const auto other = test::DecodeJpegFile(dir / "other.jpg");
  ASSERT_TRUE(same && other);
  ASSERT_EQ(same->rgb.size(), composed.size());
  ASSERT_EQ(other->rgb.size(), composed.size());
  // The scenes move, so the pictures are not identical; the same camera stays much closer than
  // another camera does.
  const double sameDiff = test::MeanDifference(composed, same->rgb);
  const double otherDiff = test::MeanDifference(composed, other->rgb);
  EXPECT_LT(sameDiff, 6.0);
  EXPECT_LT(sameDiff * 4, otherDiff);
}

}  // namespace
}  // namespace orvane
