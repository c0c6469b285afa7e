#include "gateway.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "account/web_service_state.h"
#include "sqlite_account_storage.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

namespace orvane::accountd {
namespace {

constexpr const char* kAnnPassword = "ann's secret 1";
constexpr const char* kBobPassword = "bob's secret 2";

// The gateway over a throw-away database: Ann with the desktops Home, Garage (not activated) and
// Office; Bob with Cellar. Hashes use the smallest cost; the throttle runs on a clock the test
// moves.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    storage_ = SqliteAccountStorage::Open((dir_ / "accounts.db").string(), error);
    ASSERT_TRUE(storage_) << error;
    gateway_ = std::make_unique<Gateway>(*storage_, hasher_, throttle_,
                                         [this](const std::string& l) { log_.push_back(l); });
    ann_ = AddAccount("u-ann", "Ann@Home.example", kAnnPassword);
    bob_ = AddAccount("u-bob", "bob@home.example", kBobPassword);
    home_ = AddDesktop("u-ann", "d-home", "Home", true);
    garage_ = AddDesktop("u-ann", "d-garage", "Garage", false);
    office_ = AddDesktop("u-ann", "d-office", "Office", true);
    AddDesktop("u-bob", "d-cellar", "Cellar", true);
  }

  AccountRecord AddAccount(const std::string& id, const std::string& email,
                           const std::string& password) {
    AccountRecord a{id, email, "Name of " + id, 1700000000123, true, true, "NL", ""};
    std::string error;
    EXPECT_TRUE(hasher_.Hash(password, a.passwordHash, error)) << error;
    EXPECT_TRUE(storage_->AddAccount(a).ok());
    return a;
  }
  DesktopRecord AddDesktop(const std::string& owner, const std::string& id, const std::string& name,
                           bool active) {
    DesktopRecord d;
    d.serverId = id;
    d.userUniqueId = owner;
    d.serverName = name;
    d.serverDescription = "about " + name;
    d.productId = "OVD";
    d.activated = active;
    EXPECT_TRUE(storage_->AddDesktop(d).ok());
    return d;
  }

  static Caller As(const std::string& user, const std::string& password,
                   const std::string& address = "192.0.2.1") {
    return {address, user, password};
  }
  static std::string BindBody(const std::string& desktopId, uint32_t computerId,
                              const std::string& user = "u-ann") {
    return BuildDesktopUpdateBody(desktopId, user, computerId, "0-AB", kProductIdentifier);
  }
  GatewayReply Bind(const std::string& desktopId, uint32_t computerId) {
    return gateway_->UpdateDesktop(desktopId, BindBody(desktopId, computerId),
                                   As("u-ann", kAnnPassword));
  }
  std::optional<uint32_t> BoundComputer(const std::string& desktopId) {
    AccountRecord owner;
    std::vector<DesktopRecord> desktops;
    for (const char* id : {"u-ann", "u-bob"}) {
      EXPECT_TRUE(storage_->ListDesktops(id, desktops).ok());
      for (const DesktopRecord& d : desktops) {
        if (d.serverId == desktopId && d.boundTo) return d.boundTo->computerId;
      }
    }
    return std::nullopt;
  }
  std::string Log() const {
    std::string all;
    for (const std::string& line : log_) all += line + "\n";
    return all;
  }

  test::TempDir dir_;
  std::unique_ptr<SqliteAccountStorage> storage_;
  PasswordHasher hasher_{PasswordHasher::Minimal()};
  test::ManualClock clock_;
  LoginThrottle throttle_{clock_};
  std::vector<std::string> log_;
  std::unique_ptr<Gateway> gateway_;
  AccountRecord ann_, bob_;
  DesktopRecord home_, garage_, office_;
};

