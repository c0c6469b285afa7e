/*
 * Tests of WebServiceState, which reads replies of the web service into its public fields account,
 * desktopInfo, systemMessage and errorPage. The JSON readers take a member only when its type and
 * range fit, and otherwise leave the reset value. A body that cannot be read as an object makes
 * them return false and change nothing. The Exchange dispatchers pick a reader from the HTTP
 * status, and the address builders escape outside values into a single path segment.
 * BuildDesktopUpdateBody writes the JSON sent to update a desktop.
 */
#include "account/web_service_state.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(WebServiceState, AccountReplyFillsTheAccountAndItsDesktops) {
  WebServiceState webService("https://gate.example:443/");
  // Unknown members such as "extra" are ignored. Every element of "servers" gives one desktop,
  // even the number 42.
  ASSERT_TRUE(
      webService.ParseAccount(R"({"userUniqueId":"u1","userName":"Ann","creationDate":1700000000123,
      "activated":true,"emailConfirmed":true,"country":"NL","extra":[1,2],
      "servers":[{"serverId":"7","serverName":"Home","computerNumber":3,"activated":true,
                  "serverSignature":"sig","productId":"OVD","userUniqueId":"u1"},
                 {"serverId":"8","serverName":"Shop"},
                 42]})"));
  const AccountInfo& a = webService.account;
  EXPECT_EQ(a.userUniqueId, "u1");
  EXPECT_EQ(a.userName, "Ann");
  // The creation time beyond 32 bits is kept whole.
  EXPECT_EQ(a.creationDate, 1700000000123);
  EXPECT_TRUE(a.activated);
  EXPECT_TRUE(a.emailConfirmed);
  EXPECT_EQ(a.country, "NL");
  ASSERT_EQ(a.desktops.Count(), 3u);
  EXPECT_EQ(a.desktops.At(0).computerNumber, 3);
  EXPECT_EQ(a.desktops.At(0).desktopSignature, "sig");
  EXPECT_TRUE(a.desktops.At(0).activated);
  // Missing members keep their reset values; a non-object element gives a reset record.
  EXPECT_EQ(a.desktops.At(1).computerNumber, -1);
  EXPECT_FALSE(a.desktops.At(1).activated);
  EXPECT_EQ(a.desktops.At(2).desktopId, "");
  // The base address loses its trailing slash, so joined paths carry no double slash.
  EXPECT_EQ(webService.baseUrl(), "https://gate.example:443");
}

TEST(WebServiceState, WrongMemberTypesKeepResetValues) {
  WebServiceState webService("https://h");
  // Each member has the wrong JSON type: a number for a string, a string for a bool and for a
  // number, an object for the array, and null. All are skipped, but the body as a whole is still
  // read.
  ASSERT_TRUE(webService.ParseAccount(
      R"({"userUniqueId":5,"activated":"true","creationDate":"1","servers":{"a":1},
          "country":null})"));
  EXPECT_EQ(webService.account.userUniqueId, "");
  EXPECT_FALSE(webService.account.activated);
  EXPECT_EQ(webService.account.creationDate, 0);
  EXPECT_TRUE(webService.account.desktops.Empty());
  // Numbers outside the field's range or with a fraction are not taken either.
  ASSERT_TRUE(webService.ParseDesktop(R"({"serverId":"x","computerNumber":4294967296})"));
  EXPECT_EQ(webService.desktopInfo.computerNumber, -1);
  ASSERT_TRUE(webService.ParseDesktop(R"({"serverId":"x","computerNumber":2.5})"));
  EXPECT_EQ(webService.desktopInfo.computerNumber, -1);
}

TEST(WebServiceState, UnreadableBodiesChangeNothing) {
  WebServiceState webService("https://h");
  // Seeded state the failing bodies below must leave alone.
  ASSERT_TRUE(webService.ParseAccount(R"({"userUniqueId":"keep","servers":[{"serverId":"1"}]})"));
  // This is valid JSON, but together with its wrapper it runs past kMaxReplyBytes, so it is
  // refused for its size.
  const std::string huge =
      R"({"userUniqueId":")" + std::string(WebServiceState::kMaxReplyBytes, 'x') + R"("})";
  for (const std::string& body :
       {std::string(), std::string("not json"), std::string(R"({"userUniqueId":"cut)"),
        std::string("[1,2]"), std::string("\"text\""), std::string("<html/>"), huge,
        std::string(400000, '[') + std::string(400000, ']')}) {
    SCOPED_TRACE(body.substr(0, 40));
    EXPECT_FALSE(webService.ParseAccount(body));
    EXPECT_FALSE(webService.ParseDesktop(body));
    EXPECT_FALSE(webService.ParseSystemMessage(body));
  }
  EXPECT_EQ(webService.account.userUniqueId, "keep");
  EXPECT_EQ(webService.account.desktops.Count(), 1u);
}

