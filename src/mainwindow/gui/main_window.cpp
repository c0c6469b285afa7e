// The main window: construction, layout, menus, tray, texts and the message link.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/product.h"
#include "mainwindow/gui/main_window.h"
#include "mainwindow/gui/popup_messenger.h"
#include "mainwindow/gui/tray_icon.h"
#include "platform/window_registry.h"
#include "widgets/waiting_panel.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// The fixed client area in pixels, under the menu bar; FixWindowSize adds the menu bar's height.
constexpr int kClientWidth = 781;
constexpr int kClientHeight = 353;
// Showing or hiding the preview panel widens or narrows the window by exactly this width.
constexpr int kPreviewWidth = 320;
constexpr int kTitleStripHeight = 36;
constexpr int kStatusPanel1MinWidth = 161;
constexpr int kTrayFrameIntervalMs = 400;
// One hour between automatic update checks.
constexpr int kUpdateCheckIntervalMs = 3600000;

}  // namespace

// The widgets, menus and tray are built before LocalizeInterface, which finds them by name to set
// their texts. The messenger and waiting panel need the popup panel and central widget that
// BuildLayout creates.
MainWindow::MainWindow(IMainWindowHost* host, MainWindowHooks hooks, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host),
      hooks_(std::move(hooks)) {
  BuildLayout();
  BuildMenus();
  BuildTray();
  BuildHotKeys();

  LocalizeInterface();
  setWindowTitle(TitleText(Text("applicationTitle")));

  messenger_ = new PopupMessenger(this, popupPanel_);
  waitingPanel_ = new WaitingPanel(centralWidget());

  // ShowTitleKey remembers this key, so a later language switch shows it again in the new
  // language.
  ShowTitleKey(ORVANE_TEXT_KEY("sta_1"));
  regNum_->hide();
  statusPanels_[0]->setText(" " + Q(Text("sta_2")));
  onOff_->setIcon(onOffImages_.value(onOffState_.ImageIndex()));
  if (hooks_.clearPreview) hooks_.clearPreview();

  autoCheckUpdatesTimer_.setInterval(kUpdateCheckIntervalMs);
  // The timer's checks are automatic and not forced.
  connect(&autoCheckUpdatesTimer_, &QTimer::timeout, this,
          [this] { CheckForUpdates(true, false); });
  autoCheckUpdatesTimer_.start();

  // The size is fixed before centring, so rect() already has the final size when the window moves
  // to the centre of the primary screen.
  FixWindowSize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() {
  // The registration, whose callback captures this window, is released before the page frames are
  // destroyed.
  windowRegistration_.reset();
  for (auto& page : pages_) {
    if (page) page->DestroyFrame();
  }
}

void MainWindow::BuildLayout() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  regStatusPanel_ = new QWidget(central);
  regStatusPanel_->setFixedHeight(kTitleStripHeight);
  // Placeholder text, replaced when the constructor shows the first title key.
  regTitle_ = new QLabel(Q("Please, wait..."), regStatusPanel_);
  QFont bold = regTitle_->font();
  bold.setBold(true);
  regTitle_->setFont(bold);
  regNum_ = new QLabel(regStatusPanel_);
  QFont big = regNum_->font();
  big.setPixelSize(19);
  regNum_->setFont(big);
  onOff_ = new QToolButton(regStatusPanel_);
  onOff_->setFixedSize(109, 27);
  onOff_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  onOff_->setAutoRaise(false);
  onOff_->setEnabled(false);
  onOff_->setVisible(false);
  connect(onOff_, &QToolButton::clicked, this, &MainWindow::OnOffClick);
  auto* strip = new QHBoxLayout(regStatusPanel_);
  strip->setContentsMargins(10, 0, 6, 0);
  strip->setSpacing(7);
  strip->addWidget(regTitle_);
  strip->addWidget(regNum_);
  strip->addStretch();
  strip->addWidget(onOff_);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  pageControl_ = new QTabWidget(central);
  pageControl_->setDocumentMode(false);
  connect(pageControl_, &QTabWidget::currentChanged, this, &MainWindow::PageChanged);
  previewPanel_ = new QFrame(central);
  // previewPanel_ is declared as a QWidget, so the casts are needed to reach the frame settings of
  // the QFrame created just above.
  static_cast<QFrame*>(previewPanel_)->setFrameShape(QFrame::StyledPanel);
  static_cast<QFrame*>(previewPanel_)->setFrameShadow(QFrame::Sunken);
  // The maximum width doubles as the shown flag that PreviewVisible reads.
  previewPanel_->setFixedWidth(kPreviewWidth);
  middle->addWidget(pageControl_, 1);
  middle->addWidget(previewPanel_);

  popupPanel_ = new QFrame(central);
  static_cast<QFrame*>(popupPanel_)->setFrameShape(QFrame::StyledPanel);

  layout->addWidget(regStatusPanel_);
  layout->addLayout(middle, 1);
  layout->addWidget(popupPanel_);
  setCentralWidget(central);

  auto* bar = statusBar();
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) statusPanels_[i] = new QLabel(bar);
  // The viewer count takes the room its words need, which differs from language to language; the
  // state takes the rest.
  statusPanels_[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusPanels_[1]->setMinimumWidth(kStatusPanel1MinWidth);
  bar->addWidget(statusPanels_[0], 1);
  bar->addWidget(statusPanels_[1]);

  // Indexed by onOffState_.ImageIndex(); the last two entries share the offline image.
  onOffImages_ = {ThemeIcon("network-transmit-receive", "online.svg"),
                  ThemeIcon("network-offline", "offline.svg"),
                  ThemeIcon("network-offline", "offline.svg")};
}

