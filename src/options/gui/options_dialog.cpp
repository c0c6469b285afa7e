/*
 * Builds and runs the options dialog: a tree with one node per PageKind beside a stacked area,
 * where ShowNode makes each page the first time its node is selected. A one-second timer polls
 * AnyModified and enables Save once anything differs, including a language switched since opening.
 * SaveClicked validates every made page, stopping at the first refusal or declined question, then
 * saves the modified pages and collects their restart requests in restart_. closeEvent asks about
 * unsaved changes unless askOnClose_ was cleared, goes back to the opening language when nothing
 * was saved, and then calls the restart link.
 */
#include "options/gui/options_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "options/gui/connection_options_page.h"
#include "options/gui/general_options_page.h"
#include "options/gui/log_options_page.h"
#include "options/gui/mqtt_options_page.h"
#include "platform/no_case.h"
#include "widgets/language_switch.h"
#include "widgets/message_boxes.h"
#include "widgets/options_page_base.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Maps each page kind to the key of its tree text; the return after the switch is reached only for
// a value outside the enum.
const char* NodeTextKey(OptionsDialog::PageKind kind) {
  switch (kind) {
    case OptionsDialog::kGeneral:
      return "set_21";
    case OptionsDialog::kConnection:
      return "set_15";
    case OptionsDialog::kAccounts:
      return "set_16";
    case OptionsDialog::kLog:
      return "log_11";
    case OptionsDialog::kMqtt:
      return "mqtt_node";
  }
  return "set_15";
}

// A stand-in for a page whose area is not part of this program: nothing to change, nothing to save.
class EmptyOptionsPage : public OptionsPageBase {
 public:
  using OptionsPageBase::OptionsPageBase;
  // Has no texts of its own; its title still follows the node through SetTitle in
  // OptionsDialog::ApplyTexts.
  void ApplyTexts() override {}
  // Reports success with no restart; because IsModified is false, SaveClicked skips this page
  // before reaching Save.
  bool Save(bool& restartNeeded, QString&) override {
    restartNeeded = false;
    return true;
  }
  bool IsModified() override { return false; }
};

}  // namespace

// working picks the nodes: five pages when true, only the connection page otherwise.
// languageAtOpen_ is captured before anything can switch the language, so closing without Save can
// go back to it.
OptionsDialog::OptionsDialog(QWidget* owner, bool working, Links links)
    : ToolDialog(owner), links_(std::move(links)), languageAtOpen_(L10n().CurrentLanguage()) {
  setModal(true);
  tree_ = new QTreeWidget(this);
  tree_->setFixedWidth(169);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setIconSize(QSize(40, 40));
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stack_ = new QStackedWidget(this);
  stack_->setContentsMargins(10, 10, 10, 10);
  save_ = new QPushButton(this);
  // Starts disabled; UpdateSaveButton enables it once AnyModified reports a change.
  save_->setEnabled(false);
  save_->setDefault(true);
  cancel_ = new QPushButton(this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  auto* right = new QVBoxLayout;
  right->addWidget(stack_, 1);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(tree_);
  layout->addLayout(right, 1);
  resize(647, 376);

  // The order of this list is the tree order, and also the order in which SaveClicked validates
  // and saves the pages.
  const std::vector<PageKind> kinds =
      working ? std::vector<PageKind>{kGeneral, kConnection, kMqtt, kAccounts, kLog}
              : std::vector<PageKind>{kConnection};
  for (PageKind kind : kinds) {
    // The page stays null until the node is first shown; QPointer also turns it null if the page
    // widget is destroyed.
    Node node{kind, new QTreeWidgetItem(tree_), nullptr};
    node.item->setSizeHint(0, QSize(0, 28));
    nodes_.push_back(node);
  }

  connect(save_, &QPushButton::clicked, this, &OptionsDialog::SaveClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::close);
  // Selecting a tree item makes and shows its page. The item is already current by then, so
  // ShowNode skips its own setCurrentItem and the signal does not fire again.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    for (Node& node : nodes_) {
      if (node.item == item) ShowNode(node);
    }
  });
  // The dialog connects to no edit signal from its pages; it checks for changes every second
  // instead.
  saveTimer_ = new QTimer(this);
  saveTimer_->setInterval(1000);
  connect(saveTimer_, &QTimer::timeout, this, &OptionsDialog::UpdateSaveButton);
  saveTimer_->start();

  ApplyTexts();
  // Making the first node current fires currentItemChanged, so the first page is made and shown
  // here.
  tree_->setCurrentItem(nodes_.front().item);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("set_14")));
  save_->setText(Q(Text("btn_12")));
  cancel_->setText(Q(Text("btn_5")));
  for (Node& node : nodes_) {
    // Pages already made get the new title too; pages made later take it from the item text in
    // ShowNode.
    node.item->setText(0, Q(Text(NodeTextKey(node.kind))));
    if (node.page) node.page->SetTitle(node.item->text(0));
  }
}

