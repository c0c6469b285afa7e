/*
 * Escapes text for HTML or XML content by replacing markup characters with entities and copying
 * the other allowed bytes.
 */
#include "base/markup_text.h"

namespace orvane {

std::string MarkupText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes with the high bit set pass through, so UTF-8 sequences stay whole.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

}  // namespace orvane
