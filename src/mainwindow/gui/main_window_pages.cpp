// The main window's registration states, pages and deferred actions.
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "base/l10n.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/popup_messenger.h"
#include "platform/window_registry.h"
#include "servicelink/interface_gate.h"
#include "widgets/page_frame.h"
#include "widgets/tool_dialog.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Tall enough for the preview beside the pages: its view buttons and the whole 240-pixel picture.
constexpr int kPageControlHeight = 274;

// Stands on a tab until the page of its kind is built by its own area.
class EmptyPage : public PageFrame {
 public:
  EmptyPage(QWidget* sheet, IMainWindowLink* owner, std::string_view titleKey)
      : PageFrame(sheet, owner), titleKey_(titleKey) {
    ApplyTexts();
  }
  void ApplyTexts() override { TitleLabel()->setText(Q(Text(titleKey_))); }

 private:
  std::string titleKey_;
};

int Slot(MainWindow::PageKind kind) {
  return static_cast<int>(kind);
}

}  // namespace

void MainWindow::SetRegistrationState(RegistrationState state) {
  if (state == registration_) return;
  const RegistrationState previous = registration_;
  registration_ = state;
  const QString suffix = " - " + TitleText(Text("set_2"));
  if (state == RegistrationState::kAccountPages) {
    if (!windowTitle().endsWith(suffix)) setWindowTitle(windowTitle() + suffix);
    SetPreviewShown(false);
    if (!isVisible()) show();
  } else if (state == RegistrationState::kWorking) {
    if (windowTitle().endsWith(suffix)) setWindowTitle(windowTitle().chopped(suffix.size()));
    SetPreviewShown(true);
    ShowPage(PageKind::kCameras);
    ShowPage(PageKind::kRecordings);
    if (previous == RegistrationState::kAccountPages) {
      OpenGate();
      SetNormalCursor();
    } else {
      QueuePopup(ServiceStateText());
      if (!isVisible() && !StartedAtLogon()) show();
    }
  }
  if (windowRegistration_) windowRegistration_->SetTitle(windowTitle().toStdString());
}

PageFrame* MainWindow::Page(PageKind kind) const {
  return pages_[Slot(kind)];
}

PageFrame* MainWindow::CreateFrame(PageKind kind, QWidget* sheet) {
  const MainWindowHooks::FrameFactory* factory = nullptr;
  const char* placeholderKey = "";
  switch (kind) {
    case PageKind::kRegistration:
      // An empty placeholder until the posted registration-frame message replaces it.
      return new EmptyPage(sheet, this, ORVANE_TEXT_KEY("reg_1_1"));
    case PageKind::kAccount:
      factory = &hooks_.createAccountFrame;
      placeholderKey = ORVANE_TEXT_KEY("reg_1_2");
      break;
    case PageKind::kCameras:
      factory = &hooks_.createCamerasFrame;
      placeholderKey = ORVANE_TEXT_KEY("app_camerasPage");
      break;
    case PageKind::kRecordings:
      factory = &hooks_.createRecordingsFrame;
      placeholderKey = ORVANE_TEXT_KEY("app_recordingsPage");
      break;
  }
  PageFrame* frame = (*factory) ? (*factory)(sheet, this) : nullptr;
  return frame != nullptr ? frame : new EmptyPage(sheet, this, placeholderKey);
}

void MainWindow::RefreshTabCaptions() {
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    const PageFrame* frame = pages_[i];
    if (frame == nullptr) continue;
    QString caption;
    switch (static_cast<PageKind>(i)) {
      case PageKind::kRegistration:
        caption = Q(Text("reg_1_1"));
        break;
      case PageKind::kAccount:
        caption = Q(Text("reg_1_2"));
        break;
      case PageKind::kCameras:
      case PageKind::kRecordings:
        // The camera pages name their own tabs.
        caption =
            frame->windowTitle().isEmpty() ? frame->TitleLabel()->text() : frame->windowTitle();
        break;
    }
    const int index = pageControl_->indexOf(frame->parentWidget());
    if (index >= 0) pageControl_->setTabText(index, caption);
  }
}

