// Cost of turning one four-camera picture into the shown preview: TurboJPEG decoding of the four
// tiles alone, the same tiles decoded and composed into the 320 x 240 picture, and the whole panel
// path (picture stream walk, decode, compose, overlays, presentation). All of it runs on the
// window thread, five times a second, and must leave that thread free for the user.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <vector>

#include "preview/gui/preview_panel.h"
#include "preview/picture_canvas.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "support/bench_target.h"
#include "support/jpeg_decode.h"
#include "support/picture_stream.h"
#include "support/spy_link.h"

namespace orvane {
namespace {

using test::BenchTarget;

std::vector<std::string> FourTiles() {
  std::vector<std::string> tiles;
  for (int i = 0; i < 4; ++i) tiles.push_back(test::MakeJpeg(160, 120, i));
  return tiles;
}

void BM_TurboJpegDecodeOnly(benchmark::State& state) {
  const auto tiles = FourTiles();
  test::JpegDecoder decoder;
  test::RgbPicture out;
  for (auto _ : state) {
    for (const auto& tile : tiles) {
      if (!decoder.Decode(tile, out)) return state.SkipWithError("a tile did not decode");
    }
    benchmark::DoNotOptimize(out.rgb.data());
  }
}
BENCHMARK(BM_TurboJpegDecodeOnly);
const BenchTarget kDecode("BM_TurboJpegDecodeOnly", "cpu_time", "< 2 ms",
                          "panel: decode the four tiles of a quad picture");

void BM_DecodeAndCompose(benchmark::State& state) {
  const auto tiles = FourTiles();
  PictureCanvas canvas;
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      if (!canvas.DrawTile(tiles[i], i % 2 * 160, i / 2 * 120)) {
        return state.SkipWithError("a tile did not decode");
      }
    }
    benchmark::DoNotOptimize(canvas.Rgb().data());
  }
}
BENCHMARK(BM_DecodeAndCompose);
const BenchTarget kCompose("BM_DecodeAndCompose", "cpu_time", "< 3 ms",
                           "panel: decode and compose a quad picture");

void BM_PanelPicture(benchmark::State& state) {
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status(
      link, gate, [] { return true; }, "");
  PreviewComposer composer(link, [](const std::string&) {}, {});
  PreviewPanel panel;
  panel.SetComposer(&composer);
  panel.SetStatus(&status);
  link.SetHandler([&](const test::SpyLink::Message& m) -> intptr_t {
    return panel.HandleServiceMessage(m.code, m.wParam, m.lParam);
  });
  panel.HandleServiceMessage(WM_PREVIEW_CONTROL, 1, 0);
  const std::string payload = test::QuadPicturePayload();
  for (auto _ : state) {
    composer.PictureReply(payload, 4);
    const bool complete = link.Count(WM_PICTURE_TILE) == 4 && link.Count(WM_PICTURE_DONE) == 1;
    link.Clear();
    if (!complete || panel.State() != PreviewState::Showing) {
      state.SkipWithError("the picture was not shown");
      break;
    }
  }
  link.SetHandler({});
}
BENCHMARK(BM_PanelPicture);
const BenchTarget kPanelPicture("BM_PanelPicture", "cpu_time", "< 5 ms",
                                "panel: a quad picture from reply to screen, window thread");

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
