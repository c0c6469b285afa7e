// Processor time of the panel process while the live quad view runs against the real local service
// at its picture period (200 ms): poller thread, picture stream, tile decoding, composition and
// presentation on the window thread.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

#include "base/settings.h"
#include "preview/gui/preview_panel.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/status_tracker.h"
#include "support/service_link_rig.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/window_thread_link.h"

namespace orvane {
namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_LiveQuadViewCpu(benchmark::State& state) {
  test::IsolatedEnvironment env;
  InitFolders();
  test::ServiceProcess service(test::FreePort());
  if (!service.listening()) {
    state.SkipWithError("orvane_server did not start");
    return;
  }
  test::WindowThreadLink link;
  test::ServiceLinkRig rig(link, service.port());
  auto& [gate, status, composer, poller] = rig;
  PreviewPanel panel;
  panel.SetComposer(&composer);
  panel.SetStatus(&status);
  panel.SetGate(&gate);
  panel.SetPoller(poller.get());
  panel.show();
  int pictures = 0;
  link.handle = [&](uint32_t code, uintptr_t w, intptr_t l) -> intptr_t {
    if (code == WM_PICTURE_DONE) ++pictures;
    return panel.HandleServiceMessage(code, w, l) ? 1 : 0;
  };
  poller->Start();
  panel.HandleServiceMessage(WM_PREVIEW_CONTROL, 1, 0);
  RunEventLoop(2000);  // session open, first pictures

  for (auto _ : state) {
    const int before = pictures;
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    RunEventLoop(10000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["cpu_percent_of_one_core"] = 100.0 * (CpuSeconds() - cpuBefore) / wall;
    state.counters["pictures_per_second"] = (pictures - before) / wall;
  }
  poller->Stop([] { QCoreApplication::processEvents(); });
}
BENCHMARK(BM_LiveQuadViewCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orvane