void MainWindow::BuildMenus() {
  // add puts an action into the given menu, or straight onto the menu bar when the menu is null,
  // and records it by name so that LocalizeInterface and MenuAction can find it. Texts stay empty
  // until LocalizeInterface runs.
  auto add = [this](QMenu* menu, const char* name, auto slot) {
    QAction* action =
        menu != nullptr ? menu->addAction(QString()) : menuBar()->addAction(QString());
    connect(action, &QAction::triggered, this, slot);
    menuActions_.emplace_back(name, action);
    return action;
  };
  // Menus are recorded by name in the same way, for their titles.
  auto addMenu = [this](const char* name) {
    QMenu* menu = menuBar()->addMenu(QString());
    menus_.emplace_back(name, menu);
    return menu;
  };

  QMenu* file = addMenu("File");
  add(file, "Options", [this] { OpenOptions(); });
  add(file, "Update", [this] { CheckForUpdates(false, false); });
  file->addSeparator();
  add(file, "Exit", [this] { close(); });
  QMenu* view = addMenu("View");
  add(view, "Gallery", [this] { ViewGallery(); });
  // DesktopList and Logout sit directly on the menu bar, not inside a menu.
  add(nullptr, "DesktopList", [this] {
    if (hooks_.showDesktopList) hooks_.showDesktopList();
  });
  add(nullptr, "Logout", [this] { Logout(); });
  QMenu* help = addMenu("Help");
  add(help, "DownloadClient", [this] { ShowDownloadClient(); });
  // These three help entries are created hidden, but they still receive their texts by name.
  add(help, "GettingStarted", [this] { OpenHelpPage("/en/getstart"); })->setVisible(false);
  add(help, "ProductHomePage", [this] { OpenHelpPage(""); })->setVisible(false);
  add(help, "ManufHomePage", [this] { OpenHelpPage("manufacturer"); })->setVisible(false);
  add(help, "FAQ", [this] { OpenHelpPage("/en/help"); });
  add(help, "Support", [this] { OpenHelpPage("/en/support"); });
  help->addSeparator();
  add(help, "About", [this] {
    if (hooks_.showAbout) hooks_.showAbout();
  });
}

