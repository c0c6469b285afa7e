// Live latency: from the moment the local service renders a picture to the moment the panel's
// composer hands the complete picture to the window, with the real orvane_server and the real
// poller on loopback at the default picture period (200 ms), over the quad view.
//
// The service's detailed log gives the moment of each rendering on the monotonic clock, which this
// process shares. Pictures are matched by their number in the session: one picture is in flight at
// a time and the next is asked for only after the window has taken the last one, so the n-th
// picture the window gets is the n-th the service rendered; the benchmark checks that order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "live_panel_rig.h"
#include "service_event_log.h"
#include "support/bench_target.h"

namespace orvane {
namespace {

using test::BenchTarget;

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One rendering as the service's detailed log gives it.
struct Rendering {
  unsigned long long session = 0;
  unsigned long long number = 0;
  double at = 0;  // monotonic seconds
  double renderMs = 0;
  double encodeMs = 0;
};

std::vector<Rendering> ReadRenderings(const std::string& path) {
  static const std::regex line(
      R"(Session (\d+) picture (\d+) rendered at ([0-9.]+) s of the monotonic clock: .* render )"
      R"(([0-9.]+) ms, encode ([0-9.]+) ms)");
  std::vector<Rendering> renderings;
  std::ifstream in(path);
  std::smatch m;
  for (std::string text; std::getline(in, text);) {
    if (!std::regex_search(text, m, line)) continue;
    renderings.push_back(
        {std::stoull(m[1]), std::stoull(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])});
  }
  return renderings;
}

// What the window thread saw of one picture.
struct Arrival {
  double firstTile = -1;  // monotonic seconds
  double decodeSeconds = 0;
  double handed = -1;
};

// The value below which the given share of the sorted values lies (nearest rank).
double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const size_t rank = static_cast<size_t>(std::ceil(share * double(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void BM_LiveLatency(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::LivePanelRig rig(ServiceEventLog::kDetailed);
  if (!rig.ready()) return state.SkipWithError("orvane_server did not start");

  std::vector<Arrival> arrivals;
  Arrival current;
  double tileStart = 0;
  rig.beforeMessage = [&](uint32_t code) {
    const double now = MonotonicSeconds();
    if (code == WM_PICTURE_TILE) {
      if (current.firstTile < 0) current.firstTile = now;
      tileStart = now;
    } else if (code == WM_PICTURE_DONE) {
      current.handed = now;
      arrivals.push_back(current);
      current = {};
    }
  };
  rig.afterMessage = [&](uint32_t code) {
    if (code == WM_PICTURE_TILE) current.decodeSeconds += MonotonicSeconds() - tileStart;
  };

  rig.StartLive(0);
  double wall = 0;
  for (auto _ : state) {
    // The first picture answers the start command; the ones after it are the live view.
    const auto start = std::chrono::steady_clock::now();
    if (!rig.RunUntilPictures(count + 1, count * 1000)) {
      return state.SkipWithError("too few live pictures before the deadline");
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  const std::vector<Rendering> renderings = ReadRenderings(rig.serviceLogPath());
  if (renderings.size() < arrivals.size()) {
    return state.SkipWithError("the service log lacks renderings (is its log detailed?)");
  }
  std::vector<double> latency, render, encode, firstTile, decode, link;
  for (size_t i = 1; i < arrivals.size(); ++i) {
    const Rendering& r = renderings[i];
    const Arrival& a = arrivals[i];
    const bool inOrder = r.session == renderings[0].session && r.number == i + 1 &&
                         r.at < a.firstTile && a.firstTile <= a.handed &&
                         (i + 1 >= renderings.size() || a.handed < renderings[i + 1].at);
    if (!inOrder) return state.SkipWithError("pictures and renderings do not pair up in order");
    const double total = (a.handed - r.at) * 1e3;
    latency.push_back(total);
    render.push_back(r.renderMs);
    encode.push_back(r.encodeMs);
    firstTile.push_back((a.firstTile - r.at) * 1e3);
    decode.push_back(a.decodeSeconds * 1e3);
    link.push_back(total - r.renderMs - r.encodeMs - a.decodeSeconds * 1e3);
  }
  state.counters["pictures"] = double(latency.size());
  state.counters["pictures_per_second"] = double(count) / wall;
  state.counters["median_ms"] = Percentile(latency, 0.5);
  state.counters["p95_ms"] = Percentile(latency, 0.95);
  state.counters["max_ms"] = Percentile(latency, 1.0);
  // Where the time goes (medians): rendering and encoding in the service; the exchanges of the
  // parts (poll, sealing, loopback, opening, walk, message to the window thread); decoding and
  // drawing the tiles on the window thread. first_tile_ms is rendering to the first tile's arrival.
  state.counters["render_ms"] = Percentile(render, 0.5);
  state.counters["encode_ms"] = Percentile(encode, 0.5);
  state.counters["first_tile_ms"] = Percentile(firstTile, 0.5);
  state.counters["exchanges_ms"] = Percentile(link, 0.5);
  state.counters["decode_ms"] = Percentile(decode, 0.5);
}
BENCHMARK(BM_LiveLatency)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
const BenchTarget kLatencyMedian("BM_LiveLatency/200/iterations:1/real_time", "median_ms",
                                 "< 100 ms", "live view: rendered to handed to the window, median");
const BenchTarget kLatencyP95("BM_LiveLatency/200/iterations:1/real_time", "p95_ms", "< 250 ms",
                              "live view: rendered to handed to the window, 95th percentile");

}  // namespace
}  // namespace orvane
