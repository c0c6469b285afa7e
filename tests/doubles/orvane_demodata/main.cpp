// Prepares the data folder of a demonstration: the settings of an online account whose password is
// saved and of the desktop this computer is bound to, so that the panel signs in by itself.
//
//   orvane_demodata --base-url URL --email E --password P --server-id ID --server-name NAME
//                   --computer-number N --signature S [--network-camera URL]
//                   [--rtsp-camera URL [--rtsp-substream PATH]]
//
// With --network-camera the settings also hold one network camera whose picture comes from URL;
// with --rtsp-camera one more that streams from an rtsp:// URL, with an optional sub-stream path.
// The data folder is chosen as the panel chooses it (ORVANE_COMMON_APPDATA).

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "base/stored_secret.h"

namespace {

constexpr const char* kOptions[] = {"--base-url",  "--email",       "--password",
                                    "--server-id", "--server-name", "--computer-number",
                                    "--signature"};

bool Parse(int argc, char** argv, std::map<std::string, std::string>& values) {
  for (int i = 1; i + 1 < argc; i += 2) values[argv[i]] = argv[i + 1];
  if (argc % 2 != 1) return false;
  for (const char* name : kOptions) {
    if (values.count(name) == 0) return false;
  }
  return values.size() == std::size(kOptions) + values.count("--network-camera") +
                              values.count("--rtsp-camera") + values.count("--rtsp-substream");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane;
  std::map<std::string, std::string> v;
  if (!Parse(argc, argv, v)) {
    std::fprintf(stderr,
                 "usage: orvane_demodata --base-url URL --email E --password P --server-id ID "
                 "--server-name NAME --computer-number N --signature S "
                 "[--network-camera URL] [--rtsp-camera URL [--rtsp-substream PATH]]\n");
    return 2;
  }
  InitFolders();
  const std::pair<const cfg::StringSetting*, std::string> writes[] = {
      {&cfg::kRegService, v["--base-url"]},
      {&cfg::kEmail, v["--email"]},
      {&cfg::kAccountPassword, EncodeStoredSecret(v["--password"])},
      {&cfg::kBoundDesktopId, v["--server-id"]},
      {&cfg::kBoundDesktopName, v["--server-name"]},
      {&cfg::kCn, v["--computer-number"]},
      {&cfg::kGateId, v["--signature"]},
  };
  for (const auto& [setting, value] : writes) {
    std::string error = WriteSetting(*setting, value);
    if (!error.empty()) {
      std::fprintf(stderr, "orvane_demodata: %s\n", error.c_str());
      return 1;
    }
  }
  std::string error = WriteSetting(cfg::kSaveAccountPassword, true);
  if (!error.empty()) {
    std::fprintf(stderr, "orvane_demodata: %s\n", error.c_str());
    return 1;
  }
  int cameras = 0;
  for (const char* option : {"--network-camera", "--rtsp-camera"}) {
    if (!v.count(option)) continue;
    IpCameraRecord camera;
    camera.addressList = "?" + v[option];
    camera.address = v[option];
    camera.name = NetworkCameraName(++cameras);
    WriteSetting(cfg::kIpCameraCount, cameras);
    error =
        WriteSetting(cfg::kIpCameras, camera.name, EncodeStoredSecret(IpCameraRecordText(camera)));
    if (error.empty() && std::string_view(option) == "--rtsp-camera" &&
        v.count("--rtsp-substream")) {
      error = WriteSetting(cfg::CameraSection(camera.name), cfg::kCameraSubStream,
                           v["--rtsp-substream"]);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "orvane_demodata: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("%s\n", SharedSettingsPath().c_str());
  return 0;
}
