#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane {

// Offers one newer item: "A newer version is available:", the item, Update and Skip. Closing it
// counts as Skip.
class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit UpdateDialog(QWidget* parent = nullptr);
  void ApplyTexts();
  // Shows the item modally; true for Update.
  bool Offer(const QString& itemText);

  QLabel* ItemLabel() const { return item_; }
  QPushButton* UpdateButton() const { return update_; }
  QPushButton* SkipButton() const { return skip_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_;
  QLabel* item_;
  QPushButton* update_;
  QPushButton* skip_;
};

// Shows a running download: what, how much, and Cancel. Cancel or closing the window asks the
// download to stop.
class DownloadProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DownloadProgressWindow(QWidget* parent = nullptr);
  void ApplyTexts();
  void Reset();
  void ShowProgress(qint64 received, qint64 total);

  QProgressBar* Bar() const { return bar_; }
  QLabel* ProgressLabel() const { return text_; }
  QPushButton* CancelButton() const { return cancel_; }

 signals:
  void cancelRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* label_;
  QLabel* text_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace orvane
