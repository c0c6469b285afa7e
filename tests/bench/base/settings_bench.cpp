#include <benchmark/benchmark.h>

#include <fstream>

#include "base/settings.h"
#include "support/bench_target.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::BenchTarget;

// Settings are never cached (the service shares the file): every read opens and parses it, so a
// read must stay cheap enough for pages that read dozens of keys. A write locks, rewrites and
// flushes the whole file; a page saves a handful of keys on the window thread.

// A settings file of about 64 KB: 20 sections of 50 keys each.
class SettingsFile {
 public:
  SettingsFile() {
    InitFolders();
    std::ofstream out(SharedSettingsPath(), std::ios::binary);
    for (int s = 0; s < 20; ++s) {
      out << "[Section" << s << "]\r\n";
      for (int k = 0; k < 50; ++k)
        out << "Key" << k << "=value " << s << "." << k
            << " padded to the length of a typical setting text\r\n";
    }
  }

 private:
  test::IsolatedEnvironment env_;
};

void BM_ReadSettingLastKey(benchmark::State& state) {
  SettingsFile file;
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(SharedSettingsPath()));
  const std::string expected = ReadSetting("Section19", "Key49", "");
  if (expected.rfind("value 19.49 ", 0) != 0) return state.SkipWithError("key not found");
  for (auto _ : state) {
    // Section and key names are matched without regard to case.
    if (ReadSetting("section19", "key49", "") != expected) return state.SkipWithError("misread");
  }
}
BENCHMARK(BM_ReadSettingLastKey)->Repetitions(9)->ReportAggregatesOnly(true);
const BenchTarget kReadLastKey("BM_ReadSettingLastKey/repeats:9_median", "real_time", "< 100 us",
                               "settings: read the last key of a 64 KB file, median");

void BM_ReadSettingInt(benchmark::State& state) {
  SettingsFile file;
  if (!WriteSetting("Section10", "Key25", 1025).empty()) return state.SkipWithError("not written");
  for (auto _ : state) {
    if (ReadSetting("Section10", "Key25", 0) != 1025) return state.SkipWithError("misread");
  }
}
BENCHMARK(BM_ReadSettingInt)->Repetitions(9)->ReportAggregatesOnly(true);
const BenchTarget kReadInt("BM_ReadSettingInt/repeats:9_median", "real_time", "< 100 us",
                           "settings: read a number from a 64 KB file, median");

void BM_WriteSetting(benchmark::State& state) {
  SettingsFile file;
  int i = 0;
  for (auto _ : state) {
    if (!WriteSetting("Section10", "Key25", ++i).empty()) return state.SkipWithError("failed");
  }
}
BENCHMARK(BM_WriteSetting)->Repetitions(3)->ReportAggregatesOnly(true);
const BenchTarget kWrite("BM_WriteSetting/repeats:3_median", "real_time", "< 50 ms",
                         "settings: write one key of a 64 KB file (flushed to disc), median");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
