/*
 * Tests for the service state view helpers. DecideServiceStateDisplay maps the new and previous
 * state numbers, the failure pop-up flag and the registration state to a status key, the on/off
 * button's flags, and whether to queue or close the pop-up. ViewerCountText picks the plural form
 * for the locale. OnOffButtonState reports a repaint only when its pair of flags changes.
 */
#include "mainwindow/service_state_view.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ServiceStateDisplayTest, Table) {
  using R = RegistrationState;
  struct Case {
    uintptr_t state;
    uintptr_t previous;
    bool failurePopup;
    R reg;
    std::string key;
    bool enabled, online, queueFailure, closePopup;
  };
  // In these rows, state 1 queues a failure pop-up with an empty key only while failurePopup is
  // set. A kAccountPages or kStarting registration disables the button that kWorking enables.
  // States 0 and 77 both fall to "sta_2".
  const Case cases[] = {
      {1, 3, true, R::kWorking, "", false, false, true, false},
      {1, 3, false, R::kWorking, "sta_4a", false, false, false, false},
      {2, 3, false, R::kWorking, "sta_9", true, false, false, false},
      {2, 3, false, R::kAccountPages, "sta_9", false, false, false, false},
      // Only a change to on-line or to not connected closes the pop-up.
      {3, 0, false, R::kWorking, "sta_6", true, true, false, true},
      {3, 2, false, R::kWorking, "sta_6", true, true, false, true},
      {3, 1, false, R::kStarting, "sta_6", false, true, false, true},
      {3, 3, false, R::kWorking, "sta_6", true, true, false, false},
      {3, 3, true, R::kWorking, "sta_6", true, true, false, false},
      {4, 3, false, R::kWorking, "sta_5", false, false, false, true},
      {4, 3, true, R::kWorking, "sta_5", false, false, false, false},
      {4, 4, false, R::kWorking, "sta_5", false, false, false, false},
      {0, 3, false, R::kWorking, "sta_2", false, false, false, false},
      {77, 3, false, R::kWorking, "sta_2", false, false, false, false},
  };
  for (const auto& c : cases) {
    const auto d = DecideServiceStateDisplay(c.state, c.previous, c.failurePopup, c.reg);
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " after " << c.previous << " popup " << c.failurePopup);
    EXPECT_EQ(d.statusKey, c.key);
    EXPECT_EQ(d.buttonEnabled, c.enabled);
    EXPECT_EQ(d.buttonOnline, c.online);
    EXPECT_EQ(d.queueFailurePopup, c.queueFailure);
    EXPECT_EQ(d.closePopup, c.closePopup);
  }
}

TEST(ServiceStateDisplayTest, ViewerCountTakesThePluralFormOfTheLanguage) {
  // Wraps each key in angle brackets so the expected text shows which plural key was picked.
  const TextLookup text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  const struct {
    const char* locale;
    intptr_t clients;
    const char* shown;
  } cases[] = {
      {"en", -1, " "},
      {"ru", -7, " "},
      {"en", 0, " <cli_1>"},
      {"ru", 0, " <cli_1>"},
      {"en", 1, " 1 <cli_2>"},
      {"en", 2, " 2 <cli_3>"},
      {"en", 21, " 21 <cli_3>"},
      {"", 1, " 1 <cli_2>"},  // a language without a locale counts as English
      {"de", 3, " 3 <cli_3>"},
      {"fr", 1, " 1 <cli_2>"},
      {"nl", 4, " 4 <cli_3>"},
      {"ru", 1, " 1 <cli_2>"},
      {"ru", 2, " 2 <cli_few>"},
      {"ru", 4, " 4 <cli_few>"},
      {"ru", 5, " 5 <cli_3>"},
      {"ru", 11, " 11 <cli_3>"},
      {"ru", 12, " 12 <cli_3>"},
      {"ru", 21, " 21 <cli_2>"},
      {"ru", 22, " 22 <cli_few>"},
      {"ru", 111, " 111 <cli_3>"},
      {"xx", 1, " 1 <cli_3>"},  // unknown rules: the general form
  };
  // Negative counts give a single blank, and zero gives the cli_1 key with no number. For "ru",
  // numbers ending in 2 to 4 take cli_few except 12 to 14, and 21 takes the singular cli_2 while
  // 11 and 111 take the general cli_3. The unknown "xx" gives cli_3 even for 1.
  for (const auto& c : cases) {
    EXPECT_EQ(ViewerCountText(c.clients, text, c.locale), c.shown) << c.locale << " " << c.clients;
  }
}

// Set returns true only when its two flags differ from the stored ones. The initial state equals
// (false, false), so the first Set(false, false) reports no change.
TEST(OnOffButtonStateTest, RepaintsOnlyOnChange) {
  OnOffButtonState b;
  EXPECT_EQ(b.ImageIndex(), 2);
  // In the calls below, image 0 goes with (true, true), 1 with (false, true) and 2 with (false,
  // false).
  EXPECT_FALSE(b.Set(false, false));
  EXPECT_TRUE(b.Set(true, true));
  EXPECT_EQ(b.ImageIndex(), 0);
  EXPECT_EQ(b.CaptionKey(), "sta_6");
  EXPECT_EQ(b.HintKey(), "sta_13");
  EXPECT_FALSE(b.Set(true, true));
  EXPECT_TRUE(b.Set(false, true));
  EXPECT_EQ(b.ImageIndex(), 1);
  EXPECT_EQ(b.HintKey(), "sta_14");
  EXPECT_TRUE(b.Set(false, false));
  EXPECT_EQ(b.ImageIndex(), 2);
  EXPECT_EQ(b.CaptionKey(), "sta_9");
  // ClickCommand depends only on its argument, so it is called on the type without a button.
  EXPECT_EQ(OnOffButtonState::ClickCommand(true), "PO0");
  EXPECT_EQ(OnOffButtonState::ClickCommand(false), "PO1");
}

}  // namespace
}  // namespace orvane
