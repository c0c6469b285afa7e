// The link to a home-automation hub over MQTT: the service's share of one core for it while four
// cameras detect motion, and the time from motion in a picture to the ON message at the hub.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mqtt_settings.h"
#include "base/settings.h"
#include "capture/scene_renderer.h"
#include "hub/hub_bridge.h"
#include "local_service_state.h"
#include "motion/motion_actions.h"
#include "motion/motion_monitor.h"
#include "motion/motion_settings_store.h"
#include "recording/recording_engine.h"
#include "service_event_log.h"
#include "support/bench_target.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_hub.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using test::BenchTarget;
using test::MosquittoBroker;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long Nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The CPU time of the calling thread.
long long OwnCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return Nanoseconds(t);
}

// The ids of this process's threads of that name (/proc/self/task/*/comm).
std::vector<pid_t> ThreadsNamed(const std::string& name) {
  std::vector<pid_t> found;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return found;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) found.push_back(std::stoi(entry->d_name));
  }
  closedir(tasks);
  return found;
}

// The CPU time of a thread of this process to the nanosecond, from its scheduler clock (the clock
// id pthread_getcpuclockid makes of a thread id). /proc's utime and stime count whole ticks of
// 10 ms, too coarse for a share of 0.1 % over seconds.
long long ThreadCpuNs(pid_t thread) {
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(thread)) << 3) | 6;
  timespec t{};
  return clock_gettime(clock, &t) == 0 ? Nanoseconds(t) : -1;
}

class NoPictures : public FrameSource {
 public:
  std::optional<CapturedPicture> Capture(int, std::chrono::system_clock::time_point) override {
    return std::nullopt;
  }
};

// The service's parts from the pictures to the broker, wired as the service wires them: the state
// with its cameras, the motion actions, the motion monitor's thread and the hub bridge, whose
// client publishes to a real broker as the service's user; a hub subscribed to everything under
// the base topic keeps what arrives. The monitor's observer hands each measurement to the bridge
// as the service's does, and also counts the measurements and the CPU time the call takes on the
// monitor's thread. The storage figure is left out (it is published once a minute).
class HubRig {
 public:
  HubRig(const MosquittoBroker& broker, CameraList cameras,
         LocalServiceState::NetworkPictures pictures, const std::filesystem::path& folder)
      : log_((folder / "service.log").string()),
        state_(std::move(cameras), &log_),
        engine_((folder / "rec").string(), source_, &log_),
        actions_(engine_, &log_),
        monitor_(state_, actions_),
        hub_(broker.port(), MosquittoBroker::kHubUser, MosquittoBroker::kHubPassword,
             ReadMqttSettings().topic + "/#") {
    if (pictures) state_.SetNetworkPictures(std::move(pictures));
    MqttSettings settings = ReadMqttSettings();
    settings.enabled = true;
    settings.url = broker.url();
    settings.user = MosquittoBroker::kServiceUser;
    settings.password = MosquittoBroker::kServicePassword;
    HubBridge::Sources sources;
    sources.state = &state_;
    sources.engine = &engine_;
    sources.snapshot = [this](int slot) {
      const long long before = OwnCpuNs();
      std::string jpeg = state_.SlotPicture(slot, false);
      snapshotNs_ += OwnCpuNs() - before;
      ++snapshots_;
      return jpeg;
    };
    sources.holdSeconds = [this] { return actions_.HoldSeconds(); };
    bridge_ = std::make_unique<HubBridge>(std::move(settings), std::move(sources), log_);
    if (!bridge_->Start(error_)) return;
    monitor_.SetObserver([this](const MotionRecord& record, Clock::time_point now) {
      const long long before = OwnCpuNs();
      bridge_->Motion(record, now);
      observerNs_ += OwnCpuNs() - before;
      lastTickNs_ = now.time_since_epoch().count();
      if (record.flags) lastMotionNs_ = now.time_since_epoch().count();
      moving_ += record.flags != 0;
      ++ticks_;
    });
    monitor_.StartThread();
  }
  ~HubRig() { monitor_.Stop(); }

