// Motion detection: the service's share of one core for detecting motion on four cameras five
// times a second, and the time from motion in a picture to the motion flag of the status reply.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "capture/scene_renderer.h"
#include "local_service_state.h"
#include "motion/motion_actions.h"
#include "motion/motion_monitor.h"
#include "recording/recording_engine.h"
#include "service_event_log.h"
#include "servicelink/command_catalogue.h"
#include "servicelink/motion_settings_text.h"
#include "servicelink/service_session.h"
#include "support/bench_target.h"
#include "support/manual_clock.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::BenchTarget;
using namespace std::chrono_literals;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class NoPictures : public FrameSource {
 public:
  std::optional<CapturedPicture> Capture(int, std::chrono::system_clock::time_point) override {
    return std::nullopt;
  }
};

// One measurement of four cameras with detection on, as the service's motion thread makes it five
// times a second; the pictures move, so every measurement compares new frames.
void BM_MotionFourCameras(benchmark::State& bench) {
  test::IsolatedEnvironment env;
  InitFolders();
  for (int camera = 1; camera <= 4; ++camera) {
    const std::string section = cfg::MotionsSection("Demo camera " + std::to_string(camera));
    WriteSetting(section, cfg::kMotionIgnore, false);
    WriteSetting(section, cfg::kMotionArea, "1|1|1|0|100|320|240");
  }
  test::ManualClock clock;
  LocalServiceState state(CameraList::Build(4, {}), nullptr, clock);
  NoPictures source;
  RecordingEngine engine((env.dataFolder() / "rec").string(), source, nullptr);
  MotionActions actions(engine, nullptr);
  MotionMonitor monitor(state, actions);
  // A moment in the moving phase of every camera's scene.
  auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'004'000));
  const double before = ProcessCpuSeconds();
  for (auto _ : bench) {
    clock.Advance(MotionMonitor::kPeriod);
    when += MotionMonitor::kPeriod;
    monitor.Tick(when, clock.Now());
  }
  const double perTick = (ProcessCpuSeconds() - before) / static_cast<double>(bench.iterations());
  bench.counters["core_percent_at_5_per_s"] = benchmark::Counter(perTick * 5 * 100);
}
BENCHMARK(BM_MotionFourCameras)->Iterations(2000)->Unit(benchmark::kMicrosecond);
const BenchTarget kMotionCost("BM_MotionFourCameras", "core_percent_at_5_per_s", "< 1 %",
                              "service: motion detection on four cameras, share of one core");

// The real service: camera 1 shows its second view, whose box starts moving at each whole scene
// cycle of the clock, and motion starts a recording that ends a second after the last motion. The
// time from that moment to the first status reply with the motion recording flag, asked for as
// fast as the session answers.
void BM_MotionToStatusFlag(benchmark::State& bench) {
  test::IsolatedEnvironment env;
  InitFolders();
  WriteSetting(cfg::CrossbarSection("Demo camera 1"), cfg::kCrossbarInput, "1");
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionIgnore, false);
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionLevel, 10);
  WriteSetting(cfg::MotionsSection("Demo camera 1"), cfg::kMotionArea, "1|1|1|0|150|320|200");
  WriteSetting(cfg::kMotionActions, "10");  // record on motion, no mail
  WriteSetting(cfg::kMotionIdleSeconds, 1);
  test::ServiceProcess service(test::FreePort());
  ServiceSession session(service.port());
  if (!service.listening() || !session.Open()) return bench.SkipWithError("no service");
  const auto motionFlag = [&session] {
    std::string reply;
    uint8_t type = 0;
    if (!session.Execute("PS", reply, type) || !reply.starts_with("PS ")) return false;
    const auto status = ParseStatus(std::string_view(reply).substr(3));
    return status && status->Has(kFlagMotionRecording);
  };
  std::vector<double> latencies;
  for (auto _ : bench) {
    using namespace std::chrono;
    // Wait, in the rest phase, for the next cycle; the flag must be off by then.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long next = (ms / kSceneCycleMs + 1) * kSceneCycleMs;
    std::this_thread::sleep_until(system_clock::time_point(milliseconds(next - 300)));
    if (motionFlag()) return bench.SkipWithError("motion flag on in the rest phase");
    const auto deadline = steady_clock::now() + 5s;
    while (!motionFlag() && steady_clock::now() < deadline) {
    }
    const auto seen = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    latencies.push_back(static_cast<double>(seen - next));
    bench.SetIterationTime(static_cast<double>(seen - next) / 1000.0);
  }
  if (!latencies.empty()) {
    bench.counters["worst_ms"] = *std::max_element(latencies.begin(), latencies.end());
  }
}
BENCHMARK(BM_MotionToStatusFlag)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
const BenchTarget kMotionLatency("BM_MotionToStatusFlag", "worst_ms", "< 500 ms",
                                 "service: from motion in the picture to the status motion flag");

}  // namespace
}  // namespace orvane
