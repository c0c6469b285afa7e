#pragma once

#include <QObject>

#include "updates/update_check.h"

class QWidget;

namespace orvane {

class DownloadProgressWindow;
class UpdateDialog;

// The windows of the update check: message boxes, the update dialog, the progress window (both
// made once, at start, and hidden until used) and the browser for a download page. A download runs
// on a worker thread while the window thread keeps serving the windows.
class UpdateWindows : public IUpdateWindows {
 public:
  explicit UpdateWindows(QWidget* owner);
  ~UpdateWindows() override;

  void Message(const std::string& text, const std::string& caption, bool information) override;
  bool OfferUpdate(const std::string& itemText) override;
  DownloadResult Download(const std::string& url, const std::string& fileName,
                          const ProxyInfo& proxy, bool showProgress) override;
  void OpenPage(const std::string& url) override;

  UpdateDialog* dialog() const { return dialog_; }
  DownloadProgressWindow* progressWindow() const { return progress_; }

 private:
  QWidget* owner_;
  UpdateDialog* dialog_;
  DownloadProgressWindow* progress_;
};

}  // namespace orvane
