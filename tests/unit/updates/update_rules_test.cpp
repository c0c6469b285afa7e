/*
 * Checks the update helpers, which take their inputs as values. The checks cover when an automatic
 * check is due, the 17-digit check-time text, comparing and showing versions, choosing the news
 * language, cache-busting URLs, accepting page addresses, recognising a real update source and
 * filling in %N placeholders. They also cover parsing the update feed's XML into an UpdateFeed,
 * and the CatalogueProblem test, which writes camera catalogue files to a temporary folder and
 * validates them.
 */
#include <gtest/gtest.h>

#include "base/settings_catalogue.h"

#include <fstream>

#include "support/temp_dir.h"
#include "updates/catalogue_check.h"
#include "updates/update_feed.h"
#include "updates/update_rules.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(UpdateRules, AnAutomaticCheckRunsSevenWholeDaysAfterTheLastOne) {
  // The text is year, month, day, hour, minute and second followed by three millisecond digits, so
  // 45 ms later ends in "045".
  const SystemTime now = *ParseCheckTime("20260315120000000");
  // Six days and 23 hours is too soon, while exactly seven days runs. A last check six days in the
  // future counts as too soon. An empty or unreadable last time runs. With automatic checking off,
  // the result is kDisabled. A forced check or a non-automatic one runs whatever the last time
  // was.
  struct Case {
    bool automatic, forced, autoCheck;
    std::string last;
    AutoCheckDecision want;
  } cases[] = {
      {true, false, true, CheckTimeText(now - 6 * 24h - 23h), AutoCheckDecision::kTooSoon},
      {true, false, true, CheckTimeText(now - 7 * 24h), AutoCheckDecision::kRun},
      {true, false, true, CheckTimeText(now + 6 * 24h),
       AutoCheckDecision::kTooSoon},  // clock moved back
      {true, false, true, "", AutoCheckDecision::kRun},
      {true, false, true, "2026031512", AutoCheckDecision::kRun},  // unreadable counts as none
      {true, false, true, "2026131512000000x", AutoCheckDecision::kRun},
      {true, false, false, "", AutoCheckDecision::kDisabled},
      {true, true, false, CheckTimeText(now), AutoCheckDecision::kRun},    // forced at start
      {false, false, false, CheckTimeText(now), AutoCheckDecision::kRun},  // the Update command
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideCheck(c.automatic, c.forced, c.autoCheck, c.last, now), c.want) << c.last;
  EXPECT_EQ(CheckTimeText(now), "20260315120000000");
  EXPECT_EQ(CheckTimeText(now + 45ms), "20260315120000045");
}

