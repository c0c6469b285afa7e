/*
 * Tests for the pop-up text helpers. ParsePopupText strips leading two-letter tags (case ignored,
 * last one kept) and an "ico" prefix whose next letter picks the icon. SplitIconPrefix reads only
 * the icon prefix. WrapText and UnwrapText break text into lines and join it again. PopupBlink
 * counts icon toggles until the blink stops.
 */
#include "mainwindow/popup_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(PopupTextTest, TagsAndIconPrefixes) {
  struct Case {
    std::string text;
    std::string tag;
    NoticeIcon icon;
    std::string message;
  };
  const Case cases[] = {
      {"RNicoEService stopped", "RN", NoticeIcon::kError, "Service stopped"},
      {"rgicoWLow disc", "RG", NoticeIcon::kWarning, "Low disc"},
      {"RGRNicoIhello", "RN", NoticeIcon::kInformation, "hello"},
      {"icoXfoo", "", NoticeIcon::kInformation, "Xfoo"},
      {"ico", "", NoticeIcon::kInformation, ""},
      {"icoeLower case kind", "", NoticeIcon::kInformation, "eLower case kind"},
      {"plain text", "", NoticeIcon::kInformation, "plain text"},
      {"R", "", NoticeIcon::kInformation, "R"},
      {"", "", NoticeIcon::kInformation, ""},
  };
  for (const auto& c : cases) {
    const PopupText p = ParsePopupText(c.text);
    EXPECT_EQ(p.tag, c.tag) << c.text;
    EXPECT_EQ(p.icon, c.icon) << c.text;
    EXPECT_EQ(p.message, c.message) << c.text;
  }
}

// With tags in front, the "ico" prefix is not at the start, so SplitIconPrefix returns the whole
// text with the information icon.
TEST(PopupTextTest, MessageBoxPrefixIgnoresTags) {
  const IconText t = SplitIconPrefix("RNicoEtext");
  EXPECT_EQ(t.icon, NoticeIcon::kInformation);
  EXPECT_EQ(t.message, "RNicoEtext");
  EXPECT_EQ(SplitIconPrefix("icoWdisc").icon, NoticeIcon::kWarning);
}

TEST(WrapTextTest, Cases) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  // A word longer than the width is kept whole on its own line rather than split.
  const std::string longWord(61, 'x');
  const Case cases[] = {
      {"one two three", 7, "one two\nthree"},
      {"one two three", 100, "one two three"},
      {longWord, 20, longWord},
      {"a " + longWord + " b", 20, "a\n" + longWord + "\nb"},
      {"first\r\nsecond line  here", 11, "first\nsecond line\nhere"},
      {"  padded   words  ", 70, "padded words"},
      {"para\n\nnext\n", 70, "para\n\nnext"},
      // Width counts characters, not bytes.
      {"\xC3\xA9\xC3\xA9\xC3\xA9 abc", 7, "\xC3\xA9\xC3\xA9\xC3\xA9 abc"},
  };
  // The cases also show CRLF turned into a single break, runs of blanks collapsed and trimmed, an
  // empty line between paragraphs kept, and a trailing newline dropped.
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.wrapped) << c.text;
}

TEST(WrapTextTest, RewrapKeepsEveryWord) {
  const std::string text =
      "The local service reports that the camera number two stopped sending "
      "pictures; check its cable and power supply, then try again.";
  const std::string narrow = WrapText(text, 30);
  // Walks the wrapped text one line at a time. The last line has no newline, so find returns npos
  // and is clamped to the size.
  for (std::size_t start = 0; start < narrow.size();) {
    const auto end = std::min(narrow.find('\n', start), narrow.size());
    EXPECT_LE(end - start, 30u);
    start = end + 1;
  }
  // Unwrapping must give back the exact original, and re-wrapping it wider than its length must
  // leave it unchanged.
  EXPECT_EQ(UnwrapText(narrow), text);
  EXPECT_EQ(WrapText(UnwrapText(narrow), 200), text);
}

// Runs a blink to its end and returns the number of visibility changes and the number of ticks on
// which the icon was hidden.
TEST(PopupBlinkTest, FreshFlashesOnceReplacementBlinksSevenTimes) {
  auto countHidden = [](bool replacing) {
    PopupBlink blink;
    blink.Start(replacing);
    int toggles = 0;
    int hiddenTicks = 0;
    bool last = blink.IconVisible();
    // Tick returns false once the blink is over. The cap of twenty toggles ends the loop if it
    // never stops.
    while (blink.Tick()) {
      if (blink.IconVisible() != last) ++toggles;
      if (!blink.IconVisible()) ++hiddenTicks;
      last = blink.IconVisible();
      if (toggles > 20) break;
    }
    EXPECT_TRUE(blink.IconVisible());
    EXPECT_FALSE(blink.Running());
    return std::pair(toggles, hiddenTicks);
  };
  // A fresh pop-up hides the icon for one tick and shows it again. A replacement toggles seven
  // times, four of those ticks hidden, and both end with the icon shown.
  EXPECT_EQ(countHidden(false), std::pair(1, 1));
  EXPECT_EQ(countHidden(true), std::pair(7, 4));
}

}  // namespace
}  // namespace orvane
