// A stand-in window for tests of the window registry and of process control: registers a window,
// optionally holds a named mutex, records the messages it receives and ends on WM_CLOSE.
//
//   orvane_testwindow --class C [--title T] [--record FILE] [--mutex NAME] [--ignore-close]
//                     [--lifetime-ms N]
//
// Prints "ready" on standard output once registered. Without --ignore-close a WM_CLOSE (0x10) ends
// it; --lifetime-ms (default 60000) bounds its life so a failed test never leaves it behind.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/named_mutex.h"
#include "platform/window_registry.h"

namespace {

constexpr uint32_t kClose = 0x0010;

struct Options {
  std::string className;
  std::string title;
  std::string record;
  std::string mutexName;
  bool ignoreClose = false;
  long lifetimeMs = 60000;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string lifetime;
    if (a == "--class") {
      if (!value(o.className)) return false;
    } else if (a == "--title") {
      if (!value(o.title)) return false;
    } else if (a == "--record") {
      if (!value(o.record)) return false;
    } else if (a == "--mutex") {
      if (!value(o.mutexName)) return false;
    } else if (a == "--ignore-close") {
      o.ignoreClose = true;
    } else if (a == "--lifetime-ms") {
      if (!value(lifetime)) return false;
      o.lifetimeMs = std::strtol(lifetime.c_str(), nullptr, 10);
    } else {
      return false;
    }
  }
  return !o.className.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!Parse(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: orvane_testwindow --class C [--title T] [--record FILE] [--mutex NAME] "
                 "[--ignore-close] [--lifetime-ms N]\n");
    return 2;
  }

  orvane::NamedMutex mutex(opt.mutexName);
  if (!opt.mutexName.empty() && !mutex.TryAcquire()) {
    std::fprintf(stderr, "mutex %s is held elsewhere\n", opt.mutexName.c_str());
    return 3;
  }

  std::mutex lock;
  std::condition_variable wake;
  bool closing = false;

  orvane::WindowRegistration window;
  bool ok = window.Register(opt.className, opt.title, [&](const orvane::WindowMessage& m) {
    if (!opt.record.empty()) {
      std::ofstream(opt.record, std::ios::app)
          << m.code << ' ' << m.wParam << ' ' << m.lParam << '\n';
    }
    if (m.code == kClose && !opt.ignoreClose) {
      std::lock_guard g(lock);
      closing = true;
      wake.notify_all();
    }
  });
  if (!ok) {
    std::fprintf(stderr, "%s\n", window.error().c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::unique_lock g(lock);
  wake.wait_for(g, std::chrono::milliseconds(opt.lifetimeMs), [&] { return closing; });
  g.unlock();
  window.Unregister();
  return 0;
}
