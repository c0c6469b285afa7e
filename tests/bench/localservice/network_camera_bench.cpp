// Network cameras in the real service against the IP camera double: the share of one core the
// service uses while it polls eight cameras once a second each and serves the quad live view, and
// how long a connection test of a healthy camera takes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/ip_camera_record.h"
#include "base/settings.h"
#include "service_settings.h"
#include "servicelink/camera_test_reply.h"
#include "servicelink/service_session.h"
#include "support/bench_target.h"
#include "support/ip_camera_double.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::BenchTarget;

void WriteCameras(const test::IpCameraDouble& camera, int count) {
  WriteSetting(svc::kSimulatedCameras, 0);
  WriteSetting(cfg::kIpCameraCount, count);
  for (int k = 1; k <= count; ++k) {
    IpCameraRecord record;
    record.name = NetworkCameraName(k);
    record.address = camera.base();
    record.addressList = "?" + camera.base() + "^snapshot.jpg";
    record.refreshMs = 1000;
    WriteSetting(cfg::kIpCameras, record.name, EncodeStoredSecret(IpCameraRecordText(record)));
  }
}

// One quad picture, all its parts.
bool QuadPicture(ServiceSession& session, const std::string& first) {
  std::string reply;
  uint8_t type = first.empty() ? 1 : 0;
  if (!session.Execute(first, reply, type)) return false;
  while (type == 1) {
    type = 0;
    if (!session.Execute("", reply, type)) return false;
  }
  return type == 4;
}

void BM_EightNetworkCamerasAndQuadView(benchmark::State& bench) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::IpCameraDouble camera;
  WriteCameras(camera, 8);
  test::ServiceProcess service(test::FreePort());
  ServiceSession session(service.port());
  if (!service.listening() || !session.Open()) return bench.SkipWithError("no service");
  if (!QuadPicture(session, "S 0 0 320 240 320 240 0")) return bench.SkipWithError("no view");
  // Let the cameras deliver a few rounds of pictures before measuring.
  if (!test::WaitFor([&camera] { return camera.PicturesServed() >= 8 * 2; })) {
    return bench.SkipWithError("the cameras were not fetched");
  }
  double cpu = 0, wall = 0;
  for (auto _ : bench) {
    const double cpuBefore = service.CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Ten seconds of the quad view at one picture every 200 ms.
    for (int picture = 0; picture < 50; ++picture) {
      const auto due = start + picture * 200ms;
      std::this_thread::sleep_until(due);
      if (!QuadPicture(session, "")) return bench.SkipWithError("a picture failed");
    }
    cpu += service.CpuSeconds() - cpuBefore;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench.counters["service_core_percent"] = benchmark::Counter(100 * cpu / wall);
}
BENCHMARK(BM_EightNetworkCamerasAndQuadView)->Iterations(3)->Unit(benchmark::kSecond);
const BenchTarget kEight("BM_EightNetworkCamerasAndQuadView/iterations:3", "service_core_percent",
                         "< 10 %",
                         "service CPU: 8 network cameras at 1 picture/s each and the quad view");

void BM_ConnectionTestOfAHealthyCamera(benchmark::State& bench) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::IpCameraDouble camera;
  test::ServiceProcess service(test::FreePort());
  ServiceSession session(service.port());
  if (!service.listening() || !session.Open()) return bench.SkipWithError("no service");
  IpCameraRecord record;
  record.name = NetworkCameraName(1);
  record.address = camera.base();
  // The base address gives the camera's page, the first path nothing, the second a picture.
  record.addressList = "?" + camera.base() + "^axis-cgi/jpg/image.cgi^snapshot.jpg";
  const std::string start = camera_test::StartCommand(IpCameraRecordText(record));
  for (auto _ : bench) {
    std::string reply;
    uint8_t type = 0;
    if (!session.Execute(start, reply, type)) return bench.SkipWithError("start failed");
    camera_test::Reply final;
    bool infoFailed = false;
    const bool ended = test::WaitFor([&] {
      type = 0;
      infoFailed = !session.Execute(camera_test::InfoCommand(), reply, type);
      if (!infoFailed) final = camera_test::ParseReply(reply.substr(3));
      return infoFailed || final.kind == camera_test::Reply::Kind::kFinal;
    });
    if (infoFailed) return bench.SkipWithError("info failed");
    if (!ended) return bench.SkipWithError("the test did not end");
    if (final.code != camera_test::kOkWithPath) return bench.SkipWithError("the test failed");
  }
}
BENCHMARK(BM_ConnectionTestOfAHealthyCamera)->Iterations(10)->Unit(benchmark::kMillisecond);
const BenchTarget kTest("BM_ConnectionTestOfAHealthyCamera/iterations:10", "real_time", "< 1 s",
                        "a connection test of a healthy camera, start to final reply");

}  // namespace
}  // namespace orvane
