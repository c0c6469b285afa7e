// Processor time of the panel process while the live quad view runs against the real local service
// at its picture period (200 ms): poller thread, picture stream, tile decoding, composition and
// presentation on the window thread.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "live_panel_rig.h"
#include "support/bench_target.h"

namespace orvane {
namespace {

using test::BenchTarget;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_LiveQuadViewCpu(benchmark::State& state) {
  bench::LivePanelRig rig;
  if (!rig.ready()) return state.SkipWithError("orvane_server did not start");
  rig.StartLive(0);
  if (!rig.RunUntilPictures(3, 20000)) return state.SkipWithError("no live pictures");

  for (auto _ : state) {
    const int before = rig.pictures();
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    bench::LivePanelRig::RunFor(10000);  // the span measured
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.counters["cpu_percent_of_one_core"] = 100.0 * (CpuSeconds() - cpuBefore) / wall;
    state.counters["pictures_per_second"] = (rig.pictures() - before) / wall;
  }
}
BENCHMARK(BM_LiveQuadViewCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
const BenchTarget kLiveCpu("BM_LiveQuadViewCpu/iterations:1/real_time", "cpu_percent_of_one_core",
                           "< 10 %", "panel: live quad view, share of one core");
const BenchTarget kLiveRate("BM_LiveQuadViewCpu/iterations:1/real_time", "pictures_per_second",
                            ">= 4.5 pictures/s", "panel: live quad view at the 200 ms period");

}  // namespace
}  // namespace orvane
