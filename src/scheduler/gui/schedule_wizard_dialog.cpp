/*
 * Builds and runs the three-page schedule wizard: a title panel, three stacked pages chained
 * through previous and next, and Back, Next/Finish and Cancel buttons. The controls mirror a
 * ScheduleWizardLogic. LoadPages copies the logic into them while loading_ mutes their signal
 * handlers, and every later change of a choice goes through UpdateChoices. UpdateChoices reads the
 * pages back into the logic, enables the controls of the chosen options, and refreshes the camera
 * rows and Finish. Next on the last page runs Finish, which asks the logic for an outcome, queues
 * its command through the command sink and reports the line to the result sink.
 */
#include "scheduler/gui/schedule_wizard_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "scheduler/schedule_list.h"
#include "widgets/control_tags.h"
#include "widgets/message_boxes.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Index i names weekday_'s item i; ApplyTexts fills the list in this order.
constexpr const char* kWeekdayKeys[] = {ORVANE_TEXT_KEY("shd_24_1"), ORVANE_TEXT_KEY("shd_24_2"),
                                        ORVANE_TEXT_KEY("shd_24_3"), ORVANE_TEXT_KEY("shd_24_4"),
                                        ORVANE_TEXT_KEY("shd_24_5"), ORVANE_TEXT_KEY("shd_24_6"),
                                        ORVANE_TEXT_KEY("shd_24_7")};

// The title panel's picture: a calendar leaf with a clock.
QPixmap CalendarPicture() {
  // Drawn on a 44×44 transparent pixmap. The leaf is a 30×30 rounded rectangle at (3,6) with an 8
  // px red band on top, and below it a 4×3 grid of dots, 6 px apart across and 5 px down. A clock
  // of radius 10, centred at (31,31), overlaps the leaf's lower right corner.
  QPixmap pixmap(44, 44);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(70, 90, 120), 1.5));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(3, 6, 30, 30), 3, 3);
  painter.setBrush(QColor(200, 60, 50));
  painter.drawRect(QRectF(3, 6, 30, 8));
  painter.setPen(QPen(QColor(150, 160, 175), 1));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      painter.drawPoint(QPointF(9 + column * 6, 19 + row * 5));
    }
  }
  painter.setPen(QPen(QColor(40, 60, 90), 2));
  painter.setBrush(QColor(255, 250, 230));
  painter.drawEllipse(QPointF(31, 31), 10, 10);
  painter.drawLine(QPointF(31, 31), QPointF(31, 24.5));
  painter.drawLine(QPointF(31, 31), QPointF(36, 33));
  return pixmap;
}

// Typed digits replace the part of a date or time box that is selected. Tab selects the first
// part, a click only places the cursor, so after a click typing did nothing until an arrow key
// selected a part. A click now selects the part under it (hour, minute, day ...).
class SelectPartOnClick : public QObject {
 public:
  // The filter is parented to the edit, so it is deleted with it. It sits on the inner line edit,
  // which receives the clicks; without such a child nothing is installed.
  explicit SelectPartOnClick(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {
    if (auto* text = edit->findChild<QLineEdit*>()) text->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      // By the release the click has already moved the cursor, so currentSection is the part under
      // the mouse.
      edit_->setSelectedSection(edit_->currentSection());
    }
    // False lets the line edit handle the release as usual.
    return false;
  }

 private:
  QDateTimeEdit* edit_;
};

// The fields pass straight through; a triple that is no real day gives an invalid QDate.
QDate ToQDate(const ScheduleDate& date) {
  return QDate(date.year, date.month, date.day);
}

ScheduleDate FromQDate(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

// Minutes since midnight to a time: 570 gives 9:30. A value of 1440 or more gives hour 24, which
// QTime rejects as invalid.
QTime ToQTime(int minute) {
  return QTime(minute / 60, minute % 60);
}

// The inverse of ToQTime with seconds dropped: 09:30 gives 570.
int FromQTime(const QTime& time) {
  return time.hour() * 60 + time.minute();
}

}  // namespace

// Every page starts hidden; ShowPage shows one at a time.
WizardPagePanel::WizardPagePanel(QWidget* parent, std::string headerKey)
    : QWidget(parent), headerKey_(std::move(headerKey)) {
  hide();
}

