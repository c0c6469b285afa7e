/*
 * Builds the desktop list window in Qt and implements IDesktopListView for the DesktopListLogic it
 * owns, forwarding button clicks, showing, closing and worker results to it. The logic calls back
 * ShowDesktops to refill the radio buttons, the inactive text and the information panel, and
 * SelectedEntry returns the checked button's id, which equals that entry's index among the active
 * desktops. The logic is created after every widget because its constructor already calls the view
 * and the connections need the buttons.
 */
#include "account/gui/desktop_list_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/l10n.h"

namespace orvane {

namespace {

// Each radio button is this tall and the scroll bar's single step equals it, so one arrow step
// scrolls one entry.
constexpr int kEntryHeight = 35;

}  // namespace

DesktopListDialog::DesktopListDialog(WebServiceState& webService, IProgramFrame& frame,
                                     QWidget* parent)
    : AccountDialogBase(parent), webService_(webService) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  BuildLayout(BuildTabs());
  setMinimumSize(266, 341);
  resize(300, 380);

  // Created last: the logic's constructor calls ShowBusy and SetStatusText on this view, and the
  // connections below need ok_, refresh_ and logout_.
  logic_ = std::make_unique<DesktopListLogic>(webService, *this, frame);
  connect(ok_, &QPushButton::clicked, this, [this] { logic_->OnOk(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { logic_->OnRefresh(); });
  connect(logout_, &QPushButton::clicked, this, [this] { logic_->OnLogout(); });
}

// The active desktops to choose from (with the information panel and the busy bar) and the inactive
// ones, each on its tab.
QTabWidget* DesktopListDialog::BuildTabs() {
  auto* tabs = new QTabWidget(this);
  auto* activePage = new QWidget;
  auto* activeLayout = new QVBoxLayout(activePage);
  auto* scroll = new QScrollArea(activePage);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->verticalScrollBar()->setSingleStep(kEntryHeight);
  choiceBox_ = new QWidget;
  choiceLayout_ = new QVBoxLayout(choiceBox_);
  choiceLayout_->setContentsMargins(4, 0, 4, 0);
  choiceLayout_->setSpacing(0);
  // The stretch stays last; ShowDesktops inserts entries before it so they stack at the top.
  choiceLayout_->addStretch();
  scroll->setWidget(choiceBox_);
  // The group holds the ids: ShowDesktops gives button i the id i.
  choiceGroup_ = new QButtonGroup(this);
  infoPanel_ = new QFrame(activePage);
  infoPanel_->setFrameShape(QFrame::StyledPanel);
  infoLabel_ = new QLabel(infoPanel_);
  infoLabel_->setWordWrap(true);
  infoLabel_->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(infoPanel_))->addWidget(infoLabel_);
  infoPanel_->hide();
  activeLayout->addWidget(infoPanel_);
  activeLayout->addWidget(scroll, 1);
  // busy() is the base's bar, placed below the list on the active tab.
  activeLayout->addWidget(busy());
  tabs->addTab(activePage, ToQString(Text("newreg_active")));

  inactive_ = new QPlainTextEdit;
  inactive_->setReadOnly(true);
  inactive_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tabs->addTab(inactive_, ToQString(Text("newreg_inactive")));
  return tabs;
}

// The tabs, the account link, the buttons, the explanation and the status bar, top to bottom.
void DesktopListDialog::BuildLayout(QTabWidget* tabs) {
  auto* account =
      MakeLink(ORVANE_TEXT_KEY("newreg_my_account"), [this] { return AccountPage(webService_); });
  logout_ = new QPushButton(ToQString(Text("newreg_logout")), this);
  logout_->setObjectName("logoutButton");
  refresh_ = new QPushButton(ToQString(Text("newreg_refresh")), this);
  refresh_->setObjectName("refreshButton");
  ok_ = new QPushButton(ToQString(Text("newreg_ok")), this);
  ok_->setObjectName("okButton");
  // With no auto-default button, focusing a button does not make Enter press it.
  for (QPushButton* button : {logout_, refresh_, ok_}) button->setAutoDefault(false);
  auto* explanation = new QLabel(ToQString(Text("newreg_info_computernames")), this);
  explanation->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs, 1);
  layout->addWidget(account);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(logout_);
  buttons->addStretch();
  buttons->addWidget(refresh_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  layout->addWidget(explanation);
  layout->addWidget(statusBar());
}

DesktopListDialog::~DesktopListDialog() {
  // Stops the workers while the widgets they post to still exist; destroying logic_ afterwards
  // calls Shutdown again.
  logic_->Shutdown();
}

void DesktopListDialog::ShowDesktops(const DesktopChoice& choice) {
  // Old buttons are deleted before new ones are added, so ids stay 0 to n-1 without duplicates.
  for (QAbstractButton* button : choiceGroup_->buttons()) {
    choiceGroup_->removeButton(button);
    delete button;
  }
  for (size_t i = 0; i < choice.active.size(); ++i) {
    auto* entry = new QRadioButton(ToQString(choice.active[i].name), choiceBox_);
    entry->setFixedHeight(kEntryHeight);
    choiceGroup_->addButton(entry, int(i));
    choiceLayout_->insertWidget(int(i), entry);
  }
  // An id of -1 or past the end finds no button, so nothing is checked and SelectedEntry reports
  // -1.
  if (QAbstractButton* selected = choiceGroup_->button(choice.selected)) selected->setChecked(true);
  QStringList lines;
  for (const std::string& line : choice.inactiveLines) lines << ToQString(line);
  inactive_->setPlainText(lines.join('\n'));
  infoLabel_->setText(ToQString(choice.information));
  // The panel is visible only while there is information text.
  infoPanel_->setVisible(!choice.information.empty());
}

int DesktopListDialog::SelectedEntry() const {
  return choiceGroup_->checkedId();
}

void DesktopListDialog::SetOkEnabled(bool on) {
  ok_->setEnabled(on);
}

void DesktopListDialog::SetRefreshEnabled(bool on) {
  refresh_->setEnabled(on);
}

void DesktopListDialog::CloseDialog() {
  // done runs OnClosing, so the logic's OnClose also runs on this path.
  done(QDialog::Accepted);
}

QStringList DesktopListDialog::activeEntries() const {
  QStringList names;
  // Walks ids from 0 up to the first missing one, relying on ids being 0 to n-1.
  for (int i = 0; QAbstractButton* button = choiceGroup_->button(i); ++i) names << button->text();
  return names;
}

QString DesktopListDialog::inactiveText() const {
  return inactive_->toPlainText();
}

QString DesktopListDialog::informationText() const {
  return infoLabel_->text();
}

bool DesktopListDialog::informationShown() const {
  return !infoPanel_->isHidden();
}

void DesktopListDialog::OnClosing() {
  logic_->OnClose();
}

void DesktopListDialog::showEvent(QShowEvent* event) {
  AccountDialogBase::showEvent(event);
  // The panel is hidden before OnShow so that text from an earlier showing does not remain; with a
  // fetch on show it stays hidden until the result rebuilds the list.
  infoPanel_->hide();
  logic_->OnShow();
}

void DesktopListDialog::OnWorkerMessage(uint32_t code, int result, int outcome) {
  logic_->OnWorkerResult(code, result, outcome);
}

}  // namespace orvane
