// Start-up: from launching the real panel (offscreen) with a bound account and no local service
// running to the first live picture shown, over ten starts after one that warms the caches. On its
// way the panel checks the account with the online-service double over HTTPS, launches
// orvane_server, opens the session, gets the camera list and starts the quad view.
//
// The moments come from the lines the two programs append to their logs in the data folder, seen
// as they are written (inotify): the panel's account check, the service's start, its listening
// socket and the session, and the panel's line for its first live picture.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/product.h"
#include "base/settings.h"
#include "platform/process.h"
#include "platform/window_registry.h"
#include "servicelink/service_session.h"
#include "support/bench_target.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/web_double.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using test::BenchTarget;

// A moment of the start, recognised by a text in one of the two logs.
struct Milestone {
  const char* counter;
  const char* log;
  const char* text;
};

// In the order they happen; the counters of the report are named so that they sort in that order
// (step 4, the start of the service link, comes from the panel's line for its first picture).
constexpr Milestone kMilestones[] = {
    {"step1_panel_running_ms", "desktopreg.log", "Check Registration Dialog - Run application"},
    {"step2_account_check_sent_ms", "desktopreg.log", "Start checking account"},
    {"step3_account_checked_ms", "desktopreg.log", "Server is attached. Run main form"},
    {"step5_service_launched_ms", "orvane_server.log", "Service starting"},
    {"step6_service_listening_ms", "orvane_server.log", "Listening on 127.0.0.1:"},
    {"step7_session_opened_ms", "orvane_server.log", " opened"},
    {"first_picture_ms", "desktopreg.log", "Main App - First live picture shown"},
};
constexpr size_t kFirstPicture = std::size(kMilestones) - 1;