  // Why the bridge did not start; empty when it did.
  const std::string& error() const { return error_; }
  const HubBridge& bridge() const { return *bridge_; }
  const test::MqttHub& hub() const { return hub_; }
  test::MqttHub& hub() { return hub_; }
  // Measurements of the monitor so far, those with motion on some camera, and the CPU time the
  // observer calls took on the monitor's thread (with one reading of its clock each).
  long long ticks() const { return ticks_; }
  long long moving() const { return moving_; }
  long long observerNs() const { return observerNs_; }
  // Snapshots made (one at each start of motion) and the CPU time they took on the bridge's
  // thread.
  long long snapshots() const { return snapshots_; }
  long long snapshotNs() const { return snapshotNs_; }
  Clock::time_point lastTick() const { return Clock::time_point(Clock::duration(lastTickNs_)); }
  // The last measurement with motion on some camera.
  Clock::time_point lastMotion() const { return Clock::time_point(Clock::duration(lastMotionNs_)); }

 private:
  ServiceEventLog log_;
  LocalServiceState state_;
  NoPictures source_;
  RecordingEngine engine_;
  MotionActions actions_;
  std::unique_ptr<HubBridge> bridge_;
  MotionMonitor monitor_;  // after the bridge: its thread ends before the bridge goes
  test::MqttHub hub_;
  std::string error_;
  std::atomic<long long> ticks_{0};
  std::atomic<long long> moving_{0};
  std::atomic<long long> observerNs_{0};
  std::atomic<long long> snapshots_{0};
  std::atomic<long long> snapshotNs_{0};
  std::atomic<Clock::rep> lastTickNs_{0};
  std::atomic<Clock::rep> lastMotionNs_{0};
};

