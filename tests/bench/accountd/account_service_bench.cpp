// The account service on PostgreSQL: real orvane_accountd processes on a database of a PostgreSQL
// server of the benchmark's own (committing to disk as an installed one does), asked with the
// panel's own read-account request (a fresh HTTPS connection each time, the password checked
// against its Argon2id hash).
//
// A sign-in costs one password-hash check and whatever the service adds: the connection, the
// shared wrong-password throttle (two short transactions), the account and its desktops. The
// service should add little, two processes on one database should serve sign-ins side by side, and
// a large database should not slow a desktop list down.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "account/web_service_state.h"
#include "base/codec.h"
#include "base/password_hasher.h"
#include "support/account_service.h"
#include "support/bench_target.h"
#include "support/postgres_server.h"
#include "support/raw_tls_connection.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using test::AccountService;
using test::BenchTarget;
using test::PostgresServer;

constexpr const char* kEmail = "ann@home.example";
constexpr const char* kPassword = "ann's long secret 7";

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The processor time a process has used so far, user and system.
double ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat(std::istreambuf_iterator<char>(in), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);  // utime, stime
  }
  return ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// The panel's read-account request with the right password, on a connection of its own, timed; a
// negative time when it was not answered with the account and its `desktops` desktops. The TLS
// settings of this client are made once, as the figures are about the service.
double TimedSignIn(const AccountService& service, const std::string& email, size_t desktops) {
  WebServiceState webService(service.baseUrl());
  const std::string url = webService.AccountUrl(email);
  const std::string request =
      "GET " + url.substr(url.find("/gateway/")) +
      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
      "\r\nAuthorization: Basic " + Base64Encode(email + ":" + kPassword) +
      "\r\nAccept: text/html, */*\r\nContent-Type: \r\nConnection: close\r\n\r\n";
  const Clock::time_point start = Clock::now();
  const test::RawHttpAnswer answer = test::RawTlsConnection::Exchange(service.port(), request);
  const double ms = MillisecondsSince(start);
  const bool read = answer.status == 200 && webService.ParseAccountExchange(answer.body, 200);
  return read && webService.account.desktops.Count() == desktops ? ms : -1;
}

// One password-hash check in this process, timed, with the cost the service's hashes have.
class HashCheck {
 public:
  explicit HashCheck(PasswordHasher::Cost cost) : hasher_(cost) {
    std::string error;
    if (!hasher_.Hash(kPassword, hash_, error)) hash_.clear();
  }
  const std::string& hash() const { return hash_; }
  double Timed() {
    const Clock::time_point start = Clock::now();
    const bool right = hasher_.Verify(hash_, kPassword);
    const double ms = MillisecondsSince(start);
    return right ? ms : -1;
  }

 private:
  PasswordHasher hasher_;
  std::string hash_;
};

// A PostgreSQL server with the database "accounts" holding Ann's account (a hash of the service's
// own cost) with three desktops, and the panel's side trusting the services' certificate.
struct SharedDatabase {
  SharedDatabase()
      : server(PostgresServer::Durability::kDurable),
        uri(server.CreateDatabase("accounts")),
        first(uri) {
    setenv("ORVANE_CA_FILE", first.certificate().c_str(), 1);
  }
  ~SharedDatabase() { unsetenv("ORVANE_CA_FILE"); }
  bool AddAnn() const {
    return first.AddAccount(kEmail, kPassword) && first.AddDesktop(kEmail, "Home") &&
           first.AddDesktop(kEmail, "Shop") && first.AddDesktop(kEmail, "Cellar");
  }
  // Another service process on the same database with the same certificate.
  std::unique_ptr<AccountService> Another() const {
    return std::make_unique<AccountService>(uri, first.certificate(), first.key());
  }

  test::IsolatedEnvironment environment;
  PostgresServer server;
  std::string uri;
  AccountService first;
};