TEST(UpdateRules, VersionsCompareAsNineCharacterTextsAndShowThreeNumbers) {
  // Both texts must have nine characters, or the result is kIncorrect. They compare as text, so
  // "2012a6250" is newer than "201206250" because 'a' sorts after '0'.
  EXPECT_EQ(CompareVersion("201206250", "201206250"), VersionVerdict::kNotNewer);
  EXPECT_EQ(CompareVersion("201206250", "201206251"), VersionVerdict::kNewer);
  EXPECT_EQ(CompareVersion("201206250", "2012a6250"), VersionVerdict::kNewer);  // as text
  EXPECT_EQ(CompareVersion("201206250", "201106250"), VersionVerdict::kNotNewer);
  EXPECT_EQ(CompareVersion("201206250", "2012062500"), VersionVerdict::kIncorrect);
  EXPECT_EQ(CompareVersion("201206250", ""), VersionVerdict::kIncorrect);
  struct Case {
    const char* dotted;
    const char* shown;
  } cases[] = {{"2.1.0.345", "2.1 (345)"}, {"2.1.7", "2.1 (7)"}, {"3", "3.0 (0)"},
               {"x.5.y.z", "0.5 (0)"},     {"", "0.0 (0)"},      {"1.2.3.4.5", "1.2 (3)"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatVersion("%1.%2 (%3)", VersionNumbers(c.dotted)), c.shown) << c.dotted;
  // Only %1 to %3 are replaced; %4 and a lone % are left as they are.
  EXPECT_EQ(FormatVersion("v%1 %4 100%", {1, 2, 3}), "v1 %4 100%");
}

TEST(UpdateRules, NewsLanguageUrlsAndPageAddresses) {
  // Language names match exactly and with case, and any other name falls back to "en".
  EXPECT_EQ(NewsLanguageCode("German"), "de");
  EXPECT_EQ(NewsLanguageCode("Flemish"), "fl");
  EXPECT_EQ(NewsLanguageCode("Dutch"), "en");
  EXPECT_EQ(NewsLanguageCode("german"), "en");

  // Ten characters are appended after '?', or after '&' when the URL already has a query.
  const std::string plain = CacheBustedUrl("https://h/u.xml", 7);
  ASSERT_EQ(plain.size(), std::string("https://h/u.xml?").size() + 10);
  EXPECT_EQ(plain.rfind("https://h/u.xml?", 0), 0u);
  EXPECT_EQ(plain.find_first_not_of("012345678", 16), std::string::npos);
  EXPECT_EQ(CacheBustedUrl("https://h/u.xml?a=1", 7).substr(0, 20), "https://h/u.xml?a=1&");

  // Accepted addresses need an http or https scheme, in either case, and a host without spaces.
  // Other schemes, a bare path, an empty host or empty text are refused.
  for (const char* good : {"https://www.example.org/download", "HTTP://host"})
    EXPECT_TRUE(IsWebAddress(good)) << good;
  for (const char* bad : {"file:///etc/passwd", "/usr/bin/xterm", "https://", "http:///x",
                          "javascript:alert(1)", "https://host/a b", ""})
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

TEST(UpdateRules, OnlyAFeedOtherThanThePlaceholderIsAnUpdateSource) {
  // Blank text, or the placeholder URL even when surrounded by spaces, is not an update source.
  EXPECT_FALSE(UpdateSourceSet(""));
  EXPECT_FALSE(UpdateSourceSet("  "));
  EXPECT_FALSE(UpdateSourceSet(cfg::kDefaultUpdateUrl));
  EXPECT_FALSE(UpdateSourceSet(" " + std::string(cfg::kDefaultUpdateUrl) + " "));
  EXPECT_TRUE(UpdateSourceSet("https://updates.home.example/updates.xml"));

  EXPECT_EQ(FillIn("from %1:\n%2 (100%)", {"https://u", "refused"}),
            "from https://u:\nrefused (100%)");
  // Missing arguments leave their %N in place.
  EXPECT_EQ(FillIn("%2 %3 %", {"a", "b"}), "b %3 %");
}

TEST(UpdateFeed, ItemsAreFoundByExactNameAndTheirNewsByLanguage) {
  // Product names match with case. The first matching product wins, so the later 209999999 entry
  // is ignored. News is chosen by language, and the model file has only French news.
  const char* xml = R"(<?xml version="1.0"?>
<updates>
  <products>
    <product name="orvane desktop windows"><version>999999999</version></product>
    <product name="Orvane Desktop Windows"><version>201301010</version>
      <prodversion>2.1.0.345</prodversion><pageurl>https://site/dl</pageurl>
      <news lang="ru">ru</news><news lang="en">english</news><news lang="de">deutsch</news>
    </product>
    <product name="Orvane Desktop Windows"><version>209999999</version></product>
  </products>
  <files><file name="models.xml"><version>201301011</version><url>https://site/m.xml</url>
    <news lang="fr">fr only</news></file></files>
</updates>)";
  UpdateFeed feed;
  std::string error;
  ASSERT_TRUE(ParseUpdateFeed(xml, "de", feed, error)) << error;
  EXPECT_TRUE(feed.desktop.found);
  EXPECT_EQ(feed.desktop.version, "201301010");
  EXPECT_EQ(feed.desktop.prodversion, "2.1.0.345");
  EXPECT_EQ(feed.desktop.pageurl, "https://site/dl");
  EXPECT_EQ(feed.desktop.news, "deutsch");
  EXPECT_EQ(feed.models.url, "https://site/m.xml");
  EXPECT_EQ(feed.models.news, "");
  // Without news in the requested language the English news is used.
  ASSERT_TRUE(ParseUpdateFeed(xml, "fl", feed, error));
  EXPECT_EQ(feed.desktop.news, "english");

  // The same feed object is reused, so the found flags show that each parse resets them. A
  // different root element, empty text or text over kMaxFeedBytes fails. A bare <updates/> parses
  // with nothing found, and a product with no children still counts as found.
  struct Bad {
    std::string xml;
    bool ok;
    bool desktop, models;
  } cases[] = {
      {"<html><body>Maintenance <b>today</body>", false, false, false},
      {"", false, false, false},
      {"<feed><products/></feed>", false, false, false},
      {"<updates/>", true, false, false},
      {"<updates><products><product name=\"Orvane Desktop Windows\"/></products></updates>", true,
       true, false},
      {"<updates>" + std::string(kMaxFeedBytes, ' ') + "</updates>", false, false, false},
  };
  for (const Bad& c : cases) {
    EXPECT_EQ(ParseUpdateFeed(c.xml, "en", feed, error), c.ok) << c.xml.substr(0, 60);
    EXPECT_EQ(feed.desktop.found, c.desktop) << c.xml.substr(0, 60);
    EXPECT_EQ(feed.models.found, c.models) << c.xml.substr(0, 60);
  }
}

// CatalogueProblem returns an empty text for an installable file. A model must have a non-empty
// name and urls; truncated XML, an empty file, an oversized file and a missing file are all
// refused.
TEST(CatalogueCheck, OnlyAWellFormedCatalogueWithAModelMayBeInstalled) {
  test::TempDir dir;
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"<?xml version=\"1.0\"?><c><manufacturer name=\"A\"><model><name>M1</name>"
       "<urls><jpg>/a.jpg</jpg></urls></model></manufacturer></c>",
       true},
      {"<?xml version=\"1.0\"?><c><manufacturer name=\"A\"><model><name>M1</name></model>"
       "</manufacturer></c>",
       false},
      {"<?xml version=\"1.0\"?><c><manufacturer name=\"A\"><model><name>M1</name></model>", false},
      {"<?xml version=\"1.0\"?><c><manufacturer name=\"A\"/></c>", false},
      {"<?xml version=\"1.0\"?><c><manufacturer name=\"A\"><model><name></name>"
       "<urls><jpg>/a.jpg</jpg></urls></model>"
       "</manufacturer></c>",
       false},
      {"", false},
      {"<c><manufacturer><model><name>x</name></model></manufacturer>" +
           std::string(kMaxCatalogueBytes, ' ') + "</c>",
       false},
  };
  for (const Case& c : cases) {
    dir.write("m.xml", c.text);
    EXPECT_EQ(CatalogueProblem((dir / "m.xml").string()).empty(), c.ok) << c.text.substr(0, 80);
  }
  EXPECT_FALSE(CatalogueProblem((dir / "absent.xml").string()).empty());
}

}  // namespace
}  // namespace orvane