ScheduleWizardDialog::ScheduleWizardDialog(QWidget* owner, ScheduleWizardLogic logic,
                                           std::string motionActions, CommandSink enqueue,
                                           ResultSink result)
    : ToolDialog(owner),
      logic_(std::move(logic)),
      motionActions_(std::move(motionActions)),
      enqueue_(std::move(enqueue)),
      result_(std::move(result)) {
  // Margins only at the bottom, so the title panel reaches the window's edges.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);

  BuildTitle(layout);
  BuildPageArea(layout);
  // The pages are filled after BuildPageArea has created them. The buttons come last, so they sit
  // under the page area.
  BuildPeriodPage();
  BuildTimePage();
  BuildActionPage();
  BuildButtons(layout);

  // LoadPages needs every control built. ShowPage sets the first page's header and button texts.
  LoadPages();
  ApplyTexts();
  // current_ is still null here, so the ApplyTexts call above skipped its ShowPage.
  ShowPage(pages_[0]);
}

// The white title panel with the page's header and the calendar picture, and the line under it.
void ScheduleWizardDialog::BuildTitle(QVBoxLayout* layout) {
  auto* titlePanel = new QFrame(this);
  titlePanel->setObjectName("titlePanel");
  // The id selector limits the white background to the frame itself.
  titlePanel->setStyleSheet("#titlePanel { background: white; }");
  auto* titleLayout = new QHBoxLayout(titlePanel);
  header_ = new QLabel(titlePanel);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  picture_ = new QLabel(titlePanel);
  picture_->setPixmap(CalendarPicture());
  // Stretch 1 gives the header the spare width and pushes the picture to the right edge.
  titleLayout->addWidget(header_, 1);
  titleLayout->addWidget(picture_);
  layout->addWidget(titlePanel);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
}

// The three pages, one above the other in the same room; one is shown at a time.
void ScheduleWizardDialog::BuildPageArea(QVBoxLayout* layout) {
  auto* pageArea = new QWidget(this);
  auto* pageLayout = new QVBoxLayout(pageArea);
  pageLayout->setContentsMargins(16, 8, 16, 8);
  // The pages are period, time and action, in that order; other methods reach them as pages_[0],
  // [1] and [2].
  pages_ = {new WizardPagePanel(pageArea, ORVANE_TEXT_KEY("shd_13")),
            new WizardPagePanel(pageArea, ORVANE_TEXT_KEY("shd_14")),
            new WizardPagePanel(pageArea, ORVANE_TEXT_KEY("shd_29"))};
  // The first page gets no previous and the last no next. So Back is disabled on page 0, and Next
  // becomes Finish on page 2.
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) pages_[i]->previous = pages_[i - 1];
    if (i + 1 < pages_.size()) pages_[i]->next = pages_[i + 1];
    pageLayout->addWidget(pages_[i]);
  }
  // Every page gets the same room, so the window keeps its size from page to page.
  pageArea->setMinimumSize(420, 290);
  layout->addWidget(pageArea, 1);
}

void ScheduleWizardDialog::BuildButtons(QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(16, 0, 16, 0);
  buttons->addStretch(1);
  back_ = new QPushButton(this);
  next_ = new QPushButton(this);
  // Enter presses Next.
  next_->setDefault(true);
  cancel_ = new QPushButton(this);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(back_, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextClick(); });
  // Cancel only closes the window; the result sink is not called.
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void ScheduleWizardDialog::BuildPeriodPage() {
  auto* grid = new QGridLayout(pages_[0]);
  periodTitle_ = new QLabel(pages_[0]);
  daily_ = new QRadioButton(pages_[0]);
  forDate_ = new QRadioButton(pages_[0]);
  weekly_ = new QRadioButton(pages_[0]);
  dateLabel_ = new QLabel(pages_[0]);
  date_ = new QDateEdit(pages_[0]);
  date_->setCalendarPopup(true);
  // The date follows the system locale's short format.
  date_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  new SelectPartOnClick(date_);
  weekdayLabel_ = new QLabel(pages_[0]);
  weekday_ = new QComboBox(pages_[0]);
  // Seven empty items; ApplyTexts gives them their names, so a language change keeps the index.
  for (int i = 0; i < 7; ++i) weekday_->addItem(QString());
  // The group makes the three choices exclusive.
  auto* group = new QButtonGroup(pages_[0]);
  for (QRadioButton* button : {daily_, forDate_, weekly_}) group->addButton(button);
  grid->addWidget(periodTitle_, 0, 0, 1, 3);
  grid->addWidget(daily_, 1, 0, 1, 3);
  grid->addWidget(forDate_, 2, 0, 1, 3);
  grid->addWidget(dateLabel_, 3, 1);
  grid->addWidget(date_, 3, 2);
  grid->addWidget(weekly_, 4, 0, 1, 3);
  grid->addWidget(weekdayLabel_, 5, 1);
  grid->addWidget(weekday_, 5, 2);
  // The 18 px first column indents the labels and boxes under their radio buttons; the stretch in
  // row 6 keeps the rows at the top.
  grid->setColumnMinimumWidth(0, 18);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(6, 1);
  for (QRadioButton* button : {daily_, forDate_, weekly_}) {
    // toggled fires for the button turned off as well as the one turned on. So UpdateChoices runs
    // twice per change, and each run re-reads all the controls.
    connect(button, &QRadioButton::toggled, this, [this] { UpdateChoices(); });
  }
}

