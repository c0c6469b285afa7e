#include "widgets/tool_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "widgets/control_tags.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Only touched on the window thread.
std::vector<ToolDialog*>& Registry() {
  static std::vector<ToolDialog*> dialogs;
  return dialogs;
}

}  // namespace

ToolDialog::ToolDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(SkinIcon());
  Registry().push_back(this);
}

ToolDialog::~ToolDialog() {
  std::erase(Registry(), this);
}

void ToolDialog::EnableControls() {
  EnableControlsByTag(this);
}

void ToolDialog::DisableControls() {
  DisableAllControls(this, true);
}

void ToolDialog::CloseWithoutAsking() {
  close();
}

bool ToolDialog::HandleServiceMessage(uint32_t, uintptr_t, intptr_t) {
  return false;
}

std::vector<ToolDialog*> ToolDialog::OpenDialogs() {
  return Registry();
}

void ToolDialog::CloseAll() {
  // Closing frees a dialog, which changes the registry: work on guarded copies.
  std::vector<QPointer<ToolDialog>> dialogs(Registry().begin(), Registry().end());
  for (auto& dialog : dialogs) {
    if (dialog) dialog->CloseWithoutAsking();
  }
}

bool ToolDialog::Broadcast(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  std::vector<QPointer<ToolDialog>> dialogs(Registry().begin(), Registry().end());
  bool taken = false;
  for (auto& dialog : dialogs) {
    if (dialog && dialog->HandleServiceMessage(code, wParam, lParam)) taken = true;
  }
  return taken;
}

void ToolDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  ApplyTexts();
  // The size is fixed from the texts shown when the dialog opened: texts of another language may
  // need more room, which the dialog takes rather than cutting them. Measured once the child
  // widgets, which get the event after the dialog, have their new texts too.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!isVisible()) return;
        if (layout() != nullptr) layout()->activate();
        setFixedSize(sizeHint().expandedTo(minimumSizeHint()).expandedTo(size()));
      },
      Qt::QueuedConnection);
}

void ToolDialog::showEvent(QShowEvent* event) {
  setFixedSize(sizeHint().expandedTo(size()));
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

}  // namespace orvane