OptionsDialog::Node* OptionsDialog::NodeOf(PageKind kind) {
  for (Node& node : nodes_) {
    if (node.kind == kind) return &node;
  }
  return nullptr;
}

bool OptionsDialog::SelectPage(PageKind kind) {
  Node* node = NodeOf(kind);
  if (!node) return false;
  tree_->setCurrentItem(node->item);
  return true;
}

OptionsPageBase* OptionsDialog::Page(PageKind kind) const {
  for (const Node& node : nodes_) {
    if (node.kind == kind) return node.page;
  }
  return nullptr;
}

OptionsPageBase* OptionsDialog::MakePage(PageKind kind, const QString& title) {
  switch (kind) {
    case kGeneral:
      return new GeneralOptionsPage(title, links_.executable);
    case kConnection:
      return new ConnectionOptionsPage(title);
    case kAccounts:
      if (OptionsPageBase* page =
              links_.createAccountPage ? links_.createAccountPage(title) : nullptr)
        return page;
      return new EmptyOptionsPage(title);
    case kLog:
      return new LogOptionsPage(title, links_.sendCommand);
    case kMqtt:
      return new MqttOptionsPage(title);
  }
  return nullptr;
}

void OptionsDialog::ShowNode(Node& node) {
  if (!node.page) {
    node.page = MakePage(node.kind, node.item->text(0));
    // addWidget reparents the page into the stack, so the dialog's widget tree owns it and deletes
    // it.
    stack_->addWidget(node.page);
  }
  stack_->setCurrentWidget(node.page);
  if (tree_->currentItem() != node.item) tree_->setCurrentItem(node.item);
}

// Compared without case, so the same language with different case counts as unchanged.
bool OptionsDialog::LanguagePicked() const {
  return !EqualNoCase(L10n().CurrentLanguage(), languageAtOpen_);
}

bool OptionsDialog::AnyModified() const {
  if (LanguagePicked()) return true;
  for (const Node& node : nodes_) {
    // Pages never shown have not been made, so they count as unmodified.
    if (node.page && node.page->IsModified()) return true;
  }
  return false;
}

void OptionsDialog::UpdateSaveButton() {
  // One-way: once enabled, the button stays enabled even if the changes are undone.
  if (!save_->isEnabled() && AnyModified()) save_->setEnabled(true);
}

void OptionsDialog::SaveClicked() {
  // Cleared first, so the close calls below skip the unsaved-changes question.
  askOnClose_ = false;
  if (!AnyModified()) {
    saved_ = true;
    close();
    return;
  }
  // Every made page is validated before any is saved. A page refuses by returning false; returning
  // true with a message asks a question instead, and answering no stops the save with nothing
  // written.
  for (Node& node : nodes_) {
    if (!node.page) continue;
    QWidget* control = nullptr;
    QString message;
    const bool valid = node.page->Validate(control, message);
    if (!valid) {
      ShowNode(node);
      MessageBoxes::Warning(this, message);
      if (control) control->setFocus();
      return;
    }
    if (!message.isEmpty()) {
      ShowNode(node);
      if (!MessageBoxes::Question(this, message)) {
        if (control) control->setFocus();
        return;
      }
    }
  }
  for (Node& node : nodes_) {
    if (!node.page || !node.page->IsModified()) continue;
    bool restart = false;
    QString error;
    if (!node.page->Save(restart, error)) {
      ShowNode(node);
      if (!error.isEmpty()) MessageBoxes::Error(this, error);
    }
    // Restart requests accumulate here; the restart itself waits until closeEvent.
    if (restart) restart_ = true;
  }
  saved_ = true;
  close();
}

void OptionsDialog::CloseWithoutAsking() {
  askOnClose_ = false;
  close();
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
  // The question comes only while askOnClose_ is set and something changed; answering no keeps the
  // dialog open.
  if (askOnClose_ && AnyModified() && !MessageBoxes::Question(this, Q(Text("app_12")))) {
    event->ignore();
    return;
  }
  saveTimer_->stop();
  if (!saved_ && LanguagePicked()) {
    // Cancelled: the language picked here goes, as every other unsaved change does.
    std::string error;
    SwitchLanguage(languageAtOpen_, error);
    if (!error.empty()) MessageBoxes::Warning(this, Q(Text("set_9") + "\n" + error));
  }
  // Both flags are reset, so nothing from this close carries over if the dialog is shown again.
  saved_ = false;
  // Runs only once the close has been accepted, after the opening language has been restored.
  if (restart_ && links_.restartService) {
    SetWaitCursor();
    links_.restartService();
  }
  restart_ = false;
  ToolDialog::closeEvent(event);
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
  // Enter saves only while Save is enabled, just as a click could; otherwise the key is consumed
  // and never reaches ToolDialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (save_->isEnabled()) SaveClicked();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();  // through the unsaved-changes question
    return;
  }
  ToolDialog::keyPressEvent(event);
}

}  // namespace orvane
