#include <benchmark/benchmark.h>

#include "servicelink/service_session.h"
#include "support/test_peer.h"

namespace orvane {
namespace {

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
  for (auto _ : state) benchmark::DoNotOptimize(TryOpenPayload(sealed, Cipher(), sealing));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_CAPTURE(BM_OpenPayload, single, wire::PayloadSealing::kSingle)->Arg(16 << 10);
BENCHMARK_CAPTURE(BM_OpenPayload, triple, wire::PayloadSealing::kTriple)->Arg(16 << 10);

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
    if (!session.Execute("", reply, type)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
}
BENCHMARK(BM_PictureExchange);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