TEST(WebServiceState, AccountWithoutDesktopsIsEmpty) {
  WebServiceState webService("https://h");
  for (const char* body : {R"({"userUniqueId":"u"})", R"({"userUniqueId":"u","servers":[]})"}) {
    // Each round starts from one old desktop. Both a missing "servers" and an empty array must
    // clear the list, because an account reply replaces the account as a whole.
    ASSERT_TRUE(webService.ParseAccount(R"({"servers":[{"serverId":"old"}]})"));
    EXPECT_TRUE(webService.ParseAccount(body));
    EXPECT_TRUE(webService.account.desktops.Empty());
  }
}

TEST(WebServiceState, DesktopReplyMergesByIdInPlaceOrAppends) {
  WebServiceState webService("https://h");
  ASSERT_TRUE(webService.ParseAccount(
      R"({"servers":[{"serverId":"a","serverName":"A"},{"serverId":"b","serverName":"B"}]})"));
  // A desktop reply whose serverId is already listed replaces that entry in place; any other is
  // appended.
  ASSERT_TRUE(webService.ParseDesktop(
      R"({"serverId":"a","serverName":"A2","activated":true,"computerNumber":4})"));
  ASSERT_TRUE(webService.ParseDesktop(R"({"serverId":"c","serverName":"C"})"));
  // Ids are compared exactly.
  ASSERT_TRUE(webService.ParseDesktop(R"({"serverId":"B","serverName":"upper"})"));
  const DesktopList& list = webService.account.desktops;
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.At(0).desktopName, "A2");
  EXPECT_EQ(list.At(0).computerNumber, 4);
  EXPECT_EQ(list.At(1).desktopName, "B");
  EXPECT_EQ(list.At(2).desktopId, "c");
  EXPECT_EQ(list.At(3).desktopId, "B");
  EXPECT_EQ(webService.desktopInfo.desktopName, "upper");
  EXPECT_EQ(list.FindDesktop("b")->desktopName, "B");
  // FindDesktop returns a pointer into the list, or nullptr when no id matches.
  EXPECT_EQ(list.FindDesktop("z"), nullptr);
}

TEST(WebServiceState, SystemMessage) {
  WebServiceState webService("https://h");
  ASSERT_TRUE(webService.ParseSystemMessage(
      R"({"code":2,"returnStatus":5,"message":"Maintenance tonight","messageNumber":12})"));
  EXPECT_EQ(webService.systemMessage.code, kSystemMessageShow);
  EXPECT_EQ(webService.systemMessage.returnStatus, 5);
  EXPECT_EQ(webService.systemMessage.message, "Maintenance tonight");
  EXPECT_EQ(webService.systemMessage.messageNumber, 12);
  // With no "code", the code falls back to kSystemMessageNone and messageNumber to -1.
  ASSERT_TRUE(webService.ParseSystemMessage(R"({"message":"no code"})"));
  EXPECT_EQ(webService.systemMessage.code, kSystemMessageNone);
  EXPECT_EQ(webService.systemMessage.messageNumber, -1);
}