void MainWindow::BuildTray() {
  tray_ = new TrayIcon(this);
  const QIcon still = ThemeIcon("orvane-tray", "tray_0.svg");
  tray_->SetIcons({still, ThemeIcon("orvane-tray-alert", "tray_1.svg")});
  tray_->SetIcon(still);
  tray_->SetInterval(kTrayFrameIntervalMs);
  tray_->SetAnimated(false);
  tray_->SetActive(true);
  connect(tray_, &TrayIcon::Click, this, &MainWindow::TrayClick);
  // The still tray image becomes the application icon only when none was set before.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(still);
  setWindowIcon(SkinIcon());

  trayMenu_ = new QMenu(this);
  QAction* showHide = trayMenu_->addAction(QString());
  QFont bold = showHide->font();
  bold.setBold(true);
  showHide->setFont(bold);
  // The bold default entry toggles the window between hidden and shown.
  trayMenu_->setDefaultAction(showHide);
  connect(showHide, &QAction::triggered, this, [this] {
    if (isVisible()) {
      hide();
    } else {
      ShowFromTray();
    }
  });
  // Recorded like the menu actions, so LocalizeInterface gives the tray entries their texts as
  // well.
  menuActions_.emplace_back("ShowHide", showHide);
  QAction* exit = trayMenu_->addAction(QString());
  connect(exit, &QAction::triggered, this, [this] { close(); });
  menuActions_.emplace_back("TrayExit", exit);
}

void MainWindow::LocalizeInterface() {
  const QString title = Q(Text("applicationTitle"));
  struct Caption {
    const char* name;
    const char* key;
    const char* suffix;
  };
  // Each caption pairs a recorded name with a language key and a suffix that is appended after the
  // translated text.
  static constexpr Caption kMenus[] = {
      {"File", ORVANE_TEXT_KEY("btn_2"), ""},
      {"View", ORVANE_TEXT_KEY("gallery_view"), ""},
      {"Help", ORVANE_TEXT_KEY("doc_4"), ""},
  };
  static constexpr Caption kActions[] = {
      {"Options", ORVANE_TEXT_KEY("set_14"), "..."},
      {"Update", ORVANE_TEXT_KEY("updateCheckUpdates"), ""},
      {"Exit", ORVANE_TEXT_KEY("btn_3"), ""},
      {"Gallery", ORVANE_TEXT_KEY("gallery_gallery"), ""},
      {"DesktopList", ORVANE_TEXT_KEY("newreg_computernames"), ""},
      {"Logout", ORVANE_TEXT_KEY("newreg_logout"), ""},
      {"DownloadClient", ORVANE_TEXT_KEY("doc_DownloadClient"), "..."},
      {"GettingStarted", ORVANE_TEXT_KEY("doc_5"), ""},
      {"ProductHomePage", ORVANE_TEXT_KEY("doc_6"), ""},
      {"ManufHomePage", ORVANE_TEXT_KEY("doc_7"), ""},
      {"FAQ", ORVANE_TEXT_KEY("doc_FAQ"), ""},
      {"Support", ORVANE_TEXT_KEY("doc_Support"), ""},
      {"About", ORVANE_TEXT_KEY("abt_1"), ""},
      {"ShowHide", ORVANE_TEXT_KEY("app_showHide"), ""},
      {"TrayExit", ORVANE_TEXT_KEY("btn_3"), ""},
  };
  // A recorded name with no table entry keeps its text, and a table name that was never recorded
  // is skipped because MenuAction returns null.
  for (const auto& [name, menu] : menus_) {
    for (const auto& c : kMenus) {
      if (name == c.name) menu->setTitle(Q(Text(c.key)) + c.suffix);
    }
  }
  for (const auto& c : kActions) {
    if (QAction* action = MenuAction(c.name)) action->setText(Q(Text(c.key)) + c.suffix);
  }
  if (hooks_.applyPreviewTexts) hooks_.applyPreviewTexts();
  // With no key, this shows the remembered title key again in the new language.
  ShowTitleKey();
  // The on/off button keeps its state's caption and hint in the new language.
  onOff_->setText(Q(Text(onOffState_.CaptionKey())));
  if (!onOffState_.HintKey().empty()) onOff_->setToolTip(Q(Text(onOffState_.HintKey())));
  if (stateTextsShown_) ShowStateTexts();
  tray_->SetHint(title);
  for (auto& page : pages_) {
    if (page) page->ApplyTexts();
  }
  // Tab captions are refreshed last, after every page has applied its texts.
  RefreshTabCaptions();
}

