// Cost of serving live pictures: rendering, JPEG encoding, motion and the single-DES sealing of
// each part, per picture. At one picture every 200 ms the share of one core is 5 x the time per
// picture.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "base/settings.h"
#include "local_service_state.h"
#include "recordings.h"
#include "service_event_log.h"
#include "servicelink/session_wire.h"
#include "session/command_handler.h"
#include "support/bench_target.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::BenchTarget;

// CPU time of the whole process, all threads together, in seconds; only the difference of two
// readings is used.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Builds the state, recordings and command handler around four cameras and opens the live view
// with the start command; each iteration then asks for one picture and reads its parts until the
// last one, sealing every part into a frame as the wire would.
void ServePictures(benchmark::State& bench, const char* start) {
  test::IsolatedEnvironment env;
  InitFolders();
  ServiceEventLog log((env.dataFolder() / "orvane_server.log").string());
  LocalServiceState state(CameraList::Build(4, {}), &log);
  Recordings recordings(state, log, test::RecordingsIn(env.dataFolder() / "rec"));
  CommandHandler handler(state, log, recordings);
  const wire::SessionCipher cipher(std::string("0123456789abcdef"));
  // If the start is refused, the benchmark stops before measuring anything.
  if (handler.Handle(1, start, kRequestCommand).type == kReplyRefusal) {
    return bench.SkipWithError("the live view was refused");
  }
  size_t bytes = 0;
  const double cpuBefore = CpuSeconds();
  for (auto _ : bench) {
    // The first part answers a picture request; each further part is fetched with an empty command
    // request.
    CommandReply reply = handler.Handle(1, "", kRequestPicture);
    while (true) {
      bytes += reply.payload.size();
      const std::string frame = wire::BuildFrame(wire::kReplyMarker, {}, reply.type, reply.payload,
                                                 cipher, wire::PayloadSealing::kSingle);
      // A frame no longer than its payload means the sealing produced nothing around it, so the
      // run is stopped.
      if (frame.size() <= reply.payload.size()) return bench.SkipWithError("no frame");
      if (reply.type == kReplyPictureLast) break;
      if (reply.type != kReplyPicturePart) return bench.SkipWithError("not a picture part");
      reply = handler.Handle(1, "", kRequestCommand);
    }
  }
  // bytes holds the payload of every part of every picture, so dividing by the iterations gives
  // bytes per picture.
  bench.counters["bytes_per_picture"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(bench.iterations()));
  // Share of one core at five pictures a second, in percent.
  const double cpuPerPicture = (CpuSeconds() - cpuBefore) / static_cast<double>(bench.iterations());
  // Example: 4 ms of CPU per picture gives 0.004 × 5 × 100 = 2 percent.
  bench.counters["core_percent_at_5fps"] = benchmark::Counter(cpuPerPicture * 5 * 100);
}

void BM_QuadView(benchmark::State& bench) {
  ServePictures(bench, "S 0 0 320 240 320 240 0");
}
void BM_SingleView(benchmark::State& bench) {
  // Same start command as the quad view except for its last field.
  ServePictures(bench, "S 0 0 320 240 320 240 1");
}
BENCHMARK(BM_QuadView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleView)->Unit(benchmark::kMillisecond);
const BenchTarget kQuad("BM_QuadView", "core_percent_at_5fps", "< 10 %",
                        "service: serving the quad live view, share of one core");
const BenchTarget kSingle("BM_SingleView", "core_percent_at_5fps", "< 10 %",
                          "service: serving a one-camera live view, share of one core");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
