/*
 * Exercises the account service's HTTPS answers through the account workers and a WebClient,
 * without the dialogs. One test checks that the first start makes a certificate, that later starts
 * reuse it, and that the panel talks to the service only while ORVANE_CA_FILE trusts it. Another
 * checks that malformed, oversized and misaddressed requests get specific statuses and texts and
 * change nothing. Others check that repeated wrong passwords make the client wait through a 201
 * system message, and that concurrent bindings of one desktop end with one winner. Each test
 * starts from the fixture's running service with Ann, Home and Shop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "account/account_workers.h"
#include "integration/accountd/panel_steps.h"

namespace orvane::test {
namespace {

using ServiceRequestsTest = AccountServiceTest;

TEST_F(ServiceRequestsTest, FirstStartMakesACertificateThePanelTrustsAndKeepsIt) {
  std::string made = service_.announcement();
  EXPECT_NE(made.find("Made the certificate " + service_.certificate()), std::string::npos);
  std::smatch fingerprint;
  // 31 colon-ended hex pairs plus a final pair match a fingerprint of 32 bytes; group 1 keeps it
  // to compare after the restart.
  ASSERT_TRUE(std::regex_search(made, fingerprint,
                                std::regex("fingerprint: ((?:[0-9A-F]{2}:){31}[0-9A-F]{2})")))
      << made;
  EXPECT_NE(made.find("account service https://localhost:"), std::string::npos) << made;

  // The restart must reuse the file: "Using the certificate" with the same fingerprint, not a new
  // one.
  ASSERT_EQ(service_.Stop(), 0);
  service_.Start();
  EXPECT_NE(service_.announcement().find("Using the certificate"), std::string::npos);
  EXPECT_NE(service_.announcement().find(fingerprint[1].str()), std::string::npos);

  // Without the certificate trusted, the panel does not talk to the service.
  unsetenv("ORVANE_CA_FILE");
  WebServiceState webService(service_.baseUrl());
  WebClient client;
  // Without trust, result and failedStatus both stay 0, unlike the 401 a wrong password leaves in
  // failedStatus below.
  EXPECT_EQ(RunAccountRead(webService, client, kEmail, kPassword, "").result, 0);
  EXPECT_EQ(webService.failedStatus, 0);
  setenv("ORVANE_CA_FILE", service_.certificate().c_str(), 1);
  // The same state and client now succeed, so only the trust changed.
  EXPECT_EQ(RunAccountRead(webService, client, kEmail, kPassword, "").result, 200);
}

TEST_F(ServiceRequestsTest, BadRequestsGetClearAnswersAndLoseNothing) {
  WebClient client;
  const std::string base = service_.baseUrl();
  WebServiceState webService(base);
  ASSERT_EQ(RunAccountRead(webService, client, kEmail, kPassword, "").result, 200);
  const std::string user = webService.account.userUniqueId;
  const std::string home = webService.account.desktops.At(0).desktopId;
  const std::string url = webService.DesktopUrl(home);
  // One request, the status it must get and a text its body must contain.
  struct Case {
    const char* method;
    std::string url;
    std::string body;
    int status;
    std::string says;
  };
  // In order: cut-off JSON, an array instead of an object, a negative computerId, 200 KiB of
  // braces over the size limit, an unknown desktop, a path below the account, and a path the
  // service does not serve.
  const Case cases[] = {
      {"PUT", url, "{\"serverId\":", 400, "the body is not JSON"},
      {"PUT", url, "[]", 400, "not a JSON object"},
      {"PUT", url,
       "{\"serverId\":\"" + home + "\",\"userUniqueId\":\"" + user +
           "\",\"computerId\":-1,\"osId\":\"x\",\"productId\":\"OVD\"}",
       400, "computerId must be a whole number"},
      {"PUT", url, std::string(200 * 1024, '{'), 413, "Payload Too Large"},
      {"PUT", webService.DesktopUrl("d-unknown"),
       BuildDesktopUpdateBody("d-unknown", user, 1, "x", "OVD"), 404, "no such desktop"},
      {"GET", base + "/gateway/api/account/" + user + "/more", "", 404, "nothing at this address"},
      {"GET", base + "/index.html", "", 404, "nothing at this address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.url + " " + c.body.substr(0, 60));
    // Logs in with the account's unique id rather than the e-mail; a JSON content type is sent
    // only with PUT bodies.
    HttpReply reply =
        client.Request(c.method, c.url, user, kPassword,
                       c.method == std::string("PUT") ? "application/json" : "text/html", c.body);
    // An empty error means the exchange itself worked, so each failure is in the status alone.
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.status, c.status);
    EXPECT_NE(reply.body.find(c.says), std::string::npos) << reply.body;
  }
  // Unknown accounts are refused like a wrong password.
  EXPECT_EQ(client
                .Request("GET", webService.AccountUrl("nobody@home.example"), "nobody@home.example",
                         kPassword, "text/html")
                .status,
            401);
  // After every bad request the account still has 2 desktops and none is bound, so nothing was
  // written.
  ProgramResult list = service_.Admin({"list"});
  EXPECT_NE(list.out.find(", 2 desktops\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("bound to"), std::string::npos) << list.out;
}

TEST_F(ServiceRequestsTest, WrongPasswordsSlowThisComputerDownWithAMessageThePanelShows) {
  WebServiceState webService(service_.baseUrl());
  WebClient client;
  // Six wrong passwords, i from 0 to 5, each answered 401 with result 0.
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(RunAccountRead(webService, client, kEmail, "guess " + std::to_string(i), "").result,
              0);
    EXPECT_EQ(webService.failedStatus, 401);
  }
  // The first wait is one second from the sixth failure, which a slow client can miss; each further
  // wrong guess doubles it, so one of the next guesses meets it whatever the machine's speed.
  WorkerResult waiting;
  // Stops at the first 201, or after four more guesses.
  for (int i = 6; i < 10 && waiting.result != 201; ++i) {
    waiting = RunAccountRead(webService, client, kEmail, "guess " + std::to_string(i), "");
  }
  EXPECT_EQ(waiting.result, 201);
  EXPECT_EQ(webService.systemMessage.code, kSystemMessageShow);
  EXPECT_NE(webService.systemMessage.message.find("Too many wrong passwords"), std::string::npos);
  // The panel reads the wait from a 201 system message; the log calls it the refusal it is.
  EXPECT_TRUE(WaitFor([&] {
    // WaitFor polls, since the log line may be written after the answer was sent.
    return service_.log().find(" 201 refused: the address must wait ") != std::string::npos;
  }));
  // Once the wait (at most 16 s by then) is over the right password goes through.
  EXPECT_TRUE(WaitFor(
      [&] { return RunAccountRead(webService, client, kEmail, kPassword, "").result == 200; },
      std::chrono::seconds(60)));
  // None of the guessed passwords, all starting with "guess", reached the log.
  EXPECT_EQ(service_.log().find("guess"), std::string::npos);
}

TEST_F(ServiceRequestsTest, ConcurrentBindingsOfOneDesktopHaveOneWinner) {
  WebServiceState reader(service_.baseUrl());
  WebClient client;
  ASSERT_EQ(RunAccountRead(reader, client, kEmail, kPassword, "").result, 200);
  const std::string home = reader.account.desktops.At(0).desktopId;
  // Four threads bind Home at once, each with its own state and client, as separate computers
  // would.
  constexpr int kComputers = 4;
  std::atomic<int> bound{0}, conflicts{0};
  std::vector<std::thread> computers;
  for (int i = 0; i < kComputers; ++i) {
    computers.emplace_back([&, i] {
      WebServiceState webService(service_.baseUrl());
      // Copies the account read once above, so each thread binds without signing in first.
      webService.account = reader.account;
      WebClient own;
      WorkerResult r =
          RunDesktopBind(webService, own, {home, kPassword, uint32_t(100 + i), "0-PC"});
      (r.result == 200 ? bound : conflicts)++;
      EXPECT_TRUE(r.result == 200 || r.result == 409) << r.result << " " << webService.failedStatus;
    });
  }
  for (std::thread& t : computers) t.join();
  // Exactly one 200 and three 409s.
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(conflicts, kComputers - 1);
  // The winner is one of computers 100 to 103, whichever it was.
  EXPECT_TRUE(std::regex_search(service_.Admin({"list"}).out,
                                std::regex("\"Home\".*bound to computer 10[0-3] \\(0-PC\\)")));
}

}  // namespace
}  // namespace orvane::test
