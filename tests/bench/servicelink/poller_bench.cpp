// Costs of the service link's hot paths: opening and walking picture replies of a 320 x 240
// four-camera picture, and the processor time of an idle poller.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "base/settings.h"
#include "servicelink/preview_composer.h"
#include "servicelink/service_poller.h"
#include "servicelink/session_wire.h"
#include "servicelink/status_tracker.h"
#include "support/picture_stream.h"
#include "support/temp_dir.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

class NullLink : public IMainWindowLink {
 public:
  intptr_t Send(uint32_t, uintptr_t, intptr_t) override { return 0; }
  void Post(uint32_t, uintptr_t, intptr_t) override {}
};

// One picture reply as it travels: the quad picture sealed with single DES.
struct PictureReplyFixture {
  wire::SessionCipher cipher{std::string("0123456789abcdef", 16)};
  std::string plain = test::QuadPicturePayload();
  std::string sealed = Seal(cipher.Single(), plain);
  NullLink link;
  PreviewComposer composer{link, [](const std::string&) {}, {}};

  void OpenOnly() {
    std::optional<std::string> opened =
        wire::OpenPayload(sealed, cipher, wire::PayloadSealing::kSingle);
    benchmark::DoNotOptimize(opened->data());
  }
  void OpenAndWalk() {
    std::optional<std::string> opened =
        wire::OpenPayload(sealed, cipher, wire::PayloadSealing::kSingle);
    composer.PictureReply(*opened, 4);
  }
};

void BM_OpenPictureReply(benchmark::State& state) {
  PictureReplyFixture f;
  for (auto _ : state) f.OpenOnly();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.sealed.size()));
}
BENCHMARK(BM_OpenPictureReply);

void BM_OpenAndWalkPictureReply(benchmark::State& state) {
  PictureReplyFixture f;
  for (auto _ : state) f.OpenAndWalk();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.sealed.size()));
}
BENCHMARK(BM_OpenAndWalkPictureReply);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time per call on this thread, so that other load on the machine does not count.
template <typename F>
double SecondsPerCall(F&& call, int calls) {
  double start = ThreadCpuSeconds();
  for (int i = 0; i < calls; ++i) call();
  return (ThreadCpuSeconds() - start) / calls;
}

void ReportPictureRatio() {
  PictureReplyFixture f;
  constexpr int kCalls = 3000;
  // Alternate the two measurements and keep the best of each to damp noise on a shared machine.
  double open = 1e9, walk = 1e9;
  for (int round = 0; round < 5; ++round) {
    open = std::min(open, SecondsPerCall([&] { f.OpenOnly(); }, kCalls));
    walk = std::min(walk, SecondsPerCall([&] { f.OpenAndWalk(); }, kCalls));
  }
  std::printf("picture reply: %zu bytes, tiles %zu bytes each on average\n", f.sealed.size(),
              (f.plain.size() - 200) / 4);
  std::printf(
      "open + walk: %.0f pictures/s of processor time on one core (target >= 2000); "
      "single-DES open alone: %.0f/s\n",
      1 / walk, 1 / open);
  std::printf("ratio open+walk / open alone: %.3f (aim < 1.3)\n", walk / open);
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void ReportIdlePoller() {
  test::IsolatedEnvironment env;
  InitFolders();
  std::atomic<int> exchanges{0};
  test::TestPeer peer([&](const ServiceRequest& r) -> ServiceReply {
    ++exchanges;
    if (r.command == "PS") return {0, "PS 0000000000000", {}};
    return {0, "", {}};
  });
  NullLink link;
  InterfaceGate gate;
  StatusTracker status(
      link, gate, [] { return true; }, "");
  ServicePoller poller(status, nullptr, peer.port());
  poller.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the handshake
  int startExchanges = exchanges;
  double startCpu = ProcessCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = ProcessCpuSeconds() - startCpu;
  int made = exchanges - startExchanges;
  poller.Stop();
  std::printf(
      "idle poller over %.1f s: %d exchanges (%.2f/s, target <= 2), CPU %.3f%% of one core "
      "(target < 0.2%%, test peer included)\n",
      wall, made, made / wall, 100 * cpu / wall);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  orvane::ReportPictureRatio();
  orvane::ReportIdlePoller();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
