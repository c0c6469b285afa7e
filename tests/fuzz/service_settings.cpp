// The settings the local service reads from the shared settings file at start and while it runs:
// its cameras and slots, the network camera records, motion settings, recordings, the viewer
// endpoint and the viewer account. Input: the settings file.

#include "service_settings.h"
#include "base/settings.h"
#include "fuzz/fuzz_input.h"
#include "recording/recording_settings.h"
#include "servicelink/viewer_account.h"
#include "support/temp_dir.h"
#include "viewer/viewer_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const test::IsolatedEnvironment environment;
  fuzz::WriteFile(SharedSettingsPath(), fuzz::AsText(data, size));

  const CameraList cameras = LoadCameraList();
  fuzz::Require(cameras.size() <= svc::kSimulatedCameras.max + svc::kMaxNetworkCameras);
  cameras.ListText();
  cameras.SlotMapText();
  for (const CameraEntry& camera : cameras.cameras()) {
    ReadMotionSettings(camera.name);
    ReadCameraUnplugged(camera.name);
  }
  ReadRecordingSettings(nullptr);
  const ViewerOptions viewer = ReadViewerOptions();
  fuzz::Require(viewer.port >= 1 && viewer.port <= 65535);
  ViewerAccount account;
  account.HasPassword();
  return 0;
}
