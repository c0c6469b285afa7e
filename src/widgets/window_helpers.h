#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <string>

class QAbstractButton;

namespace orvane {

// A text of the program (UTF-8) as a Qt string, e.g. of a language text.
inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A language text as a window title: without the soft hyphens that mark where the same text may
// break in a narrow label (a title is never wrapped, and some window managers draw them).
QString TitleText(const std::string& text);

// The skin's window icon, or the application's own icon without skin.
QIcon SkinIcon();

// The busy cursor while the panel waits for the local service, and back to normal.
void SetWaitCursor();
void SetNormalCursor();

// An icon of the desktop's icon theme (freedesktop name), or the bundled picture
// <program folder>/icons/<fallbackFile> when the theme has none.
QIcon ThemeIcon(const QString& themeName, const QString& fallbackFile);

// Gives the button the picture for its state from an image list and enables or disables it.
// An index outside the list leaves the picture unchanged.
void SetButtonGlyph(QAbstractButton* button, bool enabled, const QList<QIcon>& images,
                    int enabledIndex, int disabledIndex);

}  // namespace orvane