TEST(WebServiceState, ErrorPages) {
  struct Case {
    const char* body;
    bool ok;
    const char* title;
    const char* text;
  };
  // A missing body leaves the text empty, and body text without a title is not taken either. Tag
  // names match exactly, so "<HTML>" is read but yields nothing. A child element inside body or
  // title, an unclosed element or non-XML input makes the read fail. CDATA text is returned
  // unescaped.
  const Case cases[] = {
      {"<html><head><title>Not found</title></head><body>No such account</body></html>", true,
       "Not found", "No such account"},
      {"<!DOCTYPE html>\n<html><head><title>T</title></head><body><![CDATA[a<b]]></body></html>",
       true, "T", "a<b"},
      {"<html><head><title>T</title></head></html>", true, "T", ""},
      {"<html><body>text without title</body></html>", true, "", ""},
      {"<HTML><head><title>T</title></head></HTML>", true, "", ""},
      {"<html><head><title>T</title></head><body><p>x</p></body></html>", false, "T", ""},
      {"<html><head><title><b>T</b></title></head></html>", false, "", ""},
      {"<html><head><title>T</title></head><body>unclosed", false, "", ""},
      {"not xml at all", false, "", ""},
      {"", false, "", ""},
  };
  // 100000 nested elements are read successfully; unlike the JSON readers, depth alone does not
  // refuse an error page.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  WebServiceState deepWebService("https://h");
  EXPECT_TRUE(deepWebService.ParseErrorPage(deep));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WebServiceState webService("https://h");
    // In every case that succeeds, the stale title is overwritten, even by an empty one.
    webService.errorPage.errorTitle = "stale";
    EXPECT_EQ(webService.ParseErrorPage(c.body), c.ok);
    if (c.ok) {
      EXPECT_EQ(webService.errorPage.errorTitle, c.title);
      EXPECT_EQ(webService.errorPage.errorText, c.text);
    }
  }
}

TEST(WebServiceState, DispatchersChooseTheReaderByStatus) {
  WebServiceState webService("https://h");
  const std::string page = "<html><head><title>Gone</title></head><body>x</body></html>";
  // Status 200 reads an account and 201 a system message. 404 for accounts and 409 for desktops
  // read an error page.
  EXPECT_TRUE(webService.ParseAccountExchange(R"({"userUniqueId":"u"})", 200));
  EXPECT_TRUE(webService.ParseAccountExchange(R"({"code":1})", 201));
  EXPECT_TRUE(webService.ParseAccountExchange(page, 404));
  EXPECT_TRUE(webService.ParseDesktopExchange(page, 409));
  EXPECT_TRUE(webService.ParseDesktopExchange(R"({"serverId":"s"})", 200));
  // Any other status returns false without reading, which leaves the values checked below in
  // place.
  for (int status : {0, -1, 202, 401, 500}) {
    EXPECT_FALSE(webService.ParseAccountExchange(R"({"userUniqueId":"other"})", status));
    EXPECT_FALSE(webService.ParseDesktopExchange(R"({"serverId":"other"})", status));
  }
  EXPECT_EQ(webService.account.userUniqueId, "u");
  EXPECT_EQ(webService.systemMessage.code, 1);
  EXPECT_EQ(webService.errorPage.errorTitle, "Gone");
  EXPECT_EQ(webService.desktopInfo.desktopId, "s");
}

TEST(WebServiceState, Addresses) {
  WebServiceState webService("https://gate.example:443");
  // "@", ".", "-", "_" and "~" pass through unescaped.
  EXPECT_EQ(webService.FindAccountUrl("ann.b@mail.example"),
            "https://gate.example:443/gateway/find/account/ann.b@mail.example");
  EXPECT_EQ(webService.AccountUrl("u-1_x~"), "https://gate.example:443/gateway/api/account/u-1_x~");
  // Values from outside cannot change the path or add a query.
  EXPECT_EQ(webService.DesktopUrl("../a b?c#/%"),
            "https://gate.example:443/gateway/api/server/..%2Fa%20b%3Fc%23%2F%25");
  EXPECT_EQ(webService.DesktopUrl(".."), "https://gate.example:443/gateway/api/server/%2E%2E");
}

TEST(WebServiceState, UpdateBody) {
  EXPECT_EQ(BuildDesktopUpdateBody("7", "u1", 12, "0-00112233AABB", kProductIdentifier),
            R"({"serverId":"7","userUniqueId":"u1","computerId":12,"osId":"0-00112233AABB",)"
            R"("productId":"OVD","oldGateWayRecord":true})");
  // The quote in the id is escaped, the largest unsigned 32-bit computer id is written as is, and
  // "oldGateWayRecord":true always ends the body.
  EXPECT_EQ(BuildDesktopUpdateBody("a\"b", "u", 4294967295u, "o", "OVD"),
            R"({"serverId":"a\"b","userUniqueId":"u","computerId":4294967295,"osId":"o",)"
            R"("productId":"OVD","oldGateWayRecord":true})");
}

}  // namespace
}  // namespace orvane