void ScheduleWizardDialog::BuildTimePage() {
  auto* grid = new QGridLayout(pages_[1]);
  timeTitle_ = new QLabel(pages_[1]);
  allDay_ = new QRadioButton(pages_[1]);
  time_ = new QRadioButton(pages_[1]);
  fromLabel_ = new QLabel(pages_[1]);
  from_ = new QTimeEdit(pages_[1]);
  toLabel_ = new QLabel(pages_[1]);
  to_ = new QTimeEdit(pages_[1]);
  for (QTimeEdit* edit : {from_, to_}) {
    edit->setDisplayFormat("HH:mm");
    new SelectPartOnClick(edit);
  }
  auto* group = new QButtonGroup(pages_[1]);
  group->addButton(allDay_);
  group->addButton(time_);
  grid->addWidget(timeTitle_, 0, 0, 1, 3);
  grid->addWidget(allDay_, 1, 0, 1, 3);
  grid->addWidget(time_, 2, 0, 1, 3);
  grid->addWidget(fromLabel_, 3, 1);
  grid->addWidget(from_, 3, 2);
  grid->addWidget(toLabel_, 4, 1);
  grid->addWidget(to_, 4, 2);
  grid->setColumnMinimumWidth(0, 18);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(5, 1);
  // Only time_ is connected: turning All day on toggles time_ off, which is enough.
  connect(time_, &QRadioButton::toggled, this, [this] { UpdateChoices(); });
  // Choosing Time makes the start ready for typing: its hour is selected.
  connect(time_, &QRadioButton::clicked, this, [this] {
    // TabFocusReason makes the time box select its first part; the check skips the focus while the
    // time boxes are disabled.
    if (from_->isEnabled()) from_->setFocus(Qt::TabFocusReason);
  });
}

