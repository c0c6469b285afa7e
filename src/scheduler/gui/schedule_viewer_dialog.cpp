/*
 * The schedule viewer dialog: a list of schedule items, buttons to add, edit, delete and switch
 * them, and the week plan below. list_ loads the rows from the settings and makes every edit.
 * ShowRows copies its rows into the tree widget by index, so a tree row and a list_ row share a
 * number. New and edit open the wizard, which hands its line back through WizardResult. While the
 * dialog is visible and enabled, each WM_SCHEDULE answer starts a single-shot timer that queues
 * SchedulerState(true) again; closing queues SchedulerState(false).
 */
#include "scheduler/gui/schedule_viewer_dialog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/schedule_plan.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "scheduler/gui/schedule_plan_view.h"
#include "scheduler/gui/schedule_wizard_dialog.h"
#include "servicelink/command_catalogue.h"
#include "widgets/control_tags.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Dates use the locale's short format; minutes become HH:mm, for example 605 gives 10:05.
ScheduleTextFormats UserFormats() {
  return {[](const ScheduleDate& date) {
            return QLocale()
                .toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat)
                .toStdString();
          },
          [](int minute) {
            return QLocale().toString(QTime(minute / 60, minute % 60), "HH:mm").toStdString();
          }};
}

// The plan's week and the wizard's dates both start from this system date.
ScheduleDate Today() {
  const QDate today = QDate::currentDate();
  return {today.year(), today.month(), today.day()};
}

}  // namespace

ScheduleViewerDialog::ScheduleViewerDialog(QWidget* owner, CommandSink enqueue,
                                           CameraSource cameras, RunningSource running)
    : ToolDialog(owner),
      list_(enqueue, UserFormats()),
      cameras_(std::move(cameras)),
      running_(std::move(running)),
      enqueue_(std::move(enqueue)) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  BuildList(top);
  BuildButtons(top);
  layout->addLayout(top, 1);
  plan_ = new SchedulePlanView(this);
  layout->addWidget(plan_);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kRefreshMs);
  // The timer is single-shot and restarted only in ApplyRunningItems, so at most one ask waits for
  // each answer.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (enqueue_) enqueue_(SchedulerState(true));
  });
  ConnectControls();

  ApplyTexts();
  LoadScheduleList();
  // The first ask goes out as soon as the dialog exists.
  if (enqueue_) enqueue_(SchedulerState(true));
}

void ScheduleViewerDialog::BuildList(QHBoxLayout* top) {
  view_ = new QTreeWidget(this);
  view_->setColumnCount(5);
  view_->setRootIsDecorated(false);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setAllColumnsShowFocus(true);
  const int widths[] = {100, 90, 205, 60, 100};
  // Design widths; ShowRows widens columns 0, 1, 3 and 4 beyond these but never narrows them
  // below.
  for (int i = 0; i < 5; ++i) view_->setColumnWidth(i, widths[i]);
  // The action column takes what the others leave, so the list needs no sideways scrolling.
  view_->header()->setStretchLastSection(false);
  // Column 2 is the stretching one, which is why ShowRows leaves its width alone.
  view_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  view_->setMinimumSize(600, 220);
  // Until there is a schedule, the empty list says how to make one.
  emptyHint_ = new QLabel(view_->viewport());
  emptyHint_->setWordWrap(true);
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setForegroundRole(QPalette::PlaceholderText);
  (new QVBoxLayout(view_->viewport()))->addWidget(emptyHint_);
  emptyHint_->hide();
  top->addWidget(view_, 1);
}

