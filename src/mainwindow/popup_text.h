#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Icon of a popup or message box; the value is also the index into the popup icon list.
enum class NoticeIcon { kInformation = 0, kWarning = 1, kError = 2 };

// A text from the service link split into its icon and the message. "icoI", "icoW" and "icoE"
// select the icon; any other "ico" start loses only those three letters and means information.
struct IconText {
  NoticeIcon icon = NoticeIcon::kInformation;
  std::string message;
};
IconText SplitIconPrefix(std::string_view text);

// A popup text: an optional withdrawal tag ("RG" then "RN", any case) before the icon prefix.
struct PopupText {
  std::string tag;  // "RG", "RN" or empty
  NoticeIcon icon = NoticeIcon::kInformation;
  std::string message;
};
PopupText ParsePopupText(std::string_view text);

// Word wrap for the popup label: words (cut at spaces and line breaks) fill a line up to `width`
// characters, a line break in the text ends the line, a longer word stands alone on its line.
// Lines are trimmed and joined with LF; no text is dropped.
std::string WrapText(std::string_view text, std::size_t width);

// The reverse step before wrapping for another width: lines joined with spaces, trimmed.
std::string UnwrapText(std::string_view text);

// Blinking of the popup icon, one Tick per 500 ms: a popup that replaces a shown one blinks seven
// times, a fresh one flashes once. The icon is visible whenever blinking is not running.
class PopupBlink {
 public:
  void Start(bool replacing);
  // One step; false when blinking has ended (the timer then stops).
  bool Tick();
  void Stop();
  bool Running() const { return running_; }
  bool IconVisible() const { return iconVisible_; }

 private:
  static constexpr int kLastStep = 7;
  int step_ = kLastStep;
  bool running_ = false;
  bool iconVisible_ = true;
};

}  // namespace orvane
