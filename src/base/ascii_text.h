#pragma once

#include <string>
#include <string_view>

namespace orvane {

// UTF-8 text in Latin letters without accents (ICU's Any-Latin; Latin-ASCII transliteration), for
// places that draw only ASCII: "Запись" becomes "Zapis'", "Démarré à" "Demarre a". Characters
// that have no such form stay as they are; text that is not UTF-8 comes back unchanged.
std::string AsciiTransliteration(std::string_view utf8);

}  // namespace orvane
