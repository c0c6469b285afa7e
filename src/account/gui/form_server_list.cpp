/*
 * Builds the server list window with the same widgets and layout as the desktop list window, all
 * in its constructor, and forwards its buttons, showing, closing and worker results to the
 * TServerListLogic it owns, built from a TSSLParser. As the view it refills the radio buttons, the
 * inactive text and the information panel from a DesktopChoice and reports the checked button's id
 * as the selected entry. Widgets carry object names such as BOk, BRefresh and MInactive.
 */
#include "account/gui/form_server_list.h"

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

#include "app/l10n.h"

namespace orvane {

namespace {

// Each radio button is this tall and the scroll bar's single step equals it, so one arrow step
// scrolls one entry.
constexpr int kEntryHeight = 35;

}  // namespace

TFormServerList::TFormServerList(TSSLParser& parser, IProgramFrame& frame, QWidget* parent)
    : TAccountDialogBase(parent), parser_(parser) {
  setObjectName("TFormServerList");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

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
  // The base's busy bar sits below the list on the active tab.
  activeLayout->addWidget(busy());
  tabs->addTab(activePage, ToQString(Text("newreg_active")));

  inactive_ = new QPlainTextEdit;
  inactive_->setObjectName("MInactive");
  inactive_->setReadOnly(true);
  inactive_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tabs->addTab(inactive_, ToQString(Text("newreg_inactive")));

  // The lambda reads parser_ on each click, so the page follows the parser's state at that moment.
  auto* account =
      MakeLink(ORVANE_TEXT_KEY("newreg_my_account"), [this] { return AccountPage(parser_); });
  account->setObjectName("LMyAccount");
  logout_ = new QPushButton(ToQString(Text("newreg_logout")), this);
  logout_->setObjectName("BLogout");
  refresh_ = new QPushButton(ToQString(Text("newreg_refresh")), this);
  refresh_->setObjectName("BRefresh");
  ok_ = new QPushButton(ToQString(Text("newreg_ok")), this);
  ok_->setObjectName("BOk");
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
  setMinimumSize(266, 341);
  resize(300, 380);

  // Created after every widget, because the connections below need ok_, refresh_ and logout_.
  logic_ = std::make_unique<TServerListLogic>(parser, *this, frame);
  connect(ok_, &QPushButton::clicked, this, [this] { logic_->OnOk(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { logic_->OnRefresh(); });
  connect(logout_, &QPushButton::clicked, this, [this] { logic_->OnLogout(); });
}

TFormServerList::~TFormServerList() {
  // Shutdown runs while the window's widgets still exist; logic_ is destroyed only after this
  // body.
  logic_->Shutdown();
}

void TFormServerList::ShowDesktops(const DesktopChoice& choice) {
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

int TFormServerList::SelectedEntry() const {
  return choiceGroup_->checkedId();
}

void TFormServerList::SetOkEnabled(bool on) {
  ok_->setEnabled(on);
}

void TFormServerList::SetRefreshEnabled(bool on) {
  refresh_->setEnabled(on);
}

void TFormServerList::CloseDialog() {
  // done runs OnClosing, so the logic's OnClose also runs on this path.
  done(QDialog::Accepted);
}

QStringList TFormServerList::activeEntries() const {
  QStringList names;
  // Walks ids from 0 up to the first missing one, relying on ids being 0 to n-1.
  for (int i = 0; QAbstractButton* button = choiceGroup_->button(i); ++i) names << button->text();
  return names;
}

QString TFormServerList::inactiveText() const {
  return inactive_->toPlainText();
}

QString TFormServerList::informationText() const {
  return infoLabel_->text();
}

bool TFormServerList::informationShown() const {
  return !infoPanel_->isHidden();
}

void TFormServerList::OnClosing() {
  logic_->OnClose();
}

void TFormServerList::showEvent(QShowEvent* event) {
  TAccountDialogBase::showEvent(event);
  // Hidden before OnShow so that text from an earlier showing does not remain while the logic
  // prepares the list.
  infoPanel_->hide();
  logic_->OnShow();
}

void TFormServerList::OnWorkerMessage(uint32_t code, int result, int outcome) {
  logic_->OnWorkerResult(code, result, outcome);
}

}  // namespace orvane