bool Skipped(benchmark::State& state) {
  if (std::string why = PostgresServer::skipReason(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return true;
  }
  return false;
}

// Sign-ins one after another through one process, each round also timing one hash check here, so
// that both meet the same load on a shared machine: a sign-in should take at most 1.2 hash checks,
// that is reach at least 1 / 1.2 of the sign-ins per second the hash alone allows.
void BM_SignInAgainstHashCheck(benchmark::State& state) {
  if (Skipped(state)) return;
  constexpr int kRounds = 40;
  SharedDatabase db;
  if (!db.AddAnn()) return state.SkipWithError("cannot add the account");
  db.first.Start();
  HashCheck check(PasswordHasher::Interactive());
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuMs(db.first.pid());
    std::vector<double> signIns, checks;
    for (int round = -2; round < kRounds; ++round) {  // two rounds to warm up
      const double signIn = TimedSignIn(db.first, kEmail, 3);
      const double hash = check.Timed();
      if (signIn < 0 || hash < 0) return state.SkipWithError("a sign-in or a hash check failed");
      if (round < 0) continue;
      signIns.push_back(signIn);
      checks.push_back(hash);
    }
    double signInTotal = 0, checkTotal = 0;
    for (int i = 0; i < kRounds; ++i) {
      signInTotal += signIns[size_t(i)];
      checkTotal += checks[size_t(i)];
    }
    state.counters["signins_per_s"] = kRounds * 1e3 / signInTotal;
    state.counters["hash_checks_per_s"] = kRounds * 1e3 / checkTotal;
    state.counters["times_hash_check"] = signInTotal / checkTotal;
    state.counters["signin_median_ms"] = Median(signIns);
    state.counters["hash_check_median_ms"] = Median(checks);
    state.counters["service_cpu_ms_per_signin"] =
        (ProcessCpuMs(db.first.pid()) - cpuBefore) / (kRounds + 2);
  }
}
BENCHMARK(BM_SignInAgainstHashCheck)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kSignIn("BM_SignInAgainstHashCheck/iterations:1", "times_hash_check", "<= 1.2 x",
                          "account service: one sign-in / one password-hash check");

// Two processes on one database, each asked by one panel signing in one request after another,
// against one process asked by one panel: the rounds alternate, so that both meet the same load.
// For comparison, also one process asked by both panels at once, and what the machine itself gives:
// hash checks here on two threads against one (less than two where other work holds a core).
void BM_TwoProcessesOnOneDatabase(benchmark::State& state) {
  if (Skipped(state)) return;
  constexpr int kRounds = 3;
  constexpr int kSignIns = 12;  // per panel and round
  SharedDatabase db;
  if (!db.AddAnn()) return state.SkipWithError("cannot add the account");
  std::unique_ptr<AccountService> second = db.Another();
  db.first.Start();
  second->Start();
  // Each panel's sign-ins, one after another on a thread of its own; the wall time of all.
  auto run = [&](std::vector<const AccountService*> panels) {
    std::vector<std::thread> threads;
    std::vector<int> failed(panels.size(), 0);
    const Clock::time_point start = Clock::now();
    for (size_t p = 0; p < panels.size(); ++p) {
      threads.emplace_back([&, p] {
        for (int i = 0; i < kSignIns; ++i) failed[p] += TimedSignIn(*panels[p], kEmail, 3) < 0;
      });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = MillisecondsSince(start) / 1e3;
    for (int f : failed) {
      if (f > 0) return -1.0;
    }
    return seconds;
  };
  HashCheck check(PasswordHasher::Interactive());
  // Hash checks on `threads` threads, kSignIns each; the wall time of all.
  auto hashes = [&](int threads) {
    std::vector<std::thread> running;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&] {
        for (int i = 0; i < kSignIns; ++i) check.Timed();
      });
    }
    for (std::thread& t : running) t.join();
    return MillisecondsSince(start) / 1e3;
  };
  for (auto _ : state) {
    if (run({&db.first, second.get()}) < 0) return state.SkipWithError("a sign-in failed");
    double one = 0, two = 0, shared = 0, oneThread = 0, twoThreads = 0;
    for (int round = 0; round < kRounds; ++round) {
      const double oneRound = run({&db.first});
      const double twoRound = run({&db.first, second.get()});
      const double sharedRound = run({&db.first, &db.first});
      if (oneRound < 0 || twoRound < 0 || sharedRound < 0) {
        return state.SkipWithError("a sign-in failed");
      }
      oneThread += hashes(1);
      twoThreads += hashes(2);
      one += oneRound;
      two += twoRound;
      shared += sharedRound;
    }
    const double oneRate = kRounds * kSignIns / one;
    const double twoRate = 2 * kRounds * kSignIns / two;
    state.counters["one_process_signins_per_s"] = oneRate;
    state.counters["two_processes_signins_per_s"] = twoRate;
    state.counters["two_processes_times_one"] = twoRate / oneRate;
    state.counters["one_process_two_panels_signins_per_s"] = 2 * kRounds * kSignIns / shared;
    state.counters["machine_hash_checks_two_threads_times_one"] = 2 * oneThread / twoThreads;
  }
}
BENCHMARK(BM_TwoProcessesOnOneDatabase)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kTwoProcesses("BM_TwoProcessesOnOneDatabase/iterations:1",
                                "two_processes_times_one", ">= 1.7 x",
                                "account service: sign-ins/s, two processes / one");