TEST_F(GatewayTest, FindAndReadAnswerWhatThePanelReads) {
  enum Kind { kFind, kRead };
  struct Case {
    Kind kind;
    const char* id;
    const char* user;
    const char* password;
    int status;
  };
  const Case cases[] = {
      // The panel's built-in service user may look any account up by e-mail, in any case.
      {kFind, "Ann@Home.example", kServiceUser, kGuestAccessCode, 200},
      {kFind, "ann@home.EXAMPLE", kServiceUser, kGuestAccessCode, 200},
      {kFind, "nobody@home.example", kServiceUser, kGuestAccessCode, 404},
      {kFind, "u-ann", kServiceUser, kGuestAccessCode, 404},
      {kFind, "ann@home.example", kServiceUser, "g7Kx", 401},
      // Own credentials.
      {kFind, "ann@home.example", "ann@home.example", kAnnPassword, 200},
      {kFind, "ann@home.example", "ann@home.example", "ann's secret", 401},
      {kFind, "ann@home.example", "bob@home.example", kBobPassword, 401},
      {kFind, "nobody@home.example", "bob@home.example", kBobPassword, 401},
      {kRead, "ann@home.example", "ann@home.example", kAnnPassword, 200},
      {kRead, "u-ann", "u-ann", kAnnPassword, 200},
      // Unknown accounts are refused like wrong passwords: nothing tells whether they exist.
      {kRead, "nobody@home.example", "nobody@home.example", kAnnPassword, 401},
      {kRead, "u-ann", "u-ann", "", 401},
      {kRead, "u-ann", "", "", 401},
      {kRead, "u-ann", kServiceUser, kGuestAccessCode, 401},
      {kRead, "u-bob", "u-ann", kAnnPassword, 401},
  };
  int address = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == kFind ? "find " : "read ") + c.id + " as " + c.user);
    // Each from an address of its own, so that the refusals do not slow the others down.
    Caller caller = As(c.user, c.password, "192.0.2." + std::to_string(++address));
    GatewayReply reply =
        c.kind == kFind ? gateway_->FindAccount(c.id, caller) : gateway_->ReadAccount(c.id, caller);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    WebServiceState panel("https://h");
    EXPECT_EQ(panel.ParseAccountExchange(reply.body, reply.status), c.status != 401);
    if (c.status != 200) continue;
    // The service user learns that the account exists, the id that the sign-in dialog offers and
    // whether it is activated; nothing else.
    if (c.user == std::string(kServiceUser)) {
      EXPECT_EQ(reply.body, R"({"userUniqueId":"u-ann","activated":true})");
      continue;
    }
    EXPECT_EQ(panel.account.userUniqueId, "u-ann");
    EXPECT_EQ(panel.account.userName, "Name of u-ann");
    EXPECT_EQ(panel.account.creationDate, 1700000000123);
    EXPECT_TRUE(panel.account.activated);
    EXPECT_TRUE(panel.account.emailConfirmed);
    EXPECT_EQ(panel.account.country, "NL");
    // Find account names the account; its desktops come with read account, in the order added.
    EXPECT_EQ(reply.body.find("\"servers\"") != std::string::npos, c.kind == kRead);
    if (c.kind == kFind) continue;
    ASSERT_EQ(panel.account.desktops.Count(), 3u);
    const DesktopInfo& home = panel.account.desktops.At(0);
    EXPECT_EQ(home.desktopId, "d-home");
    EXPECT_EQ(home.userUniqueId, "u-ann");
    EXPECT_EQ(home.desktopName, "Home");
    EXPECT_EQ(home.desktopDescription, "about Home");
    EXPECT_EQ(home.computerNumber, 1);
    EXPECT_EQ(home.productId, "OVD");
    EXPECT_TRUE(home.activated);
    EXPECT_FALSE(panel.account.desktops.At(1).activated);
    EXPECT_EQ(panel.account.desktops.At(2).computerNumber, 3);
  }
  WebServiceState panel("https://h");
  GatewayReply missing = gateway_->FindAccount("nobody@home.example",
                                               As(kServiceUser, kGuestAccessCode, "192.0.2.99"));
  ASSERT_TRUE(panel.ParseAccountExchange(missing.body, 404));
  EXPECT_EQ(panel.errorPage.errorTitle, "Not Found");
  EXPECT_EQ(panel.errorPage.errorText, "There is no account with this e-mail address");
}

