#pragma once

#include <QMessageBox>
#include <QStandardPaths>
#include <QString>

#include <utility>
#include <vector>

class QWidget;

namespace orvane {

// The one way windows show message boxes and file dialogs. A test queues the next answers in
// advance and reads back what was shown, so window tests never block on a modal dialog.
class MessageBoxes {
 public:
  enum class Kind { Message, OpenFile, SaveFile, Folder };

  // What a dialog showed (recorded only while test mode is on).
  struct Shown {
    Kind kind = Kind::Message;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
  };

  // A general message box; an empty title means the application's display name. Returns the button
  // pressed (QMessageBox::Cancel, or No when there is no Cancel, when the box was closed
  // otherwise).
  // buttonTexts names buttons whose standard text does not say what they do.
  using ButtonTexts = std::vector<std::pair<QMessageBox::StandardButton, QString>>;
  static QMessageBox::StandardButton Show(QWidget* parent, const QString& text,
                                          QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                          const QString& title = {},
                                          const ButtonTexts& buttonTexts = {});
  static void Information(QWidget* parent, const QString& text, const QString& title = {});
  static void Warning(QWidget* parent, const QString& text, const QString& title = {});
  static void Error(QWidget* parent, const QString& text, const QString& title = {});
  // Yes/No with the question icon; true for Yes.
  static bool Question(QWidget* parent, const QString& text, const QString& title = {});

  // File dialogs; an empty result means cancelled.
  static QString OpenFile(QWidget* parent, const QString& caption, const QString& folder = {},
                          const QString& filter = {});
  static QString SaveFile(QWidget* parent, const QString& caption, const QString& path = {},
                          const QString& filter = {});
  static QString BrowseFolder(QWidget* parent, const QString& caption, const QString& folder = {});
  // Where a file dialog for this kind of file starts: the user's folder for it when it exists
  // (Videos, Pictures), else the home folder; never the program's working folder.
  static QString UserFolder(QStandardPaths::StandardLocation location);

  // Test hooks. In test mode no dialog is ever shown: each call takes the next queued answer of its
  // kind, or, when none is queued, cancels (message boxes: Cancel, No, else the only button).
  static void SetTestMode(bool on);
  static bool TestMode();
  static void QueueAnswer(QMessageBox::StandardButton button);
  static void QueueFileAnswer(const QString& path);
  static const std::vector<Shown>& History();
  static void ClearTestState();
};

}  // namespace orvane
