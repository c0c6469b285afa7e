// The main window's hot keys.
#include <QAction>
#include <QKeySequence>
#include <QTabWidget>

#include "mainwindow/gui/main_window.h"
#include "mainwindow/hot_keys.h"
#include "widgets/page_frame.h"

namespace orvane {

void MainWindow::BuildHotKeys() {
  for (const auto& entry : HotKeyActions()) {
    auto* action = new QAction(this);
    const QString name = QString::fromUtf8(entry.name.data(), entry.name.size());
    action->setShortcut(
        QKeySequence(QString::fromUtf8(entry.keys.data(), static_cast<int>(entry.keys.size()))));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, name] { RunHotKey(name.toStdString()); });
    addAction(action);
    hotKeys_.append(action);
  }
}

QAction* MainWindow::HotKey(std::string_view action) const {
  // hotKeys_ holds one action per entry of HotKeyActions(), in the same order.
  const auto entries = HotKeyActions();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == action) return hotKeys_.value(static_cast<qsizetype>(i));
  }
  return nullptr;
}

void MainWindow::EnableHotKeys(bool on) {
  hotKeysOn_ = on;
  RefreshHotKeys();
}

HotKeyPage MainWindow::ActiveHotKeyPage() const {
  const PageFrame* frame = ActiveFrame();
  if (frame != nullptr && frame == Page(PageKind::kCameras)) return HotKeyPage::kCameras;
  if (frame != nullptr && frame == Page(PageKind::kRecordings)) return HotKeyPage::kRecordings;
  return HotKeyPage::kAny;
}

void MainWindow::RefreshHotKeys() {
  // A key bound to another page is switched off so that the controls of this page get it
  // (the arrow keys of a list, the space bar of a button).
  const HotKeyPage active = ActiveHotKeyPage();
  for (const auto& entry : HotKeyActions()) {
    if (QAction* action = HotKey(entry.name)) {
      action->setEnabled(hotKeysOn_ && (entry.page == HotKeyPage::kAny || entry.page == active));
    }
  }
}

void MainWindow::RegisterToolWindow(QWidget* window) {
  toolWindows_.removeAll(nullptr);
  if (!toolWindows_.contains(window)) toolWindows_.append(window);
}

bool MainWindow::AnyToolWindowVisible() const {
  for (const auto& window : toolWindows_) {
    if (window && window->isVisible()) return true;
  }
  return false;
}

void MainWindow::UpdateHotKeys() {
  EnableHotKeys(!AnyToolWindowVisible());
}

void MainWindow::RunHotKey(std::string_view name) {
  const HotKeyAction* entry = nullptr;
  for (const auto& a : HotKeyActions()) {
    if (a.name == name) entry = &a;
  }
  if (entry == nullptr) return;
  if (!HotKeyMayFire(*entry, AnyToolWindowVisible(), ActiveHotKeyPage())) return;

  if (name == "ActionShowOptions") {
    OpenOptions();
  } else if (name == "ActionSwitchCameraRecords") {
    SwitchCamerasRecordings();
  } else if (name == "ActionMenuFile" || name == "ActionMenuHelp") {
    // Held only so that the keys do nothing while a tool window is open.
  } else if (entry->page == HotKeyPage::kAny) {
    if (hooks_.previewHotKey) hooks_.previewHotKey(name);
  } else if (PageFrame* frame = ActiveFrame()) {
    frame->RunHotKey(name);
  }
}

void MainWindow::SwitchCamerasRecordings() {
  const bool onCameras = ActiveFrame() != nullptr && ActiveFrame() == Page(PageKind::kCameras);
  const PageKind target = onCameras ? PageKind::kRecordings : PageKind::kCameras;
  PageFrame* frame = Page(target);
  if (frame == nullptr) return;
  // A user's page change: refused while the interface is busy.
  pageControl_->setCurrentIndex(pageControl_->indexOf(frame->parentWidget()));
}

}  // namespace orvane
