#include "widgets/language_switch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "base/l10n.h"

namespace orvane {

bool SwitchLanguage(std::string_view name, std::string& error) {
  if (!ChooseProgramLanguage(name, error)) return false;
  ApplyTextsEverywhere();
  return true;
}

void ApplyTextsEverywhere() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // A window with a parent gets the event from its parent, once.
    if (window->parentWidget() != nullptr) continue;
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

}  // namespace orvane
