/*
 * Runs two account service processes on one database of the test's own PostgreSQL server, sharing
 * one certificate and key, and checks that they act as one service. SetUp skips every test when
 * PostgresServer gives a reason, and it replaces the base SetUp, so RegService is written only
 * when a test calls Use. Requests built by hand and sent over raw TLS let a test choose the
 * client's address and headers. The tests cover signing in and binding through either process,
 * wrong-password counts shared by both, counting behind a trusted proxy, racing bindings, the
 * database stopping and starting, and the migrate command.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/codec.h"
#include "integration/accountd/panel_steps.h"
#include "platform/login_throttle.h"
#include "support/postgres_server.h"
#include "support/raw_tls_connection.h"
#include "support/wait_for.h"

namespace orvane::test {
namespace {

// Two real orvane_accountd processes on one database of a PostgreSQL server of the test's own,
// with Ann's account and the desktops Home and Shop, both serving with one certificate that the
// panel trusts.
class SharedDatabaseTest : public AccountServiceTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP here skips the test body and reports the reason.
    if (std::string why = PostgresServer::skipReason(); !why.empty()) GTEST_SKIP() << why;
    InitFolders();
    server_ = std::make_unique<PostgresServer>();
    const std::string uri = server_->CreateDatabase("accounts");
    first_ = std::make_unique<AccountService>(uri);
    // The second process gets the first's certificate and key, so the one ORVANE_CA_FILE set below
    // trusts both.
    second_ = std::make_unique<AccountService>(uri, first_->certificate(), first_->key());
    // The account is added through one process and the desktops through alternating ones, so each
    // relies on the shared database; Home is added first and so lists first.
    ASSERT_TRUE(first_->AddAccount(kEmail, kPassword));
    ASSERT_TRUE(second_->AddDesktop(kEmail, "Home"));
    ASSERT_TRUE(first_->AddDesktop(kEmail, "Shop"));
    first_->Start();
    second_->Start();
    setenv("ORVANE_CA_FILE", first_->certificate().c_str(), 1);
  }

  // The panel's settings point at the service.
  static void Use(const AccountService& service) {
    // An ASSERT in a helper returns only from the helper, not from the test that called it.
    ASSERT_EQ(WriteSetting(cfg::kRegService, service.baseUrl()), "");
  }
  static std::string Request(const std::string& method, const std::string& path,
                             const std::string& password, const std::string& body = {}) {
    // A whole HTTP/1.1 request with Ann's Basic credentials; Content-Length is 0 for a GET, and
    // Connection: close ends the exchange after one answer.
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
           Base64Encode(std::string(kEmail) + ":" + password) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
  // Reads Ann's account with the given password from the given source address, loopback by
  // default.
  static RawHttpAnswer ReadAnn(const AccountService& service, const std::string& password,
                               const std::string& from = "127.0.0.1") {
    return RawTlsConnection::Exchange(
        service.port(), Request("GET", std::string("/gateway/api/account/") + kEmail, password),
        from);
  }

  std::unique_ptr<PostgresServer> server_;
  std::unique_ptr<AccountService> first_, second_;
};

TEST_F(SharedDatabaseTest, ThePanelSignsInBindsAndChecksThroughEitherProcess) {
  Use(*first_);
  WebServiceState webService(ReadSetting(cfg::kRegService));
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList) << lastStatus_;
  ASSERT_EQ(webService.account.desktops.Count(), 2u);
  EXPECT_EQ(webService.account.desktops.At(0).desktopName, "Home");
  // The same outcome as a successful bind in the sign-in tests.
  ASSERT_EQ(BindFirstDesktop(webService).outcome, 6) << lastStatus_;
  const std::string computerId = ReadSetting(cfg::kCid);

  // The restarted panel finds itself bound whichever process answers.
  for (AccountService* service : {second_.get(), first_.get(), second_.get()}) {
    Use(*service);
    EXPECT_EQ(StartUpCheck(), RegistrationCheck::kDesktopAttached) << service->baseUrl();
  }
  // Signing in again through the second process finds this computer's desktop bound by the first:
  // the panel goes straight on.
  WebServiceState again(ReadSetting(cfg::kRegService));
  // This computer already holds a binding, so the sign-in skips the desktop list.
  ASSERT_EQ(SignIn(again), SignIn::kRunMainForm) << lastStatus_;
  EXPECT_NE(second_->Admin({"list"}).out.find("bound to computer " + computerId),
            std::string::npos);
}

TEST_F(SharedDatabaseTest, WrongPasswordsSlowTheAddressDownAtBothProcesses) {
  // A loopback address of its own, so the throttling leaves the default address free for the
  // checks below.
  constexpr const char* kGuesser = "127.0.0.3";
  // One more failure than kFreeFailures, alternating: even i to the first process, odd i to the
  // second.
  for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i) {
    AccountService& service = i % 2 ? *second_ : *first_;
    EXPECT_EQ(ReadAnn(service, "guess " + std::to_string(i), kGuesser).status, 401) << i;
  }
  // Six wrong passwords in a row, counted across both: either process makes the address wait, even
  // with the right password, while other addresses go on.
  for (AccountService* service : {first_.get(), second_.get()}) {
    RawHttpAnswer answer = ReadAnn(*service, kPassword, kGuesser);
    // The right password gets 201 too while the address must wait.
    EXPECT_EQ(answer.status, 201);
    EXPECT_NE(answer.body.find("Too many wrong passwords"), std::string::npos) << answer.body;
    EXPECT_EQ(ReadAnn(*service, kPassword).status, 200);
  }
}

TEST_F(SharedDatabaseTest, BehindTheTrustedProxyWrongPasswordsCountForTheForwardedAddress) {
  // A third process on the same database, certificate and key that trusts forwarded addresses only
  // from 127.0.0.1.
  AccountService proxied(first_->database(), first_->certificate(), first_->key());
  proxied.Start({"--trust-proxy", "127.0.0.1"});
  auto read = [&](const std::string& from, const std::string& forwardedFor,
                  const std::string& password) {
    std::string request = Request("GET", std::string("/gateway/api/account/") + kEmail, password);
    // Puts the header right after the request line, that is after the first line break.
    request.insert(request.find("\r\n") + 2, "X-Forwarded-For: " + forwardedFor + "\r\n");
    return RawTlsConnection::Exchange(proxied.port(), request, from).status;
  };
  // The client's own entry comes first; the proxy's, last, names the computer.
  for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i) {
    // Sent from the trusted proxy, so the last address in the header is counted, not the first
    // one.
    EXPECT_EQ(read("127.0.0.1", "192.0.2.99, 203.0.113.7", "guess"), 401);
  }
  // That address alone in the header: it has used up its free failures and must wait.
  EXPECT_EQ(read("127.0.0.1", "203.0.113.7", kPassword), 201);
  // Another address last in the header is counted instead, so the same computer behind a different
  // last entry goes through.
  EXPECT_EQ(read("127.0.0.1", "203.0.113.7, 198.51.100.1", kPassword), 200);
  // Anyone else's header is ignored: their own address counts.
  EXPECT_EQ(read("127.0.0.4", "203.0.113.7", kPassword), 200);
}

TEST_F(SharedDatabaseTest, ComputersRacingForOneDesktopThroughBothProcessesGetItOnce) {
  WebServiceState webService((first_->baseUrl()));
  Use(*first_);
  ASSERT_EQ(SignIn(webService), SignIn::kShowDesktopList) << lastStatus_;
  const DesktopInfo home = webService.account.desktops.At(0);
  const std::string userId = webService.account.userUniqueId;
  std::atomic<int> won{0}, refused{0};
  std::vector<std::thread> computers;
  // Eight computers, ids 1 to 8; odd ids go to the first process and even ids to the second, so
  // the race spans both.
  for (int computer = 1; computer <= 8; ++computer) {
    computers.emplace_back([&, computer] {
      const std::string body = "{\"serverId\":\"" + home.desktopId + "\",\"userUniqueId\":\"" +
                               userId + "\",\"computerId\":" + std::to_string(computer) +
                               ",\"osId\":\"os\",\"productId\":\"OVD\"}";
      const AccountService& service = computer % 2 ? *first_ : *second_;
      int status = RawTlsConnection::Exchange(
                       service.port(),
                       Request("PUT", "/gateway/api/server/" + home.desktopId, kPassword, body))
                       .status;
      // Other statuses count in neither total, so an error shows as won plus refused falling short
      // of 8.
      if (status == 200) {
        ++won;
      } else if (status == 409) {
        ++refused;
      }
    });
  }
  for (std::thread& t : computers) t.join();
  EXPECT_EQ(won, 1);
  // Every other computer, seven, is refused with 409.
  EXPECT_EQ(refused, 7);
}

TEST_F(SharedDatabaseTest, TheDatabaseGoingAwayGives503AndServingResumesWhenItIsBack) {
  ASSERT_EQ(ReadAnn(*first_, kPassword).status, 200);
  ASSERT_EQ(ReadAnn(*second_, kPassword).status, 200);
  // With the server stopped, both processes must answer 503 with the text, not hang or drop the
  // connection.
  server_->Stop();
  for (AccountService* service : {first_.get(), second_.get()}) {
    RawHttpAnswer answer = ReadAnn(*service, kPassword);
    EXPECT_EQ(answer.status, 503) << answer.head;
    EXPECT_NE(answer.body.find("database cannot be reached"), std::string::npos) << answer.body;
  }
  server_->Start();
  for (AccountService* service : {first_.get(), second_.get()}) {
    // WaitFor polls until each process reaches the database again.
    EXPECT_TRUE(WaitFor([&] { return ReadAnn(*service, kPassword).status == 200; }));
  }
  first_->Stop();
  // The log is read after the stop; it must hold both the loss and the return of the database.
  const std::string log = first_->log();
  EXPECT_NE(log.find("The database is unreachable, answering 503 until it is back"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("The database answers again"), std::string::npos) << log;
}

TEST_F(SharedDatabaseTest, MigrateCopiesAHouseholdFileAllOrNothing) {
  // A service without a database URI, whose own database() serves as the file copied from.
  AccountService household;
  ASSERT_TRUE(household.AddAccount("bob@home.example", "bob's long secret"));
  ASSERT_TRUE(household.AddDesktop("bob@home.example", "Cellar"));
  ASSERT_TRUE(household.AddAccount(kEmail, "another secret of ann"));
  auto migrate = [&](const std::string& to, std::vector<std::string> more = {}) {
    // migrate runs the program directly; no service needs to run.
    std::vector<std::string> arguments{"migrate", "--from", household.database(), "--to", to};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgram(AccountService::Program(), arguments);
  };
  // Into the shared database, which holds Ann already: refused, also with --merge (her e-mail is
  // taken), and nothing of Bob arrives.
  ProgramResult refused = migrate(first_->database());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("holds 1 accounts already (add --merge"), std::string::npos)
      << refused.err;
  refused = migrate(first_->database(), {"--merge"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("the account " + std::string(kEmail) + " is there already"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(first_->Admin({"list"}).out.find("bob@"), std::string::npos);
  // A password on the command line is refused before anything is opened.
  refused = migrate("postgresql://orvane:secret@/fresh?host=/nowhere");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("password file"), std::string::npos) << refused.err;

  const std::string fresh = server_->CreateDatabase("fresh");
  ProgramResult copied = migrate(fresh);
  ASSERT_EQ(copied.exitCode, 0) << copied.err;
  // Bob and Ann make 2 accounts; Cellar is the 1 desktop, and none is bound.
  EXPECT_NE(copied.out.find("Copied 2 accounts, 1 desktop (0 bound)"), std::string::npos)
      << copied.out;
  // Bob signs in to a service on the new database with his old password.
  AccountService moved(fresh, first_->certificate(), first_->key());
  moved.Start();
  // Written out by hand, since Request always sends Ann's credentials.
  RawHttpAnswer bob = RawTlsConnection::Exchange(
      moved.port(),
      "GET /gateway/api/account/bob@home.example HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Authorization: Basic " +
          Base64Encode("bob@home.example:bob's long secret") + "\r\nConnection: close\r\n\r\n");
  // Bob's password from the household file works on the new database, and his desktop came along.
  EXPECT_EQ(bob.status, 200);
  EXPECT_NE(bob.body.find("Cellar"), std::string::npos) << bob.body;
}

}  // namespace
}  // namespace orvane::test
