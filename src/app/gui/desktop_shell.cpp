/*
 * Opens a target through Qt's desktop services, reading a leading '/' as a local path and anything
 * else as a URL.
 */
#include "app/gui/desktop_shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace orvane {

bool DesktopShell::Open(const std::string& target) {
  const QString text = QString::fromStdString(target);
  const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
  // An invalid or empty URL gives false without reaching openUrl.
  return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

}  // namespace orvane
