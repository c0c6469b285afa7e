#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "account/web_client.h"
#include "account/web_service_state.h"
#include "base/codec.h"
#include "base/product.h"
#include "gateway.h"
#include "integration/accountd/panel_steps.h"
#include "platform/login_throttle.h"
#include "support/endpoint_attacks.h"
#include "support/process_memory.h"
#include "support/raw_tls_connection.h"

namespace orvane::test {
namespace {

// The attacker's address; the honest panel asks from 127.0.0.1.
constexpr const char* kAttacker = "127.0.0.2";

// The real account service with Ann's account (see AccountServiceTest), attacked over raw TLS
// connections.
class GatewayAttackTest : public AccountServiceTest {
 protected:
  // A request with Basic credentials, on a connection of its own.
  static std::string Request(const std::string& method, const std::string& path,
                             const std::string& user, const std::string& password) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
           Base64Encode(user + ":" + password) + "\r\nConnection: close\r\n\r\n";
  }
  // Ann's account read with her password from 127.0.0.1, as the panel reads it.
  RawHttpAnswer ReadAnn(std::chrono::milliseconds deadline = kDeadline) {
    return RawTlsConnection::Exchange(
        service_.port(),
        Request("GET", std::string("/gateway/api/account/") + kEmail, kEmail, kPassword),
        "127.0.0.1", deadline);
  }
};

TEST_F(GatewayAttackTest, RequestsBeyondTheLimitsAreCutBeforeTheyAreReadAndLeaveNoMemoryBehind) {
  // A password check allocates what the next one reuses.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(ReadAnn().status, 200);
  const long before = ResidentKiB(service_.pid());
  ASSERT_GT(before, 0);
  const std::string credentials =
      "Authorization: Basic " + Base64Encode(std::string(kEmail) + ":" + kPassword) + "\r\n";
  for (const RequestFlood& flood :
       LimitBreakingRequests("PUT /gateway/api/server/d-home HTTP/1.1", credentials)) {
    ExpectCutEarly(service_.port(), flood, kAttacker);
  }
  EXPECT_EQ(ReadAnn().status, 200);
  const long after = ResidentKiB(service_.pid());
  std::cout << "resident KiB before the attacks " << before << ", after " << after << "\n";
  EXPECT_LT(after - before, 10 * 1024);
}

TEST_F(GatewayAttackTest, SlowSendersAreCutWhileThePanelIsServed) {
  ExpectServedDuringSlowSenders(
      service_.port(), kAttacker, 64, [&](auto deadline) { return ReadAnn(deadline); },
      std::chrono::seconds(30));
}

TEST_F(GatewayAttackTest, OneConnectionServesABoundedNumberOfRequests) {
  const int answered = AnswersOnOneConnection(
      service_.port(), "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, 300, kAttacker);
  EXPECT_GT(answered, 1) << "keep-alive";
  EXPECT_LE(answered, 100);
}

// Wrong passwords sent all at once on connections opened beforehand: no more are checked than one
// after another would be, the free failures and the one after them that starts the waiting.
TEST_F(GatewayAttackTest, ParallelGuessesGetNoFurtherThanGuessesInARow) {
  constexpr int kGuesses = 24;
  std::vector<RawTlsConnection> guessers;
  for (int i = 0; i < kGuesses; ++i) guessers.push_back(RawTlsConnection::Open(service_.port()));
  for (int i = 0; i < kGuesses; ++i) {
    if (guessers[i].ready()) {
      guessers[i].Send(Request("GET", std::string("/gateway/api/account/") + kEmail, kEmail,
                               "guess " + std::to_string(i)));
    }
  }
  int checked = 0, slowed = 0, refused = 0;
  for (RawTlsConnection& guesser : guessers) {
    const RawHttpAnswer answer = guesser.ReadAnswer();
    if (answer.status == 401) {
      ++checked;
    } else if (answer.status == 201 &&
               answer.body.find("\"returnStatus\":" +
                                std::to_string(accountd::Gateway::kSlowDownStatus)) !=
                   std::string::npos) {
      ++slowed;
    } else {
      EXPECT_EQ(answer.status, 0) << answer.head << answer.body;
      ++refused;
    }
  }
  std::cout << checked << " guesses checked, " << slowed << " told to wait, " << refused
            << " connections refused\n";
  EXPECT_LE(checked, LoginThrottle::kFreeFailures + 1);
  EXPECT_GT(slowed, 0);
}

// Looking up e-mails without an account as the panel's service user slows the address down like
// wrong passwords; the lookup of an existing account says no more than that it exists.
TEST_F(GatewayAttackTest, GuestLookupsOfMadeUpEMailsAreSlowedDown) {
  WebServiceState webService(service_.baseUrl());
  WebClient client;
  HttpReply found = client.Request("GET", webService.FindAccountUrl(kEmail), kServiceUser,
                                   kGuestAccessCode, "text/html");
  ASSERT_EQ(found.status, 200) << found.error;
  EXPECT_EQ(found.body.find("userName"), std::string::npos) << found.body;
  EXPECT_NE(found.body.find("\"activated\":true"), std::string::npos) << found.body;

  int unknown = 0;
  HttpReply reply;
  // The first wait is one second from the sixth unknown e-mail, which a slow client can miss; each
  // further one doubles it, so one of the next lookups meets it whatever the machine's speed.
  for (int i = 0; i < 10 && reply.status != 201; ++i) {
    reply = client.Request(
        "GET", webService.FindAccountUrl("made-up-" + std::to_string(i) + "@example.org"),
        kServiceUser, kGuestAccessCode, "text/html");
    unknown += reply.status == 404;
  }
  ASSERT_EQ(reply.status, 201) << reply.body;
  EXPECT_GE(unknown, LoginThrottle::kFreeFailures + 1);
  ASSERT_TRUE(webService.ParseAccountExchange(reply.body, reply.status));
  EXPECT_EQ(webService.systemMessage.returnStatus, accountd::Gateway::kSlowDownStatus);
  // Now the address waits for an existing e-mail too.
  EXPECT_EQ(client
                .Request("GET", webService.FindAccountUrl(kEmail), kServiceUser, kGuestAccessCode,
                         "text/html")
                .status,
            201);
}

}  // namespace
}  // namespace orvane::test
