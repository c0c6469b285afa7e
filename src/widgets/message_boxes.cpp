/*
 * Routes every message box and file dialog through static functions that either run the real modal
 * dialog or, in test mode, answer from queues without showing anything. A single function-local
 * TestState holds the mode switch, the queued button answers, the queued file paths and the record
 * of what was shown. Message boxes take answers only from the button queue and file dialogs only
 * from the path queue, each first in first out. A real message box turns any result outside its
 * offered buttons into the same cancel answer test mode gives, so callers see one set of outcomes
 * in both modes.
 */
#include "widgets/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <deque>

#include "base/l10n.h"

namespace orvane {

namespace {

// answers feeds Show, files feeds the three file dialogs, and history grows until ClearTestState
// empties it.
struct TestState {
  bool on = false;
  std::deque<QMessageBox::StandardButton> answers;
  std::deque<QString> files;
  std::vector<MessageBoxes::Shown> history;
};

TestState& State() {
  // Created on first use, so the test hooks work whenever they are called.
  static TestState state;
  return state;
}

// A box without a title of its own takes the program's title.
QString Caption(const QString& title) {
  if (!title.isEmpty()) return title;
  const std::string program = Text("applicationTitle");
  // An empty program title falls back to the toolkit's application name.
  return program.empty() ? QApplication::applicationName() : QString::fromStdString(program);
}

// Priority Cancel, then No, then Ok: Yes|No gives No, Ok alone gives Ok, and Yes alone gives
// NoButton.
QMessageBox::StandardButton CancelAnswer(QMessageBox::StandardButtons buttons) {
  if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
  if (buttons & QMessageBox::No) return QMessageBox::No;
  if (buttons & QMessageBox::Ok) return QMessageBox::Ok;
  return QMessageBox::NoButton;
}

QString TestFileAnswer(MessageBoxes::Kind kind, const QString& caption) {
  TestState& state = State();
  // File dialogs record only their kind and caption; text, icon and buttons stay empty.
  state.history.push_back({kind, caption, {}, QMessageBox::NoIcon, {}});
  // With no queued path the empty result reads as cancelled to the caller.
  if (state.files.empty()) return {};
  QString path = state.files.front();
  state.files.pop_front();
  return path;
}

// The dialog wide enough for its title and the long names of a camera folder, which the toolkit's
// own dialog otherwise cuts.
QString RunFileDialog(QFileDialog& dialog) {
  // The dialog's own size hint, the title width plus 160 pixels and 760 are floors and the largest
  // wins: a hint of 600 and a 500-pixel title give 760.
  const int titleWidth = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160;
  dialog.resize(std::max({dialog.sizeHint().width(), titleWidth, 760}),
                std::max(dialog.sizeHint().height(), 480));
  // An accepted dialog with no selection is treated as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString MessageBoxes::UserFolder(QStandardPaths::StandardLocation location) {
  const QString folder = QStandardPaths::writableLocation(location);
  // A location that is empty or not an existing folder falls back to the home folder.
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QMessageBox::StandardButton MessageBoxes::Show(QWidget* parent, const QString& text,
                                               QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons,
                                               const QString& title,
                                               const ButtonTexts& buttonTexts) {
  TestState& state = State();
  if (state.on) {
    state.history.push_back({Kind::Message, Caption(title), text, icon, buttons});
    // An empty queue answers as a box closed without a choice would.
    if (state.answers.empty()) return CancelAnswer(buttons);
    QMessageBox::StandardButton answer = state.answers.front();
    state.answers.pop_front();
    return answer;
  }
  // The caption is taken at show time, so a default title follows the current language.
  QMessageBox box(icon, Caption(title), text, buttons, parent);
  for (const auto& [button, buttonText] : buttonTexts) {
    // button() gives null for a button not offered, so such entries are skipped.
    if (QAbstractButton* shown = box.button(button)) shown->setText(buttonText);
  }
  int pressed = box.exec();
  // NoButton or a value that is not an offered button maps to the cancel answer, as in test mode.
  if (pressed == QMessageBox::NoButton || !(buttons & QMessageBox::StandardButton(pressed))) {
    return CancelAnswer(buttons);
  }
  return QMessageBox::StandardButton(pressed);
}

void MessageBoxes::Information(QWidget* parent, const QString& text, const QString& title) {
  Show(parent, text, QMessageBox::Information, QMessageBox::Ok, title);
}

void MessageBoxes::Warning(QWidget* parent, const QString& text, const QString& title) {
  Show(parent, text, QMessageBox::Warning, QMessageBox::Ok, title);
}

void MessageBoxes::Error(QWidget* parent, const QString& text, const QString& title) {
  Show(parent, text, QMessageBox::Critical, QMessageBox::Ok, title);
}

bool MessageBoxes::Question(QWidget* parent, const QString& text, const QString& title) {
  // A box closed any other way yields No through CancelAnswer, so false.
  return Show(parent, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, title) ==
         QMessageBox::Yes;
}

QString MessageBoxes::OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter) {
  // In test mode no QFileDialog is built at all.
  if (State().on) return TestFileAnswer(Kind::OpenFile, caption);
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog);
}

QString MessageBoxes::SaveFile(QWidget* parent, const QString& caption, const QString& path,
                               const QString& filter) {
  if (State().on) return TestFileAnswer(Kind::SaveFile, caption);
  QFileDialog dialog(parent, caption, path, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name in a folder opens that folder with the name filled in.
  if (const QFileInfo target(path); !path.isEmpty() && !target.isDir()) {
    dialog.setDirectory(target.absolutePath());
    dialog.selectFile(target.fileName());
  }
  return RunFileDialog(dialog);
}

QString MessageBoxes::BrowseFolder(QWidget* parent, const QString& caption, const QString& folder) {
  if (State().on) return TestFileAnswer(Kind::Folder, caption);
  QFileDialog dialog(parent, caption, folder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return RunFileDialog(dialog);
}

// Switching the mode off keeps the queues and history; only ClearTestState empties them.
void MessageBoxes::SetTestMode(bool on) {
  State().on = on;
}

bool MessageBoxes::TestMode() {
  return State().on;
}

void MessageBoxes::QueueAnswer(QMessageBox::StandardButton button) {
  State().answers.push_back(button);
}

void MessageBoxes::QueueFileAnswer(const QString& path) {
  State().files.push_back(path);
}

const std::vector<MessageBoxes::Shown>& MessageBoxes::History() {
  return State().history;
}

// Leaves test mode as it is.
void MessageBoxes::ClearTestState() {
  TestState& state = State();
  state.answers.clear();
  state.files.clear();
  state.history.clear();
}

}  // namespace orvane
