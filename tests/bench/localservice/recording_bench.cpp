// Cost of recordings in the service: recording four cameras at five pictures a second (CPU share
// of one core and megabytes per camera-minute), listing a day of four-camera minute files, playing
// an hour at x64, and exporting an hour of one camera with the codec the export window offers
// first.

#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>

#include "base/settings.h"
#include "base/settings_catalogue.h"
#include "capture/scene_capture.h"
#include "export/video_exporter.h"
#include "local_service_state.h"
#include "recording/recording_engine.h"
#include "recording/recording_store.h"
#include "recordings/export_plan.h"
#include "recordings/video_codecs.h"
#include "service_event_log.h"
#include "session/playback_view.h"
#include "support/bench_target.h"
#include "support/recording_files.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::BenchTarget;

const auto kStart = FromLocalStamp({2024, 5, 6, 0, 0, 0, 0});
constexpr int kFramesPerMinute = 300;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

uintmax_t FolderBytes(const fs::path& folder) {
  uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  return bytes;
}

// Pictures captured beforehand, so that only the recording itself is measured.
class CapturedBefore : public FrameSource {
 public:
  CapturedBefore() {
    test::SimulatedCameras cameras;
    for (int slot = 1; slot <= 4; ++slot) {
      for (int i = 0; i < kFramesPerMinute; ++i) {
        pictures_[slot - 1].push_back(*cameras.Capture(slot, kStart + i * test::kFramePeriod));
      }
    }
  }
  std::optional<CapturedPicture> Capture(int slot,
                                         std::chrono::system_clock::time_point when) override {
    const auto i = (when - kStart) / test::kFramePeriod % kFramesPerMinute;
    return pictures_[slot - 1][static_cast<size_t>(i)];
  }

 private:
  std::array<std::vector<CapturedPicture>, 4> pictures_;
};

// Ten minutes of recording: each iteration is one frame period of four cameras.
void Record(benchmark::State& bench, FrameSource& source, const fs::path& folder) {
  RecordingEngine engine(folder.string(), source, nullptr);
  engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
  int64_t tick = 0;
  const double cpuBefore = CpuSeconds();
  for (auto _ : bench) engine.Tick(kStart + tick++ * test::kFramePeriod);
  const double cpu = CpuSeconds() - cpuBefore;
  engine.Close();
  const double cameraMinutes = 4.0 * static_cast<double>(tick) / kFramesPerMinute;
  bench.counters["core_percent"] = cpu / static_cast<double>(tick) * 5 * 100;
  bench.counters["MB_per_camera_minute"] =
      static_cast<double>(FolderBytes(folder)) / (1 << 20) / cameraMinutes;
}

void BM_RecordFourCamerasWithCapture(benchmark::State& bench) {
  test::IsolatedEnvironment env;
  InitFolders();
  LocalServiceState state(CameraList::Build(4, {}), nullptr);
  SceneCapture capture(state);
  Record(bench, capture, env.dataFolder() / "rec");
}
BENCHMARK(BM_RecordFourCamerasWithCapture)->Iterations(3000)->Unit(benchmark::kMillisecond);
const BenchTarget kRecordCost("BM_RecordFourCamerasWithCapture", "core_percent", "< 1.5 %",
                              "service: capturing and recording four cameras at 5/s, % of a core");
const BenchTarget kRecordSize("BM_RecordFourCamerasWithCapture", "MB_per_camera_minute", "<= 3 MB",
                              "service: recording the moving cameras, MB per camera-minute");

void BM_RecordFourCamerasWritingOnly(benchmark::State& bench) {
  test::TempDir dir;
  CapturedBefore pictures;
  Record(bench, pictures, dir / "rec");
}
BENCHMARK(BM_RecordFourCamerasWritingOnly)->Iterations(3000)->Unit(benchmark::kMillisecond);
const BenchTarget kWriteCost("BM_RecordFourCamerasWritingOnly", "core_percent", "< 1.5 %",
                             "service: writing four cameras' pictures at 5/s, % of a core");

// One real minute file, recorded once, and folders that hold it under many minute names (hard
// links: the same bytes, separate names).
struct Fixture {
  test::TempDir dir;
  fs::path fourCameras = dir / "four.mkv";
  fs::path oneCamera = dir / "one.mkv";

