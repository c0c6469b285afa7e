/*
 * Two small window helpers: one looks up a theme icon with a bundled-file fallback, the other
 * picks a button's picture by its enabled state.
 */
#include "mainwindow/gui/window_helpers.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>

namespace orvane {

QIcon ThemeIcon(const QString& themeName, const QString& fallbackFile) {
  if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
  const QString path = QCoreApplication::applicationDirPath() + "/icons/" + fallbackFile;
  if (QFile::exists(path)) return QIcon(path);
  // When neither the theme nor the file has the picture, the plain theme lookup is returned as the
  // last resort.
  return QIcon::fromTheme(themeName);
}

void SetButtonGlyph(QAbstractButton* button, bool enabled, const QList<QIcon>& images,
                    int enabledIndex, int disabledIndex) {
  const int index = enabled ? enabledIndex : disabledIndex;
  if (index >= 0 && index < images.size()) button->setIcon(images[index]);
  // The enabled state is set even when an out-of-range index left the picture unchanged.
  button->setEnabled(enabled);
}

}  // namespace orvane
