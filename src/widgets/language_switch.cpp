#include "widgets/language_switch.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <memory>

#include "base/l10n.h"

namespace orvane {

bool SwitchLanguage(std::string_view name, std::string& error) {
  if (!ChooseProgramLanguage(name, error)) return false;
  LoadToolkitTranslation();
  ApplyTextsEverywhere();
  return true;
}

void LoadToolkitTranslation() {
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const std::string locale = L10n().Locale();
  if (locale.empty()) return;
  // Day names and date formats of the program's own windows follow its language too, not the
  // desktop's.
  QLocale::setDefault(QLocale(QString::fromStdString(locale)));
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QString::fromStdString(locale)), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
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
