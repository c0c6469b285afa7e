#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QAbstractButton;

namespace orvane {

// An icon of the desktop's icon theme (freedesktop name), or the bundled picture
// <program folder>/icons/<fallbackFile> when the theme has none.
QIcon ThemeIcon(const QString& themeName, const QString& fallbackFile);

// Gives the button the picture for its state from an image list and enables or disables it.
// An index outside the list leaves the picture unchanged.
void SetButtonGlyph(QAbstractButton* button, bool enabled, const QList<QIcon>& images,
                    int enabledIndex, int disabledIndex);

}  // namespace orvane