TEST_F(GatewayTest, OneComputerPerDesktopAndOneDesktopPerComputer) {
  WebServiceState panel("https://h");
  auto bind = [&](const std::string& desktopId, uint32_t computerId) {
    GatewayReply reply = Bind(desktopId, computerId);
    EXPECT_TRUE(panel.ParseDesktopExchange(reply.body, reply.status)) << reply.body;
    return reply.status;
  };
  ASSERT_EQ(bind("d-home", 11), 200);
  EXPECT_EQ(panel.desktopInfo.desktopId, "d-home");
  EXPECT_TRUE(panel.desktopInfo.activated);
  EXPECT_EQ(panel.desktopInfo.computerNumber, 1);
  EXPECT_EQ(panel.desktopInfo.desktopSignature.size(), 32u);
  EXPECT_EQ(BoundComputer("d-home"), 11u);
  // The same computer again: accepted, with a new signature.
  const std::string first = panel.desktopInfo.desktopSignature;
  ASSERT_EQ(bind("d-home", 11), 200);
  EXPECT_NE(panel.desktopInfo.desktopSignature, first);

  // Another computer is refused while the desktop is held, and told how it can be freed.
  EXPECT_EQ(bind("d-home", 22), 409);
  EXPECT_EQ(panel.errorPage.errorTitle, "Conflict");
  EXPECT_NE(panel.errorPage.errorText.find("release-desktop Ann@Home.example \"Home\""),
            std::string::npos);
  EXPECT_EQ(BoundComputer("d-home"), 11u);

  // Moving computer 11 to Office frees Home for computer 22.
  ASSERT_EQ(bind("d-office", 11), 200);
  EXPECT_EQ(BoundComputer("d-home"), std::nullopt);
  EXPECT_EQ(bind("d-home", 22), 200);
  EXPECT_EQ(BoundComputer("d-home"), 22u);

  // A desktop that is not activated is answered as it is and not bound.
  EXPECT_EQ(bind("d-garage", 33), 200);
  EXPECT_FALSE(panel.desktopInfo.activated);
  EXPECT_EQ(BoundComputer("d-garage"), std::nullopt);
  // Unknown desktops and other accounts' desktops are not found.
  EXPECT_EQ(bind("d-nothing", 33), 404);
  EXPECT_EQ(bind("d-cellar", 33), 404);
  EXPECT_EQ(BoundComputer("d-cellar"), std::nullopt);
}

TEST_F(GatewayTest, MalformedBindingsAreRefusedAndChangeNothing) {
  const std::string good = BindBody("d-home", 7);
  struct Case {
    std::string body;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"", 400, "not JSON"},
      {"{\"serverId\":\"d-home\"", 400, "not JSON"},
      {"[1,2]", 400, "not a JSON object"},
      {"{\"serverId\":\"d-home\",\"userUniqueId\":\"u-ann\",\"osId\":\"x\",\"productId\":\"OVD\"}",
       400, "computerId"},
      {BindBody("d-home", 7).replace(good.find("7"), 1, "-7"), 400, "computerId"},
      {BindBody("d-home", 7).replace(good.find("7"), 1, "4294967296"), 400, "computerId"},
      {BindBody("d-home", 7).replace(good.find("7"), 1, "7.5"), 400, "computerId"},
      {BindBody("d-home", 7).replace(good.find("7"), 1, "\"7\""), 400, "computerId"},
      {BindBody("d-home", 7).replace(good.find("0-AB"), 4, std::string(300, 'x')), 400, "osId"},
      {BindBody("d-home", 7).replace(good.find("\"OVD\""), 5, "null"), 400, "productId"},
      {BindBody("d-office", 7), 400, "serverId differs"},
      {BindBody("d-home", 7, "u-bob"), 400, "userUniqueId"},
      {good + std::string(Gateway::kMaxBodyBytes, ' '), 413, "Payload Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 100));
    GatewayReply reply = gateway_->UpdateDesktop("d-home", c.body, As("u-ann", kAnnPassword));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_NE(reply.body.find(c.reason), std::string::npos) << reply.body;
  }
  EXPECT_EQ(BoundComputer("d-home"), std::nullopt);
  // Credentials are checked before the body is read.
  EXPECT_EQ(gateway_->UpdateDesktop("d-home", good, As("u-ann", "wrong")).status, 401);
  EXPECT_EQ(gateway_->UpdateDesktop("d-home", good, As("u-ann", kAnnPassword)).status, 200);
}

