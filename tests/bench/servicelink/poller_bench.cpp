// Costs of the service link's hot paths: opening and walking picture replies of a 320 x 240
// four-camera picture, and what an idle poller costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/session_wire.h"
#include "servicelink/status_tracker.h"
#include "support/bench_target.h"
#include "support/picture_stream.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

using test::BenchTarget;
using Clock = std::chrono::steady_clock;

// Counts the picture messages the composer sends, so a benchmark can tell that a walk found the
// tiles.
class CountingLink : public IMainWindowLink {
 public:
  intptr_t Send(uint32_t code, uintptr_t, intptr_t) override {
    if (code == WM_PICTURE_TILE) ++tiles;
    if (code == WM_PICTURE_DONE) ++pictures;
    return 0;
  }
  void Post(uint32_t, uintptr_t, intptr_t) override {}
  int64_t tiles = 0;
  int64_t pictures = 0;
};

// One picture reply as it travels: the quad picture sealed with single DES.
struct PictureReplyFixture {
  wire::SessionCipher cipher{std::string("0123456789abcdef", 16)};
  std::string plain = test::QuadPicturePayload();
  std::string sealed = Seal(cipher.Single(), plain);
  CountingLink link;
  PreviewComposer composer{link, [](const std::string&) {}, {}};

  // Each is true when the reply opened to the picture (and the walk found its four tiles).
  bool OpenOnly() {
    const std::string opened = wire::OpenPayload(sealed, cipher, wire::PayloadSealing::kSingle);
    benchmark::DoNotOptimize(opened.data());
    return opened.size() == plain.size();
  }
  bool OpenAndWalk() {
    const std::string opened = wire::OpenPayload(sealed, cipher, wire::PayloadSealing::kSingle);
    const int64_t tiles = link.tiles, pictures = link.pictures;
    composer.PictureReply(opened, 4);
    return link.tiles == tiles + 4 && link.pictures == pictures + 1;
  }
};

void BM_OpenPictureReply(benchmark::State& state) {
  PictureReplyFixture f;
  for (auto _ : state) {
    if (!f.OpenOnly()) return state.SkipWithError("the reply did not open");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.sealed.size()));
}
BENCHMARK(BM_OpenPictureReply);
const BenchTarget kOpen("BM_OpenPictureReply", "items_per_second", ">= 2000 pictures/s",
                        "picture reply: single-DES open, per second of processor time");

void BM_OpenAndWalkPictureReply(benchmark::State& state) {
  PictureReplyFixture f;
  for (auto _ : state) {
    if (!f.OpenAndWalk()) return state.SkipWithError("the walk did not find the four tiles");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.sealed.size()));
}
BENCHMARK(BM_OpenAndWalkPictureReply);
const BenchTarget kOpenAndWalk("BM_OpenAndWalkPictureReply", "items_per_second",
                               ">= 2000 pictures/s",
                               "picture reply: open and walk, per second of processor time");

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time per call on this thread, so that other load on the machine does not count;
// nothing when a call failed.
template <typename F>
std::optional<double> SecondsPerCall(F&& call, int calls) {
  double start = ThreadCpuSeconds();
  bool ok = true;
  for (int i = 0; i < calls; ++i) ok = call() && ok;
  if (!ok) return std::nullopt;
  return (ThreadCpuSeconds() - start) / calls;
}

// What walking the records adds to opening the reply: the walk must stay a small part of the cost.
void BM_PictureWalkCostRatio(benchmark::State& state) {
  PictureReplyFixture f;
  constexpr int kCalls = 1000;
  for (auto _ : state) {
    // Alternate the two measurements and keep the best of each to damp noise on a shared machine.
    double open = 1e9, walk = 1e9;
    for (int round = 0; round < 5; ++round) {
      const auto openOnce = SecondsPerCall([&] { return f.OpenOnly(); }, kCalls);
      const auto walkOnce = SecondsPerCall([&] { return f.OpenAndWalk(); }, kCalls);
      if (!openOnce || !walkOnce) return state.SkipWithError("a picture reply failed");
      open = std::min(open, *openOnce);
      walk = std::min(walk, *walkOnce);
    }
    state.counters["ratio"] = walk / open;
  }
  state.counters["reply_bytes"] = double(f.sealed.size());
}
BENCHMARK(BM_PictureWalkCostRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
const BenchTarget kWalkRatio("BM_PictureWalkCostRatio/iterations:1", "ratio", "< 1.3",
                             "picture reply: (open + walk) / open alone, processor time");

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A poller with nothing to do: the status poll about every 0.8 s and nothing else.
void BM_IdlePoller(benchmark::State& state) {
  test::IsolatedEnvironment env;
  InitFolders();
  std::mutex mutex;
  std::vector<Clock::time_point> exchanges;
  std::condition_variable exchanged;
  test::TestPeer peer([&](const ServiceRequest& r) -> ServiceReply {
    {
      std::lock_guard lock(mutex);
      exchanges.push_back(Clock::now());
    }
    exchanged.notify_all();
    if (r.command == "PS") return {0, "PS 0000000000000", {}};
    return {0, "", {}};
  });
  CountingLink link;
  InterfaceGate gate;
  StatusTracker status(
      link, gate, [] { return true; }, "");
  ServicePoller poller(status, nullptr, peer.port());
  poller.Start();
  if (!test::WaitFor([&] { return poller.StatusSeen(); })) {
    return state.SkipWithError("the poller did not open its session");
  }
  for (auto _ : state) {
    // The span measured: the next five exchanges of the idle poller, about four seconds. The
    // measuring thread sleeps on the exchanges themselves, so it adds no processor time of its own.
    const double startCpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    {
      std::unique_lock lock(mutex);
      const size_t before = exchanges.size();
      if (!exchanged.wait_for(lock, std::chrono::seconds(30),
                              [&] { return exchanges.size() >= before + 5; })) {
        return state.SkipWithError("the idle poller stopped exchanging");
      }
    }
    const auto end = Clock::now();
    state.counters["cpu_percent_of_one_core"] =
        100 * (ProcessCpuSeconds() - startCpu) / std::chrono::duration<double>(end - start).count();
    // The rate from the intervals between the exchanges of the span, which a count of exchanges
    // in a span of a few periods would round.
    std::lock_guard lock(mutex);
    std::vector<Clock::time_point> inSpan;
    for (const auto& at : exchanges) {
      if (at >= start && at < end) inSpan.push_back(at);
    }
    if (inSpan.size() < 2) return state.SkipWithError("fewer than two exchanges");
    state.counters["exchanges_per_second"] =
        double(inSpan.size() - 1) /
        std::chrono::duration<double>(inSpan.back() - inSpan.front()).count();
  }
  poller.Stop();
}
BENCHMARK(BM_IdlePoller)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
const BenchTarget kIdleExchanges("BM_IdlePoller/iterations:1/real_time", "exchanges_per_second",
                                 "<= 2 per s", "idle poller: exchanges with the service");
const BenchTarget kIdleCpu("BM_IdlePoller/iterations:1/real_time", "cpu_percent_of_one_core",
                           "< 0.2 %", "idle poller: processor time (test peer included)");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
