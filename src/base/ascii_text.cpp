/*
 * Transliterates UTF-8 text to ASCII with one lazily built ICU transliterator, which every call
 * shares under a mutex.
 */
#include "base/ascii_text.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace orvane {

std::string AsciiTransliteration(std::string_view utf8) {
  // Making the transliterator parses its rules: once per process. Its use is not thread-safe.
  static std::mutex mutex;
  static std::unique_ptr<icu::Transliterator> toAscii;
  static bool tried = false;
  std::lock_guard lock(mutex);
  // tried stays true after a failed creation, so the failure is not retried and every later call
  // returns the text unchanged.
  if (!tried) {
    tried = true;
    UErrorCode status = U_ZERO_ERROR;
    toAscii.reset(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) toAscii.reset();
  }
  if (!toAscii) return std::string(utf8);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  toAscii->transliterate(text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace orvane
