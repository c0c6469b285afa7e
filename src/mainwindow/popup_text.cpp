/*
 * Turns service-link texts into popup parts and lays them out. ParsePopupText strips an optional
 * tag, then SplitIconPrefix strips the icon prefix. WrapText splits at line breaks and fills each
 * line word by word, counting UTF-8 characters, not bytes; UnwrapText joins the lines again.
 * PopupBlink counts its blink steps against kLastStep.
 */
#include "mainwindow/popup_text.h"

#include <cctype>
#include <vector>

namespace orvane {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  // For example, "  hi \n" gives "hi", and a text of blanks only gives an empty view.
  return s.substr(first, last - first + 1);
}

bool StartsWithTag(std::string_view s, std::string_view tag) {
  if (s.size() < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    // Only the text's character is upper-cased, so the tag must be passed in upper case. "rg",
    // "Rg" and "RG" all match "RG".
    if (std::toupper(static_cast<unsigned char>(s[i])) != tag[i]) return false;
  }
  return true;
}

// Characters on screen, not bytes: continuation bytes of UTF-8 do not count.
std::size_t DisplayLength(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    // Bytes of the form 10xxxxxx are skipped: the two-byte "é" counts as one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

void WrapLine(std::string_view line, std::size_t width, std::vector<std::string>& out) {
  std::string current;
  std::size_t currentLength = 0;
  // The first word of a line is taken whatever its length, so a word longer than width stands
  // alone and is never cut.
  bool any = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto start = line.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    auto end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(start, end - start);
    const std::size_t wordLength = DisplayLength(word);
    pos = end;
    if (!any) {
      current.assign(word);
      currentLength = wordLength;
      any = true;
    } else if (currentLength + 1 + wordLength <= width) {
      current += ' ';
      current.append(word);
      currentLength += 1 + wordLength;
    } else {
      out.push_back(std::move(current));
      current.assign(word);
      currentLength = wordLength;
    }
  }
  // The push happens even when the line had no words, so blank lines of the text stay as empty
  // lines.
  out.push_back(std::move(current));
}

}  // namespace

IconText SplitIconPrefix(std::string_view text) {
  IconText result;
  // Unlike the tags, this prefix is case-sensitive. A text shorter than three characters gives a
  // shorter substring, which cannot match.
  if (text.substr(0, 3) != "ico") {
    result.message.assign(text);
    return result;
  }
  // A text of exactly "ico" gets kind '\0' and takes the default branch.
  const char kind = text.size() > 3 ? text[3] : '\0';
  std::size_t cut = 4;
  switch (kind) {
    case 'I':
      break;
    case 'W':
      result.icon = NoticeIcon::kWarning;
      break;
    case 'E':
      result.icon = NoticeIcon::kError;
      break;
    default:
      // An unknown letter stays in the message: "icoXhi" gives "Xhi" with the information icon.
      cut = 3;
  }
  result.message.assign(text.substr(cut));
  return result;
}

PopupText ParsePopupText(std::string_view text) {
  PopupText result;
  // "RG" is checked before "RN", each once. In "RGRNicoW..." the later "RN" overwrites the tag,
  // while in "RNRG..." the "RG" stays in the text.
  if (StartsWithTag(text, "RG")) {
    result.tag = "RG";
    text.remove_prefix(2);
  }
  if (StartsWithTag(text, "RN")) {
    result.tag = "RN";
    text.remove_prefix(2);
  }
  IconText split = SplitIconPrefix(text);
  result.icon = split.icon;
  result.message = std::move(split.message);
  return result;
}

std::string WrapText(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The <= bound lets an empty text still produce one empty line; the loop always ends through the
  // break.
  while (pos <= text.size()) {
    auto end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    WrapLine(text.substr(pos, end - pos), width, lines);
    if (end == text.size()) break;
    // CR LF is one line break.
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) result += '\n';
    result += Trim(lines[i]);
  }
  // A break at the end of the text would only leave an empty last line.
  while (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

std::string UnwrapText(std::string_view text) {
  std::string joined(text);
  for (char& c : joined) {
    // Each CR and LF becomes its own space, so "a\r\nb" becomes "a  b"; WrapText later reduces the
    // run to one space.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return std::string(Trim(joined));
}

void PopupBlink::Start(bool replacing) {
  // When replacing, seven ticks toggle the icon from step 0 to 7, and the eighth tick stops it
  // visible. A fresh popup starts at step 6, so it hides for one tick and then shows again.
  step_ = replacing ? 0 : kLastStep - 1;
  running_ = true;
  iconVisible_ = true;
}

bool PopupBlink::Tick() {
  if (!running_) return false;
  // The ending tick goes through Stop, which makes the icon visible again.
  if (step_ >= kLastStep) {
    Stop();
    return false;
  }
  iconVisible_ = !iconVisible_;
  ++step_;
  return true;
}

void PopupBlink::Stop() {
  running_ = false;
  iconVisible_ = true;
  step_ = kLastStep;
}

}  // namespace orvane