QAction* MainWindow::MenuAction(std::string_view name) const {
  for (const auto& [n, action] : menuActions_) {
    if (n == name) return action;
  }
  return nullptr;
}

void MainWindow::ShowTitleKey(std::string_view key) {
  // An empty key keeps the remembered one, so a call without arguments only re-translates it.
  if (!key.empty()) titleKey_ = key;
  regTitle_->setText(Q(Text(titleKey_)));
}

QString MainWindow::StatusText(int panel) const {
  // Only panels 0 and 1 exist; any other index gives an empty string.
  return panel >= 0 && panel < 2 ? statusPanels_[panel]->text() : QString();
}

void MainWindow::FixWindowSize(int width, int height) {
  // The window is of fixed size: its client area (under the menu bar) is width x height.
  const int menuHeight = menuBar()->sizeHint().height();
  setFixedSize(width, height + menuHeight);
}

bool MainWindow::PreviewVisible() const {
  // SetPreviewShown sets the width to 0 or kPreviewWidth, so a positive maximum means the panel is
  // shown.
  return previewPanel_->maximumWidth() > 0;
}

void MainWindow::SetPreviewShown(bool shown) {
  // Returning when nothing changes stops the window width from being adjusted twice in the same
  // direction.
  if (shown == PreviewVisible()) return;
  const int change = shown ? kPreviewWidth : -kPreviewWidth;
  previewPanel_->setFixedWidth(shown ? kPreviewWidth : 0);
  previewPanel_->setVisible(shown);
  // Example: showing the preview adds 320 pixels to the width and moves the window 160 pixels
  // left, so it grows evenly on both sides.
  setFixedWidth(width() + change);
  move(x() - change / 2, y());
  // The messenger is told whether the preview is now shown, so it can re-wrap its popup texts.
  messenger_->Rewrap(shown);
}

bool MainWindow::RegisterWindow() {
  // A new registration replaces any earlier one.
  windowRegistration_ = std::make_unique<WindowRegistration>();
  // The registry's listener thread re-posts each message to the window thread.
  return windowRegistration_->Register(
      kMainWindowClass, windowTitle().toStdString(), [this](const WindowMessage& m) {
        Post(m.code, static_cast<uintptr_t>(m.wParam), static_cast<intptr_t>(m.lParam));
      });
}

intptr_t MainWindow::Send(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // On the window thread the message is handled directly; a blocking queued call from that same
  // thread would deadlock.
  if (QThread::currentThread() == thread()) return HandleMessage(code, wParam, lParam);
  intptr_t result = 0;
  // From another thread, the caller waits until the window thread has handled the message and then
  // takes its result.
  QMetaObject::invokeMethod(
      this, [this, code, wParam, lParam] { return HandleMessage(code, wParam, lParam); },
      Qt::BlockingQueuedConnection, &result);
  return result;
}

void MainWindow::Post(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  // Post never waits: the message is queued to the window thread and its result is dropped.
  QMetaObject::invokeMethod(
      this, [this, code, wParam, lParam] { HandleMessage(code, wParam, lParam); },
      Qt::QueuedConnection);
}

}  // namespace orvane
