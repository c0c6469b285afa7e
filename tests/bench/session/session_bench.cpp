// Costs of the session: opening sealed replies and one whole exchange over loopback. A quad
// picture travels in four picture parts, each one exchange, within the live view's latency budget.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "servicelink/service_session.h"
#include "support/bench_target.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

using test::BenchTarget;

const wire::SessionCipher& Cipher() {
  static const wire::SessionCipher cipher("0123456789abcdefFEDCBA9876543210");
  return cipher;
}

// Opening a picture part (single DES) against any other reply (triple DES).
void BM_OpenPayload(benchmark::State& state, wire::PayloadSealing sealing) {
  const std::string plain(static_cast<size_t>(state.range(0)), 'j');
  const std::string sealed = sealing == wire::PayloadSealing::kSingle
                                 ? Seal(Cipher().Single(), plain)
                                 : Seal(Cipher().Triple(), plain);
  for (auto _ : state) {
    const std::optional<std::string> opened = TryOpenPayload(sealed, Cipher(), sealing);
    if (!opened || opened->size() != plain.size()) return state.SkipWithError("did not open");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_CAPTURE(BM_OpenPayload, single, wire::PayloadSealing::kSingle)->Arg(16 << 10);
BENCHMARK_CAPTURE(BM_OpenPayload, triple, wire::PayloadSealing::kTriple)->Arg(16 << 10);
const BenchTarget kOpenSingle("BM_OpenPayload/single/16384", "cpu_time", "< 1 ms",
                              "session: open a 16 KiB picture part (single DES)");
const BenchTarget kOpenTriple("BM_OpenPayload/triple/16384", "cpu_time", "< 3 ms",
                              "session: open a 16 KiB reply (triple DES)");

// One whole exchange over loopback: a 16 KiB picture part for an empty picture request.
void BM_PictureExchange(benchmark::State& state) {
  test::TestPeer peer([](const ServiceRequest&) {
    return ServiceReply{4, std::string(16 << 10, 'p'), {}};
  });
  ServiceSession session(peer.port());
  if (!session.Open()) {
    state.SkipWithError("the session did not open");
    return;
  }
  std::string reply;
  for (auto _ : state) {
    uint8_t type = 1;
    if (!session.Execute("", reply, type) || type != 4 || reply.size() != 16 << 10) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
}
BENCHMARK(BM_PictureExchange);
const BenchTarget kExchange("BM_PictureExchange", "real_time", "< 5 ms",
                            "session: one 16 KiB picture exchange over loopback");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
