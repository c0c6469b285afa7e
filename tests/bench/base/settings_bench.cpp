#include <benchmark/benchmark.h>

#include <fstream>

#include "base/settings.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// A settings file of about 64 KB: 20 sections of 50 keys each.
class SettingsFile {
 public:
  SettingsFile() {
    InitFolders();
    std::ofstream out(ServerIniPath(), std::ios::binary);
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
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(ServerIniPath()));
  for (auto _ : state) benchmark::DoNotOptimize(ReadSetting("section19", "key49", ""));
}
BENCHMARK(BM_ReadSettingLastKey)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ReadSettingInt(benchmark::State& state) {
  SettingsFile file;
  for (auto _ : state) benchmark::DoNotOptimize(ReadSetting("Section10", "Key25", 0));
}
BENCHMARK(BM_ReadSettingInt)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_WriteSetting(benchmark::State& state) {
  SettingsFile file;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(WriteSetting("Section10", "Key25", ++i));
}
BENCHMARK(BM_WriteSetting)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
