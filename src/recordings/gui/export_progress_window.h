#pragma once

#include <QDialog>
#include <QTimer>

#include <string>

#include "recordings/export_job.h"

class QProgressBar;
class QPushButton;

namespace orvane {

// The progress of the running export: a bar in thousandths, a cancel button and a 500-ms timer
// that asks the service for progress. Created hidden at start; the export job shows and hides it.
class ExportProgressWindow : public QDialog, public IExportView {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 500;

  ExportProgressWindow(ExportJob& job, QWidget* owner);
  ~ExportProgressWindow() override;

  void ApplyTexts();
  // A PY reply from the poller thread (any thread): handled on the window thread.
  void PostReply(std::string argument);

  // IExportView
  void PrepareProgress() override;
  void ShowProgress() override;
  void SetProgress(int thousandths) override;
  void HideProgress() override;
  void ShowResult(const std::string& state, const std::string& reason) override;

  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }
  QTimer& Timer() { return timer_; }

 protected:
  // A language switch applies the texts again.
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape: cancel the export.
  void reject() override;

 private:
  void Tick();

  ExportJob& job_;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer timer_;
};

}  // namespace orvane