// Watches the service's log in the data folder and the panel's own log from their current end and
// notes when each milestone's line appears.
class LogWatch {
 public:
  LogWatch(const std::filesystem::path& dataFolder, const std::filesystem::path& panelLog)
      : dataFolder_(dataFolder), panelLog_(panelLog) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const std::filesystem::path& folder : {dataFolder, panelLog.parent_path()}) {
      if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO);
    }
    for (const Milestone& m : kMilestones) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(PathOf(m.log), ec);
      read_[m.log] = ec ? 0 : size;
    }
  }
  ~LogWatch() {
    if (fd_ >= 0) close(fd_);
  }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // Waits until the last milestone is seen or the deadline passes; true when it was seen.
  bool WaitForFirstPicture(Clock::time_point deadline) {
    while (!seen_[kFirstPicture]) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (fd_ < 0 || left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100))) > 0) {
        char events[4096];
        while (read(fd_, events, sizeof events) > 0) {
        }
      }
      ReadNewLines(Clock::now());
    }
    return true;
  }

  const std::optional<Clock::time_point>& seen(size_t milestone) const { return seen_[milestone]; }
  // The whole line of a milestone once seen.
  const std::string& line(size_t milestone) const { return lines_[milestone]; }

 private:
  std::filesystem::path PathOf(const std::string& log) const {
    return log == panelLog_.filename() ? panelLog_ : dataFolder_ / log;
  }

  void ReadNewLines(Clock::time_point now) {
    for (auto& [log, offset] : read_) {
      std::ifstream in(PathOf(log), std::ios::binary);
      if (!in) continue;
      in.seekg(static_cast<std::streamoff>(offset));
      std::string text(std::istreambuf_iterator<char>(in), {});
      const size_t complete = text.rfind('\n');
      if (complete == std::string::npos) continue;
      offset += complete + 1;
      size_t begin = 0;
      while (begin <= complete) {
        const size_t end = text.find('\n', begin);
        const std::string one = text.substr(begin, end - begin);
        for (size_t i = 0; i < std::size(kMilestones); ++i) {
          if (!seen_[i] && log == kMilestones[i].log &&
              one.find(kMilestones[i].text) != std::string::npos) {
            seen_[i] = now;
            lines_[i] = one;
          }
        }
        begin = end + 1;
      }
    }
  }

  std::filesystem::path dataFolder_;
  std::filesystem::path panelLog_;
  int fd_ = -1;
  std::map<std::string, uintmax_t> read_;
  std::optional<Clock::time_point> seen_[std::size(kMilestones)];
  std::string lines_[std::size(kMilestones)];
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True once the process has ended: gone, or a zombie that its new parent has yet to reap (the
// service is the panel's child, and the panel was ended first).
bool Ended(pid_t pid) {
  if (!ProcessExists(pid)) return true;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z';
}

// Asks the local service of the current runtime folder to close, as the panel does, and waits for
// it to end; a service that does not close in time is ended.
void CloseService() {
  const std::optional<WindowInfo> service = FindWindow(kServiceWindowClass);
  if (!service) return;
  PostWindowMessage(*service, 0x0010 /* WM_CLOSE */, 0, 0);
  if (!test::WaitFor([&] { return Ended(service->pid); }, std::chrono::seconds(10))) {
    kill(service->pid, SIGKILL);
  }
}

// The data folder of a user whose account is saved and whose computer is bound to an active
// desktop, as scripts/demo prepares it; false when a step failed.
bool PrepareBoundAccount(const test::WebDouble& web) {
  const std::string program = ORVANE_BINARY_DIR "/bin/orvane_demodata";
  ChildProcess data;
  std::string error;
  const std::vector<std::string> args = {"--base-url",        web.baseUrl() + "/",
                                         "--email",           "demo@orvane.example",
                                         "--password",        "demo1234",
                                         "--server-id",       "d-home-01",
                                         "--server-name",     "Home",
                                         "--signature",       "sig-d-home-01",
                                         "--computer-number", "1"};
  if (!ChildProcess::Launch(program, args, LaunchMode::kHidden, data, error) ||
      !data.WaitForExit(30000) || data.status() != 0) {
    return false;
  }
  // A viewer password, stored by the service itself, so the panel opens on its camera pages.
  test::ServiceProcess service(test::FreePort());
  ServiceSession session(service.port());
  std::string reply;
  uint8_t type = 0;
  return service.listening() && session.Open() &&
         session.Execute("PA 0;" + Base64Encode("0123456789abcdef") + ";default", reply, type) &&
         reply == "PA 1";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartToFirstLivePicture(benchmark::State& state) {
  const int starts = static_cast<int>(state.range(0));
  test::IsolatedEnvironment env;
  test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  InitFolders();
  // Watched from the start: the panel makes its log's folder only when it first writes there.
  std::filesystem::create_directories(env.panelLog().parent_path());
  test::WebDouble::TrustTestCa();
  test::WebDouble web(ReadFile(ORVANE_TEST_DATA "/account/demo_accounts.json"));
  if (!PrepareBoundAccount(web)) return state.SkipWithError("the data folder was not prepared");

  std::map<std::string, std::vector<double>> figures;
  std::string error;
  for (auto _ : state) {
    // One start more than measured: the first warms the caches.
    for (int start = 0; start <= starts && error.empty(); ++start) {
      // No service, no panel and no window of an earlier start: a runtime folder and a port of
      // its own.
      test::TempDir runtime;
      setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
      setenv("ORVANE_SERVICE_PORT", std::to_string(test::FreePort()).c_str(), 1);
      LogWatch watch(env.dataFolder(), env.panelLog());
      ChildProcess panel;
      const Clock::time_point launched = Clock::now();
      if (!ChildProcess::Launch(ORVANE_BINARY_DIR "/bin/orvane", {}, LaunchMode::kHidden, panel,
                                error)) {
        break;
      }
      const bool shown = watch.WaitForFirstPicture(launched + std::chrono::seconds(30));
      panel.Terminate();
      CloseService();
      if (!shown) {
        error = "no live picture within 30 s of the start";
        break;
      }
      if (start == 0) continue;
      for (size_t i = 0; i < std::size(kMilestones); ++i) {
        if (!watch.seen(i)) continue;
        figures[kMilestones[i].counter].push_back(
            std::chrono::duration<double, std::milli>(*watch.seen(i) - launched).count());
      }
      // The panel's own figure: how long after the service link started the picture came.
      const std::string& line = watch.line(kFirstPicture);
      const size_t comma = line.find(", ");
      if (comma != std::string::npos) {
        figures["step4_link_started_ms"].push_back(figures["first_picture_ms"].back() -
                                                   std::atof(line.c_str() + comma + 2));
      }
    }
  }
  if (!error.empty()) return state.SkipWithError(error.c_str());
  const std::vector<double>& total = figures["first_picture_ms"];
  state.counters["median_s"] = Median(total) / 1e3;
  state.counters["max_s"] = *std::max_element(total.begin(), total.end()) / 1e3;
  state.counters["starts"] = double(total.size());
  // Where the time goes: the median moment of each step, in milliseconds from the launch.
  for (const auto& [name, values] : figures) {
    if (name != "first_picture_ms") state.counters[name] = Median(values);
  }
}
BENCHMARK(BM_StartToFirstLivePicture)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
const BenchTarget kStartUp("BM_StartToFirstLivePicture/10/iterations:1/real_time", "median_s",
                           "< 1.5 s", "start-up: launch to the first live picture, median");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
