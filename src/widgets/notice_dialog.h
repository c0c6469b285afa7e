#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane {

// A modal tip with a "Don't remind me" box. The choice is kept in [Notification] <key> of the
// settings: "0" once the user ticked the box, so the tip is not shown again.
class NoticeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NoticeDialog(QWidget* parent = nullptr);

  // Shows the tip unless the user switched it off before, and tells whether to go on: true when it
  // is switched off or was closed with OK. In the test mode of MessageBoxes no window opens: the
  // tip is recorded there as a box with OK and Cancel and takes the next queued answer.
  static bool Confirm(QWidget* parent, const QString& title, const QString& message,
                      const std::string& key);

  void Prepare(const QString& title, const QString& message, const std::string& key);
  // True unless the user asked before not to be reminded.
  bool ShouldShow() const;

  QCheckBox* NotifyCheck() const { return notifyCheck_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QString Message() const;

  void done(int result) override;

 private:
  QLabel* messageLabel_;
  QCheckBox* notifyCheck_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
  std::string key_;
};

}  // namespace orvane