TEST_F(GatewayTest, WrongPasswordsSlowTheAddressDownAndNeverReachTheLog) {
  const Caller wrong = As("ann@home.example", "guess 0");
  const Caller right = As("ann@home.example", kAnnPassword);
  for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(gateway_->ReadAccount("ann@home.example", wrong).status, 401);
  }
  EXPECT_EQ(gateway_->ReadAccount("ann@home.example", wrong).status, 401);
  // Now even the right password waits; the panel shows the system message.
  GatewayReply waiting = gateway_->ReadAccount("ann@home.example", right);
  WebServiceState panel("https://h");
  ASSERT_TRUE(panel.ParseAccountExchange(waiting.body, waiting.status));
  EXPECT_EQ(waiting.status, 201);
  EXPECT_EQ(panel.systemMessage.code, kSystemMessageShow);
  EXPECT_EQ(panel.systemMessage.returnStatus, Gateway::kSlowDownStatus);
  EXPECT_NE(panel.systemMessage.message.find("Try again in 1 second."), std::string::npos);
  // Other addresses go on as before.
  EXPECT_EQ(
      gateway_->ReadAccount("ann@home.example", As("ann@home.example", kAnnPassword, "192.0.2.99"))
          .status,
      200);
  clock_.Advance(std::chrono::seconds(1));
  EXPECT_EQ(gateway_->ReadAccount("ann@home.example", right).status, 200);

  // A thousand guesses, each sent as soon as the address may go on, take days.
  const auto start = clock_.Now();
  int refused = 0;
  for (int guess = 1; guess <= 1000; ++guess) {
    Caller caller = As("ann@home.example", "guess " + std::to_string(guess));
    GatewayReply reply = gateway_->FindAccount("ann@home.example", caller);
    while (reply.status == 201) {
      ASSERT_TRUE(panel.ParseSystemMessage(reply.body));
      const std::string& message = panel.systemMessage.message;
      clock_.Advance(std::chrono::seconds(std::stoi(message.substr(message.find(" in ") + 4))));
      reply = gateway_->FindAccount("ann@home.example", caller);
    }
    refused += reply.status == 401;
  }
  EXPECT_EQ(refused, 1000);
  EXPECT_GT(clock_.Now() - start, std::chrono::hours(72));
  const std::string log = Log();
  EXPECT_NE(log.find("Refused the password for ann@home.example from 192.0.2.1"),
            std::string::npos);
  EXPECT_EQ(log.find("guess"), std::string::npos);
  EXPECT_EQ(log.find(kAnnPassword), std::string::npos);
}

// Looking e-mails up as the panel's service user is guessing too: an e-mail without an account
// counts as a wrong password for the address, and finding an account clears nothing.
TEST_F(GatewayTest, GuestLookupsOfUnknownEMailsSlowTheAddressDown) {
  const Caller guest = As(kServiceUser, kGuestAccessCode);
  WebServiceState panel("https://h");
  auto find = [&](const std::string& email) {
    GatewayReply reply = gateway_->FindAccount(email, guest);
    EXPECT_TRUE(panel.ParseAccountExchange(reply.body, reply.status)) << reply.body;
    return reply.status;
  };
  for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(find("made-up-" + std::to_string(i) + "@home.example"), 404);
  }
  // Now also an e-mail that has an account must wait.
  EXPECT_EQ(find("ann@home.example"), 201);
  EXPECT_EQ(panel.systemMessage.returnStatus, Gateway::kSlowDownStatus);
  EXPECT_NE(panel.systemMessage.message.find("Try again in 1 second."), std::string::npos);
  clock_.Advance(std::chrono::seconds(1));
  EXPECT_EQ(find("ann@home.example"), 200);
  // The find did not clear the failures: the next unknown e-mail doubles the wait.
  EXPECT_EQ(find("made-up-again@home.example"), 404);
  EXPECT_EQ(find("ann@home.example"), 201);
  EXPECT_NE(panel.systemMessage.message.find("Try again in 2 seconds."), std::string::npos);
  // Other addresses go on.
  EXPECT_EQ(
      gateway_->FindAccount("ann@home.example", As(kServiceUser, kGuestAccessCode, "192.0.2.9"))
          .status,
      200);
  EXPECT_NE(Log().find("No account for the e-mail looked up from 192.0.2.1 (7 in a row)"),
            std::string::npos)
      << Log();
}

TEST_F(GatewayTest, ConcurrentBindingsOfOneDesktopHaveOneWinner) {
  // Two connections to the file, as two processes would have, and several threads on each.
  std::string error;
  auto second = SqliteAccountStorage::Open((dir_ / "accounts.db").string(), error);
  ASSERT_TRUE(second) << error;
  Gateway other(*second, hasher_, throttle_, [](const std::string&) {});
  constexpr int kComputers = 8;
  std::atomic<int> bound{0}, conflicts{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kComputers; ++i) {
    threads.emplace_back([&, i] {
      Gateway& gateway = i % 2 ? other : *gateway_;
      GatewayReply reply =
          gateway.UpdateDesktop("d-home", BindBody("d-home", 100 + i),
                                As("u-ann", kAnnPassword, "192.0.2." + std::to_string(i)));
      (reply.status == 200 ? bound : conflicts)++;
      EXPECT_TRUE(reply.status == 200 || reply.status == 409) << reply.status << reply.body;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(conflicts, kComputers - 1);
  ASSERT_TRUE(BoundComputer("d-home").has_value());
  EXPECT_GE(*BoundComputer("d-home"), 100u);
}

}  // namespace
}  // namespace orvane::accountd
