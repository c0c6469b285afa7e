/*
 * Small shared helpers for window titles, icons, the busy cursor and button pictures.
 */
#include "widgets/window_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPixmap>

#include "base/skin.h"

namespace orvane {

QString TitleText(const std::string& text) {
  return Q(text).remove(QChar(0x00AD));
}

QIcon ThemeIcon(const QString& themeName, const QString& fallbackFile) {
  if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
  const QString path = QCoreApplication::applicationDirPath() + "/icons/" + fallbackFile;
  if (QFile::exists(path)) return QIcon(path);
  // Neither the theme nor the bundled file has it: the theme lookup's result is returned as it is.
  return QIcon::fromTheme(themeName);
}

QIcon SkinIcon() {
  const std::string& ico = Skin().IconIco();
  if (Skin().Loaded() && !ico.empty()) {
    QPixmap picture;
    // The skin's ICO data is decoded in memory; when decoding fails, the application's icon is
    // used, as without a skin.
    if (picture.loadFromData(reinterpret_cast<const uchar*>(ico.data()),
                             static_cast<uint>(ico.size()), "ICO")) {
      return QIcon(picture);
    }
  }
  return QApplication::windowIcon();
}

void SetWaitCursor() {
  // Only one override is pushed, however often this is called while it stands.
  if (QApplication::overrideCursor() == nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Pops every stacked override cursor, also ones other code pushed: two nested pushes take two
// restores.
void SetNormalCursor() {
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void SetButtonGlyph(QAbstractButton* button, bool enabled, const QList<QIcon>& images,
                    int enabledIndex, int disabledIndex) {
  const int index = enabled ? enabledIndex : disabledIndex;
  if (index >= 0 && index < images.size()) button->setIcon(images[index]);
  button->setEnabled(enabled);
}

}  // namespace orvane