// New, edit, delete and on/off at the top of the column beside the list, close at its bottom.
void ScheduleViewerDialog::BuildButtons(QHBoxLayout* top) {
  auto* buttons = new QVBoxLayout();
  new_ = new QPushButton(this);
  edit_ = new QPushButton(this);
  delete_ = new QPushButton(this);
  state_ = new QPushButton(this);
  close_ = new QPushButton(this);
  new_->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  edit_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  delete_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  // The on/off button gets its icon and text from UpdateButtons, which follows the selected row.
  for (QPushButton* button : {new_, edit_, delete_, state_}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  top->addLayout(buttons);
}

void ScheduleViewerDialog::ConnectControls() {
  connect(new_, &QPushButton::clicked, this, [this] { NewClick(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(state_, &QPushButton::clicked, this, [this] { StateClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
  connect(view_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(view_, &QTreeWidget::itemClicked, this, [this] { ListClicked(); });
  connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] { ListClicked(); });
}

ScheduleViewerDialog::~ScheduleViewerDialog() {
  CloseWizard();
}

ScheduleWizardDialog* ScheduleViewerDialog::Wizard() const {
  return wizard_;
}

void ScheduleViewerDialog::ApplyTexts() {
  setWindowTitle(TitleText(Text("shd_25")));
  emptyHint_->setText(Q(Text("shd_emptyList")));
  view_->setHeaderLabels({Q(Text("shd_21") + " " + Text("shd_26")), Q(Text("shd_17_1")),
                          Q(Text("shd_27")), Q(Text("CamerasUC")), Q(Text("shd_28"))});
  new_->setText(Q(Text("btn_7")));
  edit_->setText(Q(Text("btn_8")));
  delete_->setText(Q(Text("btn_6")));
  close_->setText(Q(Text("btn_9")));
  UpdateButtons();
  plan_->ApplyTexts();
}

void ScheduleViewerDialog::EnableControls() {
  // When the service is back: any pending ask is cancelled, the list is reloaded, and a fresh ask
  // is queued.
  ToolDialog::EnableControls();
  timer_->stop();
  LoadScheduleList();
  view_->setFocus();
  if (enqueue_) enqueue_(SchedulerState(true));
}

void ScheduleViewerDialog::DisableControls() {
  // The timer stops first so no ask is queued while disabled. UpdatePlan then draws an empty plan
  // from the cleared list.
  timer_->stop();
  ToolDialog::DisableControls();
  list_.Clear();
  view_->clear();
  emptyHint_->hide();  // New waits for the service too
  UpdatePlan();
}

bool ScheduleViewerDialog::HandleServiceMessage(uint32_t code, uintptr_t, intptr_t) {
  // Other codes return false and are left to the caller.
  if (code != WM_SCHEDULE) return false;
  // Without a running source, an empty key list is applied.
  ApplyRunningItems(running_ ? running_() : std::string());
  return true;
}

void ScheduleViewerDialog::LoadScheduleList() {
  if (!list_.Load()) return;  // an unreadable settings file leaves the list as it was
  // The first row is selected when any exist, else none.
  ShowRows(list_.rows().empty() ? -1 : 0);
}

void ScheduleViewerDialog::ApplyRunningItems(std::string_view keys) {
  timer_->stop();
  list_.ApplyRunning(keys);
  UpdateRowTexts();
  UpdateButtons();
  const QTime now = QTime::currentTime();
  plan_->SetNow(now.hour() * 60 + now.minute());
  // While the window is disabled (no service) nothing is asked.
  if (isVisible() && view_->isEnabled()) timer_->start();
}

void ScheduleViewerDialog::ShowRows(int select) {
  view_->clear();
  for (const ScheduleRow& row : list_.rows()) {
    auto* item = new QTreeWidgetItem(view_);
    for (int i = 0; i < 5; ++i) item->setText(i, Q(row.columns[i]));
  }
  // An out-of-range index leaves nothing selected.
  if (select >= 0 && select < view_->topLevelItemCount()) {
    view_->setCurrentItem(view_->topLevelItem(select));
    view_->topLevelItem(select)->setSelected(true);
  }
  // Texts wider than the design widths (long times, dates in long formats) widen their column.
  const int widths[] = {100, 90, 205, 60, 100};
  for (int i : {0, 1, 3, 4}) {
    view_->resizeColumnToContents(i);
    // Each column is fitted to its contents plus 8 pixels, but never below the design width.
    // Example: contents of 130 give 138, contents of 50 keep 100.
    view_->setColumnWidth(i, std::max(widths[i], view_->columnWidth(i) + 8));
  }
  const bool any = !list_.rows().empty();
  emptyHint_->setVisible(!any);
  for (QPushButton* button : {edit_, delete_, state_}) {
    button->setEnabled(any);
    // The tag follows the enabled state: 0 when rows exist, 1 when the list is empty.
    SetControlTag(button, any ? 0 : 1);
  }
  UpdateButtons();
  UpdatePlan();
}

void ScheduleViewerDialog::UpdateRowTexts() {
  for (int i = 0; i < view_->topLevelItemCount() && i < static_cast<int>(list_.rows().size());
       ++i) {
    // Only the last column is rewritten, and the loop stops at whichever of the tree or list_ is
    // shorter.
    view_->topLevelItem(i)->setText(4, Q(list_.rows()[i].columns[4]));
  }
}

void ScheduleViewerDialog::UpdateButtons() {
  const int row = SelectedRow();
  // With no selection, off is false, so the button shows the shd_5 text and the pause icon.
  const bool off = row >= 0 && list_.rows()[row].state == ScheduleState::kOff;
  state_->setText(Q(Text(off ? "shd_4" : "shd_5")));
  state_->setIcon(style()->standardIcon(off ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void ScheduleViewerDialog::UpdatePlan() {
  std::vector<ScheduleItem> items;
  for (const ScheduleRow& row : list_.rows()) items.push_back(row.item);
  // The plan is rebuilt from every row's item, for the week starting today.
  plan_->SetPlan(PlanWeek(items, Today()));
  const QTime now = QTime::currentTime();
  plan_->SetNow(now.hour() * 60 + now.minute());
  std::array<std::string, kPlanSlots> names;
  if (cameras_) {
    for (const ScheduleCameraRow& camera : cameras_()) {
      // Slots outside 1..kPlanSlots are ignored; a later camera in the same slot overwrites an
      // earlier one.
      if (camera.slot >= 1 && camera.slot <= kPlanSlots) names[camera.slot - 1] = camera.name;
    }
  }
  plan_->SetSlotNames(names);
}

int ScheduleViewerDialog::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = view_->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = view_->indexOfTopLevelItem(selected.first());
  // A tree row without a matching list_ row counts as no selection.
  return row < static_cast<int>(list_.rows().size()) ? row : -1;
}

void ScheduleViewerDialog::ListClicked() {
  // The list always keeps a selected row.
  if (SelectedRow() >= 0 || view_->topLevelItemCount() == 0) return;
  QTreeWidgetItem* item = view_->currentItem();
  if (item == nullptr) item = view_->topLevelItem(view_->topLevelItemCount() - 1);
  view_->setCurrentItem(item);
  item->setSelected(true);
}

void ScheduleViewerDialog::CloseWizard() {
  if (wizard_) {
    wizard_->close();
    // The wizard is deleted here, not left to its parent, so a new one never runs beside an old
    // one.
    delete wizard_.data();
  }
  wizard_ = nullptr;
}

void ScheduleViewerDialog::OpenWizard(ScheduleWizardLogic logic) {
  wizard_ = new ScheduleWizardDialog(
      this, std::move(logic), ReadSetting(cfg::kMotionActions), enqueue_,
      [self = QPointer<ScheduleViewerDialog>(this)](int lParam, const std::string& line) {
        if (self) self->WizardResult(lParam, line);
      });
  wizard_->show();
}

void ScheduleViewerDialog::NewClick() {
  CloseWizard();
  // An empty old key marks the wizard as creating a new item.
  wizardOldKey_.clear();
  OpenWizard(ScheduleWizardLogic(cameras_ ? cameras_() : std::vector<ScheduleCameraRow>{},
                                 list_.Keys(), Today()));
}

void ScheduleViewerDialog::EditClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  CloseWizard();
  const ScheduleRow& selected = list_.rows()[row];
  // The key is kept so a result of 2 replaces this item even if the selection changes while the
  // wizard is open.
  wizardOldKey_ = selected.key();
  ScheduleWizardLogic logic(cameras_ ? cameras_() : std::vector<ScheduleCameraRow>{}, list_.Keys(),
                            Today());
  logic.LoadItem(selected.key(), selected.cameras(), selected.state == ScheduleState::kOff);
  OpenWizard(std::move(logic));
}

void ScheduleViewerDialog::WizardResult(int lParam, const std::string& line) {
  int index = -1;
  // 1 adds the line and 2 replaces the edited item. Any other value, or a negative index, leaves
  // the rows as shown and only returns focus.
  if (lParam == 1) {
    index = list_.AddLine(line);
  } else if (lParam == 2) {
    index = list_.ReplaceLine(wizardOldKey_, line);
  }
  if (index >= 0) ShowRows(index);
  activateWindow();
  view_->setFocus();
}

void ScheduleViewerDialog::DeleteClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (!MessageBoxes::Question(this, Q(Text("shd_8")), Q(Text("shd_9")))) return;
  // Delete returns the row to select next, which ShowRows then selects.
  ShowRows(list_.Delete(row));
}

void ScheduleViewerDialog::StateClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  // Switching rebuilds no rows; only the texts, the buttons and the plan are refreshed.
  list_.Switch(row);
  UpdateRowTexts();
  UpdateButtons();
  UpdatePlan();
}

void ScheduleViewerDialog::closeEvent(QCloseEvent* event) {
  timer_->stop();
  list_.Clear();
  view_->clear();
  // Queued on every close, ending the SchedulerState(true) asks.
  if (enqueue_) enqueue_(SchedulerState(false));
  // The wizard is closed before the base class handles the close.
  CloseWizard();
  ToolDialog::closeEvent(event);
}

}  // namespace orvane