  Fixture() {
    for (const int cameras : {4, 1}) {
      test::SimulatedCameras source(cameras);
      const fs::path folder = dir / ("minute" + std::to_string(cameras));
      RecordingEngine engine(folder.string(), source, nullptr);
      engine.Start(RecordingCause::kManual, RecordingEngine::kAllSlots);
      test::RecordFrames(engine, kStart, kFramesPerMinute);
      engine.Close();
      fs::rename(fs::directory_iterator(folder)->path(), cameras == 4 ? fourCameras : oneCamera);
    }
  }
  // Minute files of `minutes` minutes from the start of the day, for `days` days.
  fs::path Day(const fs::path& minute, const std::string& name, int minutes, int days = 1) {
    const fs::path folder = dir / name;
    if (fs::exists(folder)) return folder;
    fs::create_directories(folder);
    for (int d = 0; d < days; ++d) {
      for (int m = 0; m < minutes; ++m) {
        const auto at = kStart + std::chrono::hours(24) * d + std::chrono::minutes(m);
        fs::create_hard_link(minute, folder / FormatRecordingFileName(ToLocalStamp(at), 1));
      }
    }
    return folder;
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

// A full day of four-camera minutes in a folder that also holds six other days.
void BM_ListFullDay(benchmark::State& bench, bool cold) {
  const fs::path folder = Files().Day(Files().fourCameras, "week", 24 * 60, 7);
  RecordingStore warm(folder.string(), nullptr);
  for (auto _ : bench) {
    if (cold) {
      RecordingStore store(folder.string(), nullptr);
      benchmark::DoNotOptimize(store.DayRecord({2024, 5, 6}));
    } else {
      benchmark::DoNotOptimize(warm.DayRecord({2024, 5, 6}));
    }
  }
}
BENCHMARK_CAPTURE(BM_ListFullDay, first_time, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListFullDay, again, false)->Unit(benchmark::kMillisecond);
const BenchTarget kListFirst("BM_ListFullDay/first_time", "real_time", "< 50 ms",
                             "service: the list of a full day of four cameras, first time");
const BenchTarget kListAgain("BM_ListFullDay/again", "real_time", "< 50 ms",
                             "service: the list of a full day of four cameras, again");

// Opening an hour and showing pictures 64 frames apart, forwards then backwards, in the quad view
// (each picture decodes four recorded pictures and encodes four quarter-size tiles).
void BM_PlayHourAtX64(benchmark::State& bench) {
  const fs::path folder = Files().Day(Files().fourCameras, "hour4", 60);
  RecordingStore store(folder.string(), nullptr);
  PlaybackView view(store, nullptr);
  const double openStart = CpuSeconds();
  view.Open("2024050600", 64);
  bench.counters["open_ms"] = (CpuSeconds() - openStart) * 1000;
  int64_t step = 64;
  for (auto _ : bench) {
    if (view.position() + step >= 60 * kFramesPerMinute || view.position() < -step) step = -step;
    benchmark::DoNotOptimize(view.SetStep(step));
  }
}
BENCHMARK(BM_PlayHourAtX64)->Unit(benchmark::kMillisecond);
const BenchTarget kPlay("BM_PlayHourAtX64", "real_time", "< 200 ms",
                        "service: a picture of the quad view at x64, within the picture period");

// The codec the export window selects when it opens for the first time.
VideoCodec FirstOfferedCodec() {
  const std::vector<VideoCodec> codecs = VideoCodecList("uncompressed");
  return codecs[static_cast<size_t>(StoredCodecIndex(codecs, cfg::kCodecFcc.def))];
}

// One hour of one camera exported with that codec; speed = recorded time / time taken.
void BM_ExportHour(benchmark::State& bench) {
  const VideoCodec codec = FirstOfferedCodec();
  bench.SetLabel(codec.description);
  const fs::path folder = Files().Day(Files().oneCamera, "hour1", 60);
  RecordingStore store(folder.string(), nullptr);
  VideoExporter exporter(store, nullptr);
  const std::string target = (Files().dir / "export.avi").string();
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = exporter.Start(
        "PY camera=1|codecFCC=" + std::to_string(codec.fourCC) + "|filename=" + target +
        "|records=2024050600|hour=1|textRecording=Recording:");
    if (reply != "PY started") {
      bench.SkipWithError(reply.c_str());
      break;
    }
    std::string state;
    test::WaitFor(
        [&] {
          state = exporter.Stop("PY stop=0");
          return state.rfind("PY progress", 0) != 0;
        },
        std::chrono::hours(1));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state != "PY success") bench.SkipWithError(state.c_str());
    bench.counters["times_real_time"] = 3600.0 / seconds;
    bench.counters["MB"] = static_cast<double>(fs::file_size(target)) / (1 << 20);
    fs::remove(target);
  }
}
BENCHMARK(BM_ExportHour)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kExport("BM_ExportHour", "times_real_time", ">= 50 x",
                          "service: exporting an hour with the first codec offered, x real time");

}  // namespace
}  // namespace orvane
