/*
 * Tests RunRegistrationCheck, RunAccountRead and RunDesktopBind against a WebDouble loaded from
 * test_accounts.json. Each worker returns a WorkerResult holding result, the HTTP status or 0 when
 * no answer was accepted, and an outcome code that depends on the account and the bound desktop.
 * SetUp builds a fresh double and WebServiceState for every test, so binds made in one test never
 * reach another. The bind test reads the double's stored accounts back as JSON to check what was
 * written.
 */
#include "account/account_workers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/web_double.h"

namespace orvane {
namespace {

using test::WebDouble;

class AccountWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebDouble::TrustTestCa();
    std::ifstream in(std::string(ORVANE_TEST_DATA) + "/account/test_accounts.json");
    service_ = std::make_unique<WebDouble>(std::string(std::istreambuf_iterator<char>(in), {}));
    webService_ = std::make_unique<WebServiceState>(service_->baseUrl());
  }

  std::unique_ptr<WebDouble> service_;
  std::unique_ptr<WebServiceState> webService_;
  WebClient client_;
};

TEST_F(AccountWorkersTest, RegistrationCheckOutcomes) {
  struct Case {
    const char* email;
    bool own;
    const char* password;
    const char* bound;
    int result, outcome;
  };
  const Case cases[] = {
      {"nobody@mail.example", false, "", "", 404, 0},
      {"idle@mail.example", false, "", "", 200, 1},
      {"ann@mail.example", false, "", "d-office", 200, 2},
      {"ann@mail.example", true, " pass word", "", 200, 4},
      {"ann@mail.example", true, " pass word", "d-garage", 200, 5},
      {"ann@mail.example", true, " pass word", "d-office", 200, 6},
      {"ann@mail.example", true, "wrong", "d-office", 0, 0},
      {"later@mail.example", true, "pw", "", 201, 3},
      {"news@mail.example", false, "", "", 201, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " " + c.bound);
    // With own set, the e-mail and typed password are the credentials; otherwise the service user
    // and guest code are. The typed password and bound desktop are passed in as well.
    RegistrationCheckInput input{c.email,
                                 c.own ? c.email : kServiceUser,
                                 c.own ? c.password : kGuestAccessCode,
                                 c.own,
                                 c.password,
                                 c.bound};
    WorkerResult got = RunRegistrationCheck(*webService_, client_, input);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.outcome, c.outcome);
  }
  // failedStatus reflects only the last call, the news case answered with 201.
  EXPECT_EQ(webService_->failedStatus, 0);  // the last case was read
}

TEST_F(AccountWorkersTest, AccountReadOutcomes) {
  struct Case {
    const char* id;
    const char* password;
    const char* bound;
    int result, outcome, failedStatus;
  };
  const Case cases[] = {
      {"ann@mail.example", " pass word", "d-office", 200, 4, 0},
      {"ann@mail.example", " pass word", "d-garage", 200, 3, 0},
      {"u-ann", " pass word", "", 200, 2, 0},
      {"idle@mail.example", "pw", "", 200, 1, 0},
      {"ann@mail.example", "pass word", "d-office", 0, 0, 401},
      {"broken@mail.example", "pw", "", 0, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.bound);
    WorkerResult got = RunAccountRead(*webService_, client_, c.id, c.password, c.bound);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(webService_->failedStatus, c.failedStatus);
  }
}

TEST_F(AccountWorkersTest, BindOutcomesAndStoredBinding) {
  // The account is read with its own password before any bind is tried.
  ASSERT_EQ(RunAccountRead(*webService_, client_, "u-ann", " pass word", "").result, 200);
  struct Case {
    const char* desktopId;
    int result, outcome;
  };
  const Case cases[] = {
      {"d-lab", 200, 6},    {"d-garage", 200, 5},  {"d-partial", 200, 7},
      {"d-locked", 409, 7}, {"d-unknown", 404, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktopId);
    // Every bind sends computer number 4242 and OS id "0-AB", the values checked in the stored
    // JSON below.
    WorkerResult got =
        RunDesktopBind(*webService_, client_, {c.desktopId, " pass word", 4242, "0-AB"});
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.outcome, c.outcome);
  }
  auto stored = nlohmann::json::parse(service_->accounts());
  // The third server of the first account is d-lab, the one bound with a 200 result and outcome 6.
  const auto& lab = stored["accounts"][0]["servers"][2];
  EXPECT_EQ(lab["serverId"], "d-lab");
  EXPECT_EQ(lab["computerId"], 4242);
  EXPECT_EQ(lab["osId"], "0-AB");

  // A wrong password gives the same outcome 7 as the other failed binds, with failedStatus 401.
  EXPECT_EQ(RunDesktopBind(*webService_, client_, {"d-lab", "wrong", 1, "x"}).outcome, 7);
  EXPECT_EQ(webService_->failedStatus, 401);
}

}  // namespace
}  // namespace orvane