// Four simulated cameras with detection on, their scenes moving seven seconds of every twelve,
// each at its own offset, every movement counting as motion, and a hold time of a minute ([IL] as
// shipped): once the start (the connection, the discovery messages, each camera's motion ON with
// its snapshot) has passed, motion stays ON and the motion level changes all the time. The CPU
// time of the threads "hub-bridge" and "mqtt-client" and of the observer calls on the motion
// thread over one whole scene cycle (60 measurements), as a share of one core. What a start of
// motion adds, the snapshot, is given per start.
void BM_MqttFourCamerasCpu(benchmark::State& bench) {
  if (const std::string why = MosquittoBroker::skipReason(); !why.empty())
    return bench.SkipWithError(why.c_str());
  test::IsolatedEnvironment env;
  InitFolders();
  std::vector<std::string> cameras;
  for (int camera = 1; camera <= 4; ++camera) {
    cameras.push_back("Demo camera " + std::to_string(camera));
    WriteSetting(cfg::MotionsSection(cameras.back()), cfg::kMotionIgnore, false);
    WriteSetting(cfg::MotionsSection(cameras.back()), cfg::kMotionLevel, 5);
  }
  MosquittoBroker broker;
  HubRig rig(broker, CameraList::Build(4, {}), {}, env.dataFolder());
  if (!rig.error().empty()) return bench.SkipWithError(rig.error().c_str());
  for (const std::string& camera : cameras) {
    if (!rig.hub().WaitForLast(rig.bridge().topics().Camera(camera, "motion"), "ON"))
      return bench.SkipWithError(("no motion ON for " + camera).c_str());
  }
  const std::vector<pid_t> bridge = ThreadsNamed("hub-bridge");
  const std::vector<pid_t> client = ThreadsNamed("mqtt-client");
  if (bridge.size() != 1 || client.size() != 1)
    return bench.SkipWithError("no single thread named hub-bridge and mqtt-client");
  const long long measurements = kSceneCycleMs / MotionMonitor::kPeriod.count();

  for (auto _ : bench) {
    const long long ticks = rig.ticks();
    const long long moving = rig.moving();
    const size_t messages = rig.hub().Messages().size();
    const long long bridgeNs = ThreadCpuNs(bridge[0]);
    const long long clientNs = ThreadCpuNs(client[0]);
    if (bridgeNs < 0 || clientNs < 0) return bench.SkipWithError("no CPU clock of the threads");
    const long long observerNs = rig.observerNs();
    const auto start = Clock::now();
    if (!test::WaitFor([&] { return rig.ticks() >= ticks + measurements; }, 60s))
      return bench.SkipWithError("the motion monitor stalled");
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto percent = [wall](long long ns) {
      return static_cast<double>(ns) / 1e9 / wall * 100;
    };
    const double bridgePercent = percent(ThreadCpuNs(bridge[0]) - bridgeNs);
    const double clientPercent = percent(ThreadCpuNs(client[0]) - clientNs);
    const double observerPercent = percent(rig.observerNs() - observerNs);
    bench.SetIterationTime(wall);
    bench.counters["core_percent"] = bridgePercent + clientPercent + observerPercent;
    bench.counters["bridge_percent"] = bridgePercent;
    bench.counters["client_percent"] = clientPercent;
    bench.counters["observer_percent"] = observerPercent;
    bench.counters["messages_per_s"] =
        static_cast<double>(rig.hub().Messages().size() - messages) / wall;
    bench.counters["motion_share_percent"] =
        100.0 * static_cast<double>(rig.moving() - moving) / static_cast<double>(measurements);
    bench.counters["snapshot_ms_per_motion_start"] =
        static_cast<double>(rig.snapshotNs()) / 1e6 / static_cast<double>(rig.snapshots());
  }
}
BENCHMARK(BM_MqttFourCamerasCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
const BenchTarget kMqttCost("BM_MqttFourCamerasCpu", "core_percent", "< 0.1 %",
                            "service: MQTT with four cameras detecting, share of one core");

// One network camera whose picture turns from dark to bright or back at a known moment, with
// detection on and a hold time of one second, so motion goes OFF between repeats. The time from
// that moment to the arrival of its motion ON at the hub. The moments are spread evenly over the
// motion monitor's period, since the wait for its next measurement is part of the latency.
void BM_MqttMotionToOn(benchmark::State& bench) {
  if (const std::string why = MosquittoBroker::skipReason(); !why.empty())
    return bench.SkipWithError(why.c_str());
  test::IsolatedEnvironment env;
  InitFolders();
  const std::string camera = "Gate";
  WriteSetting(cfg::MotionsSection(camera), cfg::kMotionIgnore, false);
  WriteSetting(cfg::kMotionIdleSeconds, 1);
  std::atomic<bool> bright{false};
  MosquittoBroker broker;
  HubRig rig(
      broker, CameraList::Build(0, {camera}),
      [&bright](int, RgbFrame& frame) {
        const uint8_t level = bright ? 230 : 20;
        FillRect(frame, 0, 0, frame.width, frame.height, {level, level, level});
        return true;
      },
      env.dataFolder());
  if (!rig.error().empty()) return bench.SkipWithError(rig.error().c_str());
  const std::string motion = rig.bridge().topics().Camera(camera, "motion");

  std::vector<double> latencies;
  std::vector<double> afterMeasurement;  // from the measurement that saw the motion
  const auto repeats = static_cast<int>(bench.max_iterations);
  for (auto _ : bench) {
    if (!rig.hub().WaitForLast(motion, "OFF"))
      return bench.SkipWithError("motion did not go OFF between repeats");
    rig.hub().Clear();
    const auto offset = MotionMonitor::kPeriod * static_cast<int>(latencies.size()) / repeats;
    auto at = rig.lastTick() + offset;
    while (at < Clock::now() + 1ms) at += MotionMonitor::kPeriod;
    std::this_thread::sleep_until(at);
    bright = !bright;
    const auto changed = Clock::now();
    std::optional<Clock::time_point> on;
    test::WaitFor([&] {
      for (const test::MqttHub::Message& m : rig.hub().Messages()) {
        if (m.topic == motion && m.payload == "ON" && m.at >= changed) {
          on = m.at;
          break;
        }
      }
      return on.has_value();
    });
    if (!on) return bench.SkipWithError("no motion ON arrived");
    const double seconds = std::chrono::duration<double>(*on - changed).count();
    latencies.push_back(seconds * 1000);
    afterMeasurement.push_back(
        std::chrono::duration<double, std::milli>(*on - rig.lastMotion()).count());
    bench.SetIterationTime(seconds);
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  bench.counters["median_ms"] = median(latencies);
  bench.counters["worst_ms"] = *std::max_element(latencies.begin(), latencies.end());
  bench.counters["median_after_measurement_ms"] = median(afterMeasurement);
}
BENCHMARK(BM_MqttMotionToOn)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
const BenchTarget kMqttLatency("BM_MqttMotionToOn", "median_ms", "< 300 ms",
                               "service: from motion in a picture to MQTT motion ON at the hub");

}  // namespace
}  // namespace orvane