void ScheduleWizardDialog::BuildActionPage() {
  auto* layout = new QVBoxLayout(pages_[2]);
  actionTitle_ = new QLabel(pages_[2]);
  record_ = new QRadioButton(pages_[2]);
  motion_ = new QRadioButton(pages_[2]);
  auto* group = new QButtonGroup(pages_[2]);
  group->addButton(record_);
  group->addButton(motion_);
  // One row per camera in the logic's order, so list row i matches logic_.rows()[i]. The rows can
  // be checked but not selected.
  cameras_ = new QListWidget(pages_[2]);
  cameras_->setMinimumHeight(80);
  for (const ScheduleCameraRow& row : logic_.rows()) {
    auto* item = new QListWidgetItem(Q(" [" + std::to_string(row.slot) + "]  " + row.name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    cameras_->addItem(item);
  }
  actions_ = new QLabel(pages_[2]);
  actions_->setWordWrap(true);
  note_ = new QLabel(pages_[2]);
  note_->setWordWrap(true);
  everyCamera_ = new QLabel(pages_[2]);
  everyCamera_->setWordWrap(true);
  // The window keeps its size: the note's room is kept while it is hidden.
  QSizePolicy keepRoom = everyCamera_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  everyCamera_->setSizePolicy(keepRoom);
  everyCamera_->hide();
  layout->addWidget(actionTitle_);
  layout->addWidget(record_);
  layout->addWidget(motion_);
  layout->addWidget(cameras_, 1);
  layout->addWidget(everyCamera_);
  layout->addWidget(actions_);
  layout->addWidget(note_);
  // record_ alone is enough, because the two action choices are exclusive.
  connect(record_, &QRadioButton::toggled, this, [this] { UpdateChoices(); });
  // itemChanged also fires for the check states and colours that SyncCameraRows sets; loading_
  // blocks those calls.
  connect(cameras_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { CameraRowChanged(item); });
}

void ScheduleWizardDialog::ApplyTexts() {
  // The window title tells editing an item from creating one.
  setWindowTitle(TitleText(Text(logic_.editing() ? "shd_11" : "shd_10")));
  periodTitle_->setText(Q(Text("shd_18")));
  daily_->setText(Q(Text("shd_19")));
  forDate_->setText(Q(Text("shd_20")));
  weekly_->setText(Q(Text("shd_22")));
  dateLabel_->setText(Q(Text("shd_21") + ":"));
  weekdayLabel_->setText(Q(Text("shd_23")));
  for (int i = 0; i < 7; ++i) weekday_->setItemText(i, Q(Text(kWeekdayKeys[i])));
  timeTitle_->setText(Q(Text("shd_15")));
  allDay_->setText(Q(Text("shd_16")));
  time_->setText(Q(Text("shd_17_1")));
  fromLabel_->setText(Q(Text("shd_17_2")));
  toLabel_->setText(Q(Text("shd_17_3")));
  actionTitle_->setText(Q(Text("shd_30")));
  record_->setText(Q(Text("shd_32")));
  motion_->setText(Q(Text("shd_31")));
  // The motion actions setting is shown as text: "11" lists record and the email action, and an
  // unusable value shows the "none" text.
  actions_->setText(Q(Text("Actions") + " " + MotionActionsText(motionActions_, "alertbyemail")));
  note_->setText(Q(Text("Note") + " " + Text("YouMayChangeActions")));
  everyCamera_->setText(Q(Text("shd_allCameras")));
  back_->setText(Q("< " + Text("btn_10")));
  cancel_->setText(Q(Text("btn_5")));
  // Showing the current page again puts the new language into the header and the Next text.
  if (current_ != nullptr) ShowPage(current_);
}

void ScheduleWizardDialog::EnableControls() {
  ToolDialog::EnableControls();
  UpdateChoices();
  // After the base class enables the controls, UpdateChoices turns the controls of the unchosen
  // options off again. ShowPage then resets Back and Next for the current page.
  if (current_ != nullptr) ShowPage(current_);
}

void ScheduleWizardDialog::LoadPages() {
  // While loading_ is set, the toggled and itemChanged handlers do not read half-loaded controls
  // back into the logic.
  loading_ = true;
  daily_->setChecked(logic_.period == WizardPeriod::kDaily);
  forDate_->setChecked(logic_.period == WizardPeriod::kDate);
  weekly_->setChecked(logic_.period == WizardPeriod::kWeekly);
  date_->setDate(ToQDate(logic_.date));
  weekday_->setCurrentIndex(logic_.weekdayIndex);
  allDay_->setChecked(logic_.allDay);
  // Both are set, so exactly one time choice starts checked.
  time_->setChecked(!logic_.allDay);
  from_->setTime(ToQTime(logic_.start));
  to_->setTime(ToQTime(logic_.end));
  record_->setChecked(logic_.action == WizardAction::kRecord);
  // With no action in the logic, neither choice is checked.
  motion_->setChecked(logic_.action == WizardAction::kMotion);
  SyncCameraRows();
  // No camera row is current; only check states matter.
  cameras_->setCurrentRow(-1);
  loading_ = false;
  // One UpdateChoices after loading reads the pages back once and sets the enabling.
  UpdateChoices();
}

void ScheduleWizardDialog::ReadPages() {
  // Daily is the fallback when neither of the other two is checked.
  logic_.period = forDate_->isChecked()  ? WizardPeriod::kDate
                  : weekly_->isChecked() ? WizardPeriod::kWeekly
                                         : WizardPeriod::kDaily;
  logic_.date = FromQDate(date_->date());
  // currentIndex is -1 with no selection; it is clamped to 0.
  logic_.weekdayIndex = std::max(0, weekday_->currentIndex());
  // All day unless Time is checked, so having neither choice checked means all day.
  logic_.allDay = !time_->isChecked();
  logic_.start = FromQTime(from_->time());
  logic_.end = FromQTime(to_->time());
  // kNone when neither action choice is checked.
  logic_.SetAction(motion_->isChecked()   ? WizardAction::kMotion
                   : record_->isChecked() ? WizardAction::kRecord
                                          : WizardAction::kNone);
}

void ScheduleWizardDialog::UpdateChoices() {
  // Skipped while LoadPages fills the controls.
  if (loading_) return;
  ReadPages();
  // Each choice enables its own controls; tag 1 keeps a disabled one off when controls come back.
  auto enable = [](QWidget* widget, bool on) {
    widget->setEnabled(on);
    SetControlTag(widget, on ? 0 : 1);
  };
  enable(dateLabel_, forDate_->isChecked());
  enable(date_, forDate_->isChecked());
  enable(weekdayLabel_, weekly_->isChecked());
  enable(weekday_, weekly_->isChecked());
  for (QWidget* widget : std::initializer_list<QWidget*>{fromLabel_, from_, toLabel_, to_}) {
    enable(widget, time_->isChecked());
  }
  // The cameras serve both actions; the motion actions only the motion choice.
  enable(actions_, motion_->isChecked());
  enable(note_, motion_->isChecked());
  // This runs after ReadPages, because the greying follows the newly read action.
  SyncCameraRows();
  UpdateFinish();
}

void ScheduleWizardDialog::SyncCameraRows() {
  // The flag is saved and restored, so a call from LoadPages leaves it set.
  const bool wasLoading = loading_;
  loading_ = true;
  const bool motion = logic_.action == WizardAction::kMotion;
  // Bounded by both counts, in case the list and the logic differ in size.
  for (int i = 0; i < cameras_->count() && i < static_cast<int>(logic_.rows().size()); ++i) {
    const ScheduleCameraRow& row = logic_.rows()[i];
    QListWidgetItem* item = cameras_->item(i);
    item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    // An always-on camera is watched anyway: greyed for the motion choice.
    item->setForeground(motion && row.alwaysOn ? palette().color(QPalette::Disabled, QPalette::Text)
                                               : palette().color(QPalette::Text));
  }
  loading_ = wasLoading;
}

void ScheduleWizardDialog::CameraRowChanged(QListWidgetItem* item) {
  if (loading_) return;
  // The row index goes to the logic. SyncCameraRows then shows the logic's states back, so the
  // list shows what SetChecked kept.
  logic_.SetChecked(cameras_->row(item), item->checkState() == Qt::Checked);
  SyncCameraRows();
  UpdateFinish();
}

void ScheduleWizardDialog::ShowPage(WizardPagePanel* page) {
  // The old page is hidden only if it differs; showing the same page again just refreshes its
  // texts.
  if (current_ != nullptr && current_ != page) current_->hide();
  current_ = page;
  page->show();
  // "Next >" while a later page exists; on the last page the button says finish.
  next_->setText(Q(page->next != nullptr ? Text("btn_11") + " >" : Text("btn_4")));
  back_->setEnabled(page->previous != nullptr);
  // This is re-enabled on every page; on the last page UpdateFinish below may turn it off.
  next_->setEnabled(true);
  header_->setText(Q(Text(page->headerKey())));
  // On the action page the actions text is refreshed and the logic re-read, so Finish reflects the
  // current choices.
  if (page == pages_[2]) {
    actions_->setText(Q(Text("Actions") + " " + MotionActionsText(motionActions_, "alertbyemail")));
    ReadPages();
    UpdateFinish();
  }
}

void ScheduleWizardDialog::UpdateFinish() {
  // Only the last page ties Next to the logic; the other pages keep it enabled.
  if (current_ == pages_[2]) next_->setEnabled(logic_.FinishAvailable());
  // Nothing ticked looks like nothing recorded: say that it means every camera.
  everyCamera_->setVisible(logic_.RecordsEveryCamera());
}

void ScheduleWizardDialog::NextClick() {
  // Nothing to do before the first ShowPage.
  if (current_ == nullptr) return;
  if (current_->next != nullptr) {
    ShowPage(current_->next);
  } else if (Finish()) {
    close();
  }
}

void ScheduleWizardDialog::BackClick() {
  if (current_ != nullptr && current_->previous != nullptr) ShowPage(current_->previous);
}

bool ScheduleWizardDialog::Finish() {
  // The pages are read first, so values typed without any toggle, such as a new date, reach the
  // logic.
  ReadPages();
  const WizardFinish finish = logic_.Finish();
  switch (finish.outcome) {
    // A past date goes back to the period page with a warning and focus on the date.
    case WizardFinish::kPastDate:
      ShowPage(pages_[0]);
      MessageBoxes::Warning(this, Q(Text("shd_34")), windowTitle());
      date_->setFocus();
      return false;
    // A bad time range goes back to the time page, with focus on the end time.
    case WizardFinish::kBadTimes:
      ShowPage(pages_[1]);
      MessageBoxes::Warning(this, Q(Text("shd_12")), windowTitle());
      to_->setFocus();
      return false;
    case WizardFinish::kDuplicate:
      // Nothing is saved; the wizard goes away.
      hide();
      MessageBoxes::Information(this, Q(Text("shd_33")), windowTitle());
      if (result_) result_(-1, {});
      close();
      return false;
    case WizardFinish::kNew:
    case WizardFinish::kChanged:
      // The command is queued before the viewer gets the result line.
      if (enqueue_) enqueue_(finish.command);
      // The sink's code is 1 for a new item and 2 for a changed one.
      if (result_) result_(finish.outcome == WizardFinish::kNew ? 1 : 2, finish.resultLine);
      return true;
    case WizardFinish::kUnchanged:
    default:
      // Unchanged: nothing is queued, the sink gets -1, and the wizard closes.
      if (result_) result_(-1, {});
      return true;
  }
}

}  // namespace orvane