// A desktop list (the read-account request) among 10,000 accounts with three desktops each, every
// request for another account. Their hashes have the smallest cost, so that the request's time is
// what the service adds beyond the hash, with the hash check itself (timed here) taken off.
void BM_DesktopListAmong10000Accounts(benchmark::State& state) {
  if (Skipped(state)) return;
  constexpr int kAccounts = 10000;
  constexpr int kRequests = 200;
  SharedDatabase db;
  HashCheck check(PasswordHasher::Minimal());
  if (check.hash().empty()) return state.SkipWithError("cannot hash");
  // The tables come with the service's first command; the accounts go in at once through SQL.
  if (db.first.Admin({"list"}).exitCode != 0) return state.SkipWithError("cannot make the tables");
  db.server.Sql(
      "INSERT INTO accounts (user_unique_id, email, email_key, user_name, creation_date, "
      "activated, email_confirmed, country, password_hash, next_computer_number) "
      "SELECT 'id' || md5(i::text), 'user' || i || '@home.example', 'user' || i || "
      "'@home.example', 'User ' || i, 1700000000000 + i, 1, 1, 'DE', '" +
          check.hash() + "', 4 FROM generate_series(1, " + std::to_string(kAccounts) +
          ") AS i;"
          "INSERT INTO desktops (server_id, user_unique_id, server_name, name_key, "
          "server_description, computer_number, product_id, server_signature, activated, "
          "computer_id, os_id) "
          "SELECT md5(i || '/' || n), 'id' || md5(i::text), 'Desktop ' || n, 'desktop ' || n, '', "
          "n, 'OVD', '', 1, NULL, '' FROM generate_series(1, " +
          std::to_string(kAccounts) +
          ") AS i, generate_series(1, 3) AS n;"
          "ANALYZE",
      "accounts");
  db.first.Start();
  auto email = [](int request) {
    return "user" + std::to_string(1 + (request * 7919) % kAccounts) + "@home.example";
  };
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuMs(db.first.pid());
    std::vector<double> requests, checks;
    for (int request = -5; request < kRequests; ++request) {  // five to warm up
      const double ms = TimedSignIn(db.first, email(request + 5), 3);
      const double hash = check.Timed();
      if (ms < 0 || hash < 0) return state.SkipWithError("a desktop list or hash check failed");
      if (request < 0) continue;
      requests.push_back(ms);
      checks.push_back(hash);
    }
    const double hash = Median(checks);
    state.counters["beyond_hash_median_ms"] = Median(requests) - hash;
    state.counters["request_median_ms"] = Median(requests);
    std::sort(requests.begin(), requests.end());
    state.counters["request_p95_ms"] = requests[requests.size() * 95 / 100];
    state.counters["smallest_hash_check_ms"] = hash;
    state.counters["service_cpu_ms_per_request"] =
        (ProcessCpuMs(db.first.pid()) - cpuBefore) / (kRequests + 5);
  }
}
BENCHMARK(BM_DesktopListAmong10000Accounts)->Iterations(1)->Unit(benchmark::kSecond);
const BenchTarget kDesktopList("BM_DesktopListAmong10000Accounts/iterations:1",
                               "beyond_hash_median_ms", "< 5 ms",
                               "account service: desktop list of 10,000 accounts, beyond hash");

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
