/*
 * Base for fixed-size, always-on-top dialogs that delete themselves on close and sit in a
 * process-wide list from construction to destruction. Through that list the window can close every
 * open dialog at once, or offer a service message to each of them and learn whether any took it.
 * Subclasses override HandleServiceMessage, since the base takes no message.
 */
#include "mainwindow/gui/custom_dialog_form.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "mainwindow/gui/control_tags.h"
#include "mainwindow/gui/window_helpers.h"

namespace orvane {

namespace {

// Only touched on the window thread.
std::vector<TCustomDialogForm*>& Registry() {
  static std::vector<TCustomDialogForm*> dialogs;
  return dialogs;
}

}  // namespace

TCustomDialogForm::TCustomDialogForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(SkinIcon());
  // The dialog joins the list here and leaves it in the destructor, so the list holds only dialogs
  // that still exist.
  Registry().push_back(this);
}

TCustomDialogForm::~TCustomDialogForm() {
  std::erase(Registry(), this);
}

void TCustomDialogForm::EnableControls() {
  EnableControlsByTag(this);
}

void TCustomDialogForm::DisableControls() {
  DisableAllControls(this, true);
}

void TCustomDialogForm::CloseWithoutAsking() {
  close();
}

bool TCustomDialogForm::HandleServiceMessage(uint32_t, uintptr_t, intptr_t) {
  return false;
}

std::vector<TCustomDialogForm*> TCustomDialogForm::OpenDialogs() {
  return Registry();
}

void TCustomDialogForm::CloseAll() {
  // Closing frees a dialog, which changes the registry: work on guarded copies.
  std::vector<QPointer<TCustomDialogForm>> dialogs(Registry().begin(), Registry().end());
  for (auto& dialog : dialogs) {
    if (dialog) dialog->CloseWithoutAsking();
  }
}

bool TCustomDialogForm::Broadcast(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // As in CloseAll, guarded copies let the loop skip any dialog deleted while it runs.
  std::vector<QPointer<TCustomDialogForm>> dialogs(Registry().begin(), Registry().end());
  bool taken = false;
  for (auto& dialog : dialogs) {
    // Every dialog gets the message, even after one has taken it.
    if (dialog && dialog->HandleServiceMessage(code, wParam, lParam)) taken = true;
  }
  return taken;
}

void TCustomDialogForm::showEvent(QShowEvent* event) {
  // The size is fixed to the larger of the layout's hint and the current size, then the dialog is
  // centred on its screen's available area.
  setFixedSize(sizeHint().expandedTo(size()));
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

}  // namespace orvane
