/*
 * Runs RunAccountExchange against WebDouble, a local HTTPS double of the account service loaded
 * from test_accounts.json. It checks what lands in WebServiceState: the account, failedStatus,
 * lastErrorText, the system message, the error page and the desktop info. One double serves the
 * whole suite, while each test gets its own WebServiceState and WebClient. Further tests cover a
 * server signed by an unknown authority, plain HTTP, a closed port, and Abort and Rearm on a
 * blocked request.
 */
#include "account/account_exchange.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

#include "support/loopback_socket.h"
#include "support/web_double.h"

namespace orvane {
namespace {

using test::WebDouble;

std::string Fixture() {
  std::ifstream in(std::string(ORVANE_TEST_DATA) + "/account/test_accounts.json");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AccountExchangeTest : public ::testing::Test {
 protected:
  // Runs once for the suite; service_ is static so that one double lives from the first test to
  // the last.
  static void SetUpTestSuite() {
    WebDouble::TrustTestCa();
    service_ = new WebDouble(Fixture());
  }
  static void TearDownTestSuite() { delete service_; }

  int Get(const std::string& url, const std::string& user, const std::string& password) {
    return Get(webService_, url, user, password);
  }
  // The defaults are the service user and the guest access code; the request is an Account GET
  // with no body.
  int Get(WebServiceState& webService, const std::string& url,
          const std::string& user = kServiceUser, const std::string& password = kGuestAccessCode) {
    return RunAccountExchange(webService, client_,
                              {ExchangeKind::Account, "GET", url, user, password, {}});
  }

  static WebDouble* service_;
  // Built from service_, which SetUpTestSuite has already set before any fixture is constructed.
  WebServiceState webService_{service_->baseUrl()};
  WebClient client_;
};

WebDouble* AccountExchangeTest::service_ = nullptr;

// Found by e-mail with the service credentials, the account has its user id but no desktops; read
// by user id with its own credentials, it lists five.
TEST_F(AccountExchangeTest, ReadsTheAccountWithServiceOrOwnCredentials) {
  EXPECT_EQ(Get(webService_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode),
            200);
  EXPECT_EQ(webService_.account.userUniqueId, "u-ann");
  EXPECT_TRUE(webService_.account.desktops.Empty());
  // The password is sent as typed, leading blank included.
  EXPECT_EQ(Get(webService_.AccountUrl("u-ann"), "u-ann", " pass word"), 200);
  ASSERT_EQ(webService_.account.desktops.Count(), 5u);
  EXPECT_EQ(webService_.account.desktops.At(0).desktopSignature, "sig-office");
  EXPECT_TRUE(webService_.lastErrorText.empty());
}

// result 0 with a nonzero failedStatus means an answer came but was not accepted; 404 and 201 come
// back as the result itself, with failedStatus 0.
TEST_F(AccountExchangeTest, FailuresAndTheirReasons) {
  struct Case {
    std::string path, user, password;
    int result, failedStatus;
  };
  const Case cases[] = {
      {"ann@mail.example", "ann@mail.example", "pass word", 0, 401},
      {"nobody@mail.example", kServiceUser, kGuestAccessCode, 404, 0},
      {"news@mail.example", kServiceUser, kGuestAccessCode, 201, 0},
      {"broken@mail.example", kServiceUser, kGuestAccessCode, 0, 200},
      {"fail@mail.example", kServiceUser, kGuestAccessCode, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A sentinel: no failing case may overwrite the account read earlier.
    webService_.account.userUniqueId = "before";
    EXPECT_EQ(Get(webService_.FindAccountUrl(c.path), c.user, c.password), c.result);
    EXPECT_EQ(webService_.failedStatus, c.failedStatus);
    EXPECT_EQ(webService_.account.userUniqueId, "before");
    // Only statuses above 200 must appear in the error text; the broken 200 answer is exempt.
    if (c.failedStatus > 200) {
      EXPECT_NE(webService_.lastErrorText.find(std::to_string(c.failedStatus)), std::string::npos);
    }
  }
  // The 201 case is repeated to inspect the system message it carries, and the 404 case to inspect
  // the error page it fills.
  Get(webService_.FindAccountUrl("news@mail.example"), kServiceUser, kGuestAccessCode);
  EXPECT_EQ(webService_.systemMessage.code, kSystemMessageShow);
  EXPECT_EQ(webService_.systemMessage.message, "Service closed for maintenance");
  Get(webService_.FindAccountUrl("nobody@mail.example"), kServiceUser, kGuestAccessCode);
  EXPECT_EQ(webService_.errorPage.errorTitle, "Not Found");
}

TEST_F(AccountExchangeTest, DesktopUpdate) {
  // The account is read first so that its desktop list exists for FindDesktop below.
  ASSERT_EQ(Get(webService_.AccountUrl("u-ann"), "u-ann", " pass word"), 200);
  ExchangeRequest request{ExchangeKind::Desktop,
                          "PUT",
                          webService_.DesktopUrl("d-lab"),
                          "u-ann",
                          " pass word",
                          BuildDesktopUpdateBody("d-lab", "u-ann", 77, "0-AABB", "OVD")};
  EXPECT_EQ(RunAccountExchange(webService_, client_, request), 200);
  EXPECT_EQ(webService_.desktopInfo.desktopId, "d-lab");
  EXPECT_GE(webService_.desktopInfo.computerNumber, 0);
  EXPECT_FALSE(webService_.desktopInfo.desktopSignature.empty());
  // The signature from the update is also written into the account's own entry for that desktop.
  EXPECT_EQ(webService_.account.desktops.FindDesktop("d-lab")->desktopSignature,
            webService_.desktopInfo.desktopSignature);

  request.url = webService_.DesktopUrl("d-locked");
  request.body = BuildDesktopUpdateBody("d-locked", "u-ann", 77, "0-AABB", "OVD");
  // The same request against d-locked is refused with 409 and a Conflict error page.
  EXPECT_EQ(RunAccountExchange(webService_, client_, request), 409);
  EXPECT_EQ(webService_.errorPage.errorTitle, "Conflict");
}

TEST_F(AccountExchangeTest, RefusesAServerNoTrustedAuthoritySigned) {
  test::TempDir rogue;
  ASSERT_TRUE(WebDouble::MakeCa(rogue));
  // The impostor's certificate comes from the rogue authority made above, not the test authority
  // the suite trusts.
  WebDouble impostor(Fixture(), &rogue);
  WebServiceState webService(impostor.baseUrl());
  // No HTTP status is reached at all, so failedStatus stays 0 and only the error text names the
  // certificate.
  EXPECT_EQ(Get(webService, webService.FindAccountUrl("ann@mail.example")), 0);
  EXPECT_EQ(webService.failedStatus, 0);
  EXPECT_NE(webService.lastErrorText.find("certificate"), std::string::npos)
      << webService.lastErrorText;
}

// Neither a service on plain HTTP nor a closed port gives an HTTP answer. The plain one is the
// service double itself without TLS, which answers the same request with 200: only the refusal of
// plain HTTP can fail it.
TEST_F(AccountExchangeTest, PlainHttpAndAnUnreachableServiceGiveNoHttpAnswer) {
  WebDouble plain(Fixture(), nullptr, WebDouble::Transport::kPlainHttp);
  {
    WebServiceState probe(plain.baseUrl());
    // A plain httplib client shows the listener answers 200; the path is the full URL with the
    // base URL cut off.
    httplib::Client client("127.0.0.1", plain.port());
    client.set_basic_auth(kServiceUser, kGuestAccessCode);
    const auto answer =
        client.Get(probe.FindAccountUrl("ann@mail.example").substr(plain.baseUrl().size()));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << "the plain listener must be one that would answer";
  }
  const struct {
    const char* name;
    std::string baseUrl;
  } cases[] = {
      {"plain http", plain.baseUrl()},
      {"closed port", "https://127.0.0.1:" + std::to_string(test::FreePort())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebServiceState webService(c.baseUrl);
    EXPECT_EQ(Get(webService, webService.FindAccountUrl("ann@mail.example")), 0);
    EXPECT_EQ(webService.failedStatus, 0);
    EXPECT_FALSE(webService.lastErrorText.empty());
  }
}

TEST_F(AccountExchangeTest, AbortEndsABlockedRequest) {
  test::LoopbackListener silent;  // accepts and never answers
  WebServiceState webService("https://127.0.0.1:" + std::to_string(silent.port()));
  int result = -1;
  // The request blocks on the silent listener, so it runs on a worker thread; -1 shows whether it
  // ever returned.
  std::thread worker([&] { result = Get(webService, webService.FindAccountUrl("a@b.c")); });
  // Wait until the request is connected, then abort it.
  const test::LoopbackSocket connection = silent.Accept();
  // A valid accepted connection proves the request was already in flight when Abort is called.
  EXPECT_TRUE(connection.valid()) << "the request never connected";
  client_.Abort();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(webService.failedStatus, 0);
  // An aborted client stays aborted until it is re-armed.
  EXPECT_EQ(Get(webService_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode), 0);
  // After Rearm the same client reaches the double again and gets 200.
  client_.Rearm();
  EXPECT_EQ(Get(webService_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode),
            200);
}

}  // namespace
}  // namespace orvane