PageFrame* MainWindow::ShowPage(PageKind kind) {
  if (Page(kind) != nullptr) return Page(kind);
  auto* sheet = new QWidget;
  PageFrame* frame = CreateFrame(kind, sheet);
  pages_[Slot(kind)] = frame;

  // The registration page comes first, the camera pages second, the account page last.
  int position = pageControl_->count();
  if (kind == PageKind::kRegistration) position = 0;
  if (kind == PageKind::kCameras || kind == PageKind::kRecordings) {
    position = std::min(1, pageControl_->count());
  }
  {
    // Inserting a tab may make it current; that is no page change by the user.
    const QSignalBlocker block(pageControl_);
    pageControl_->insertTab(position, sheet, QString());
  }
  RefreshTabCaptions();
  const bool running = ServiceRunning();

  switch (kind) {
    case PageKind::kRegistration:
      SetPageControlHeight(kPageControlHeight);
      ActivatePage(kind);
      if (!running) frame->DisableControls();
      Post(WM_REGISTRATION_FRAME, 0, 0);
      EnableHotKeys(false);
      break;
    case PageKind::kAccount:
      if (!running) frame->DisableControls();
      EnableHotKeys(false);
      break;
    case PageKind::kCameras: {
      SetPageControlHeight(kPageControlHeight);
      ActivatePage(kind);
      if (!running) frame->DisableControls();
      EnableHotKeys(true);
      deferred_.CamerasPageCreated();
      break;
    }
    case PageKind::kRecordings:
      if (!running) frame->DisableControls();
      EnableHotKeys(true);
      break;
  }
  UpdateFramesByServiceState();
  if (isVisible()) QueueDeferredActions();
  onOff_->setVisible(kind == PageKind::kCameras || kind == PageKind::kRecordings);
  return frame;
}

bool MainWindow::RemovePage(PageKind kind) {
  PageFrame* frame = Page(kind);
  if (frame == nullptr) return false;
  QWidget* sheet = frame->parentWidget();
  pages_[Slot(kind)] = nullptr;
  frame->DestroyFrame();
  {
    const QSignalBlocker block(pageControl_);
    delete sheet;
  }
  lastSheet_ = pageControl_->currentWidget();
  return true;
}

bool MainWindow::ActivatePage(PageKind kind) {
  PageFrame* frame = Page(kind);
  if (frame == nullptr) return false;
  const int index = pageControl_->indexOf(frame->parentWidget());
  if (index < 0) return false;
  {
    const QSignalBlocker block(pageControl_);
    pageControl_->setCurrentIndex(index);
  }
  AfterPageChange();
  return true;
}

PageFrame* MainWindow::ActiveFrame() const {
  QWidget* sheet = pageControl_->currentWidget();
  for (const auto& page : pages_) {
    if (page && page->parentWidget() == sheet) return page;
  }
  return nullptr;
}

void MainWindow::PageChanged(int index) {
  if (index < 0) return;
  if (gate_ != nullptr && !gate_->IsOpen() && lastSheet_ &&
      pageControl_->currentWidget() != lastSheet_) {
    // The interface is busy: the user's page change is refused.
    const QSignalBlocker block(pageControl_);
    pageControl_->setCurrentWidget(lastSheet_);
    return;
  }
  AfterPageChange();
}

void MainWindow::AfterPageChange() {
  lastSheet_ = pageControl_->currentWidget();
  RefreshHotKeys();
  if (hooks_.closeMotionDetectorWindow) hooks_.closeMotionDetectorWindow();
  if (PageFrame* frame = ActiveFrame()) frame->PageShown();
}

void MainWindow::UpdateFramesByServiceState() {
  if (ServiceRunning()) {
    pageControl_->setEnabled(true);
    for (auto& page : pages_) {
      if (page) page->EnableControls();
    }
  } else {
    for (auto& page : pages_) {
      if (page) page->DisableControls();
    }
    ToolDialog::CloseAll();
  }
}

void MainWindow::SetPageControlHeight(int height) {
  // Computed from the parts rather than measured: the layout of a hidden window is not settled.
  setFixedHeight(menuBar()->sizeHint().height() + regStatusPanel_->height() + height +
                 popupPanel_->maximumHeight() + statusBar()->sizeHint().height());
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shownBefore_) {
    shownBefore_ = true;
    if (const QScreen* screen = this->screen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
  ReportVisibility();
  QueueDeferredActions();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  ReportVisibility();
}

void MainWindow::ReportVisibility() {
  // Put away into the tray or minimised, the window shows no pictures. The window system also sends
  // show and hide events of its own, so the state is read rather than the event's kind.
  if (host_ != nullptr) host_->SetMainWindowVisible(isVisible() && !isMinimized());
}

void MainWindow::QueueDeferredActions() {
  // Modal windows must not open inside the show or page code that asked for them.
  QTimer::singleShot(0, this, &MainWindow::RunDeferredActions);
}

void MainWindow::RunDeferredActions() {
  const DeferredActions::Next next =
      deferred_.Take(CanShowDownloadClient(), hooks_.checkForUpdates && !checkingUpdates_);
  switch (next.step) {
    case DeferredActions::Step::kShowDownloadWindow:
      ShowDownloadClient();  // runs the deferred actions again when it closes
      break;
    case DeferredActions::Step::kCheckForUpdates:
      CheckForUpdates(true, next.forced);
      break;
    case DeferredActions::Step::kNone:
      break;
  }
}

void MainWindow::CheckForUpdates(bool automatic, bool forced) {
  if (checkingUpdates_) return;
  checkingUpdates_ = true;
  if (hooks_.checkForUpdates) hooks_.checkForUpdates(automatic, forced);
  checkingUpdates_ = false;
}

}  // namespace orvane
