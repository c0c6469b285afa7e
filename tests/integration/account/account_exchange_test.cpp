#include "account/account_exchange.h"

#include <gtest/gtest.h>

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
  static void SetUpTestSuite() {
    WebDouble::TrustTestCa();
    service_ = new WebDouble(Fixture());
  }
  static void TearDownTestSuite() { delete service_; }

  int Get(const std::string& url, const std::string& user, const std::string& password) {
    return Get(parser_, url, user, password);
  }
  int Get(WebServiceState& parser, const std::string& url, const std::string& user = kServiceUser,
          const std::string& password = kGuestAccessCode) {
    return RunAccountExchange(parser, client_,
                              {ExchangeKind::Account, "GET", url, user, password, {}});
  }

  static WebDouble* service_;
  WebServiceState parser_{service_->baseUrl()};
  WebClient client_;
};

WebDouble* AccountExchangeTest::service_ = nullptr;

TEST_F(AccountExchangeTest, ReadsTheAccountWithServiceOrOwnCredentials) {
  EXPECT_EQ(Get(parser_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode), 200);
  EXPECT_EQ(parser_.account.userUniqueId, "u-ann");
  EXPECT_TRUE(parser_.account.desktops.Empty());
  // The password is sent as typed, leading blank included.
  EXPECT_EQ(Get(parser_.AccountUrl("u-ann"), "u-ann", " pass word"), 200);
  ASSERT_EQ(parser_.account.desktops.Count(), 5u);
  EXPECT_EQ(parser_.account.desktops.At(0).desktopSignature, "sig-office");
  EXPECT_TRUE(parser_.lastErrorText.empty());
}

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
    parser_.account.userUniqueId = "before";
    EXPECT_EQ(Get(parser_.FindAccountUrl(c.path), c.user, c.password), c.result);
    EXPECT_EQ(parser_.failedStatus, c.failedStatus);
    EXPECT_EQ(parser_.account.userUniqueId, "before");
    if (c.failedStatus > 200) {
      EXPECT_NE(parser_.lastErrorText.find(std::to_string(c.failedStatus)), std::string::npos);
    }
  }
  Get(parser_.FindAccountUrl("news@mail.example"), kServiceUser, kGuestAccessCode);
  EXPECT_EQ(parser_.systemMessage.code, kSystemMessageShow);
  EXPECT_EQ(parser_.systemMessage.message, "Service closed for maintenance");
  Get(parser_.FindAccountUrl("nobody@mail.example"), kServiceUser, kGuestAccessCode);
  EXPECT_EQ(parser_.errorPage.errorTitle, "Not Found");
}

TEST_F(AccountExchangeTest, DesktopUpdate) {
  ASSERT_EQ(Get(parser_.AccountUrl("u-ann"), "u-ann", " pass word"), 200);
  ExchangeRequest request{ExchangeKind::Desktop,
                          "PUT",
                          parser_.DesktopUrl("d-lab"),
                          "u-ann",
                          " pass word",
                          BuildDesktopUpdateBody("d-lab", "u-ann", 77, "0-AABB", "OVD")};
  EXPECT_EQ(RunAccountExchange(parser_, client_, request), 200);
  EXPECT_EQ(parser_.desktopInfo.desktopId, "d-lab");
  EXPECT_GE(parser_.desktopInfo.computerNumber, 0);
  EXPECT_FALSE(parser_.desktopInfo.desktopSignature.empty());
  EXPECT_EQ(parser_.account.desktops.FindDesktop("d-lab")->desktopSignature,
            parser_.desktopInfo.desktopSignature);

  request.url = parser_.DesktopUrl("d-locked");
  request.body = BuildDesktopUpdateBody("d-locked", "u-ann", 77, "0-AABB", "OVD");
  EXPECT_EQ(RunAccountExchange(parser_, client_, request), 409);
  EXPECT_EQ(parser_.errorPage.errorTitle, "Conflict");
}

TEST_F(AccountExchangeTest, RefusesAServerNoTrustedAuthoritySigned) {
  test::TempDir rogue;
  ASSERT_TRUE(WebDouble::MakeCa(rogue));
  WebDouble impostor(Fixture(), &rogue);
  WebServiceState parser(impostor.baseUrl());
  EXPECT_EQ(Get(parser, parser.FindAccountUrl("ann@mail.example")), 0);
  EXPECT_EQ(parser.failedStatus, 0);
  EXPECT_NE(parser.lastErrorText.find("certificate"), std::string::npos) << parser.lastErrorText;
}

TEST_F(AccountExchangeTest, PlainHttpIsNotUsed) {
  WebServiceState parser("http://127.0.0.1:" + std::to_string(service_->port()));
  EXPECT_EQ(Get(parser, parser.FindAccountUrl("ann@mail.example")), 0);
  EXPECT_EQ(parser.failedStatus, 0);
  EXPECT_FALSE(parser.lastErrorText.empty());
}

TEST_F(AccountExchangeTest, UnreachableServiceGivesNoHttpAnswer) {
  WebServiceState parser("https://127.0.0.1:" + std::to_string(test::FreePort()));
  EXPECT_EQ(Get(parser, parser.FindAccountUrl("a@b.c")), 0);
  EXPECT_EQ(parser.failedStatus, 0);
  EXPECT_FALSE(parser.lastErrorText.empty());
}

TEST_F(AccountExchangeTest, AbortEndsABlockedRequest) {
  test::LoopbackListener silent;  // accepts and never answers
  WebServiceState parser("https://127.0.0.1:" + std::to_string(silent.port()));
  int result = -1;
  std::thread worker([&] { result = Get(parser, parser.FindAccountUrl("a@b.c")); });
  // Wait until the request is connected, then abort it.
  const test::LoopbackSocket connection = silent.Accept();
  EXPECT_TRUE(connection.valid()) << "the request never connected";
  client_.Abort();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(parser.failedStatus, 0);
  // An aborted client stays aborted until it is re-armed.
  EXPECT_EQ(Get(parser_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode), 0);
  client_.Rearm();
  EXPECT_EQ(Get(parser_.FindAccountUrl("ann@mail.example"), kServiceUser, kGuestAccessCode), 200);
}

}  // namespace
}  // namespace orvane
