#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Switching the language while the program runs. SwitchLanguage loads the language, stores it as
// the user's choice in [Desktop] lang and has every window apply its texts at once: it sends
// QEvent::LanguageChange to each window, which passes it on to its child widgets and windows.
// The main window, the page frames it holds, the tool dialogs, the options pages and the export
// progress window answer it with their text routine; any other window that shows language texts
// while the language may change answers it in its changeEvent the same way. Loading the
// toolkit's translation makes the toolkit post the same event to the windows once more, so a text
// routine must give the same result when it runs twice.
//
// Returns false, changing nothing, when the language file has no such language. `error` gets the
// error of storing the choice (the language is switched anyway), empty when it was stored.
bool SwitchLanguage(std::string_view name, std::string& error);

// Sends QEvent::LanguageChange to every window, as SwitchLanguage does after loading.
void ApplyTextsEverywhere();

// Gives the toolkit's own texts (the buttons of message boxes, file dialogs, edit menus) the
// current language, from the toolkit's translations when they are installed; English otherwise.
// Makes the language's locale the default one, so day names and dates follow the language.
// Run at start and by SwitchLanguage.
void LoadToolkitTranslation();

}  // namespace orvane
