/*
 * Builds the recordings page: a calendar, a day grid of recorded hours with its scroll bar, a seek
 * slider over a track image, and a row of player, speed, delete and export buttons. Every widget
 * only reports its input to logic_ (calendar clicks, grid presses, slider moves, button clicks,
 * hot keys, service messages) and then calls Sync, which sets the grid, track, slider and buttons
 * from logic_'s state. While Sync runs, syncing_ keeps its own scroll-bar update from going back
 * into logic_. Player and speed presses are refused while the interface gate is closed. A timer
 * relists the day while the service is up and updates the days-left label in the title.
 */
#include "recordings/gui/recordings_page.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/l10n.h"
#include "base/settings.h"
#include "base/window_messages.h"
#include "preview/gui/preview_panel.h"
#include "recordings/day_grid.h"
#include "recordings/export_job.h"
#include "recordings/export_plan.h"
#include "recordings/gui/day_grid_view.h"
#include "recordings/gui/export_flow.h"
#include "recordings/gui/player_glyphs.h"
#include "servicelink/interface_gate.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "widgets/control_tags.h"
#include "widgets/elided_label.h"
#include "widgets/message_boxes.h"
#include "widgets/seek_slider.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Button kSpeed1 + i shows ×kSpeedSteps[i]; the hot key "ActionPlayerX3" picks index 2, which is
// 16.
constexpr int kSpeedSteps[] = {1, 4, 16, 64};

// The tool tips of the player buttons, in the order of RecordingsPage's button indexes.
constexpr const char* kButtonHintKeys[RecordingsPage::kButtonCount] = {
    ORVANE_TEXT_KEY("hint_playBack"),     ORVANE_TEXT_KEY("hint_stop"),
    ORVANE_TEXT_KEY("hint_pause"),        ORVANE_TEXT_KEY("hint_play"),
    ORVANE_TEXT_KEY("hint_rewindBack"),   ORVANE_TEXT_KEY("hint_rewind"),
    ORVANE_TEXT_KEY("hint_playspeed1"),   ORVANE_TEXT_KEY("hint_playspeed4"),
    ORVANE_TEXT_KEY("hint_playspeed16"),  ORVANE_TEXT_KEY("hint_playspeed64"),
    ORVANE_TEXT_KEY("hint_deleteRecord"), ORVANE_TEXT_KEY("hint_deleteRecords"),
    ORVANE_TEXT_KEY("hint_videoExport"),
};

// The recordings page's images of the delete, delete-all and export buttons.
const QList<QIcon>& ActionImages() {
  // Built once on first use and shared by every page; Sync takes the pictures from it by the index
  // pairs 0/1, 2/3 and 4/5.
  static const QList<QIcon> images = RecordingActionImages();
  return images;
}

}  // namespace

RecordingsPage::RecordingsPage(QWidget* parentSheet, IMainWindowLink* ownerWindow)
    : PageFrame(parentSheet, ownerWindow) {
  // Strong focus lets the page get "." and Enter in keyPressEvent; the buttons and the slider take
  // no focus, so keys stay with the page.
  setFocusPolicy(Qt::StrongFocus);
  BuildSpaceLabel();

  QWidget* content = Content();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);

  BuildDayRow(layout);
  BuildPlayer(content);
  layout->addStretch(1);

  const QDate today = QDate::currentDate();
  // The logic and the calendar both start on today, so they agree before the first Sync.
  logic_.SetDate(today.year(), today.month(), today.day());
  calendar_->setSelectedDate(today);

  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    // Nothing piles up in the command queue while the service is away.
    if (serviceUp_) logic_.ListDay(true);
    // Runs even while the service is down, because the days left are measured from the folder
    // given in the settings.
    UpdateSpace();
  });
  refresh_.start();

  ApplyTexts();
  // Sync comes last, once every widget exists, so the controls start in the logic's state.
  Sync();
}

// The days of recording left, at the right end of the title; shortened at its start where the
// room beside the title is too small.
void RecordingsPage::BuildSpaceLabel() {
  // The label is a child of the title label, with its own layout laid over the title.
  spaceLabel_ = new ElidedLabel(Qt::ElideLeft, -1, TitleLabel());
  spaceLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont spaceFont = spaceLabel_->font();
  spaceFont.setBold(false);
  spaceLabel_->setFont(spaceFont);
  spaceLabel_->setForegroundRole(QPalette::PlaceholderText);
  auto* titleRow = new QHBoxLayout(TitleLabel());
  titleRow->setContentsMargins(0, 0, 0, 0);
  // ApplyTexts sizes this gap to the title text, so the label starts to the right of the title and
  // shortens itself instead of covering it.
  titleGap_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  titleRow->addSpacerItem(titleGap_);
  titleRow->addStretch(1);
  titleRow->addWidget(spaceLabel_);
}

// The calendar, the day grid of recorded minutes and its scroll bar.
void RecordingsPage::BuildDayRow(QVBoxLayout* layout) {
  QWidget* content = layout->parentWidget();
  auto* dayRow = new QHBoxLayout();
  dayRow->setSpacing(0);
  calendar_ = new QCalendarWidget(content);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  // The same height as the grid and the scroll bar, so the three line up in one row.
  calendar_->setFixedSize(186, day_grid::kHeight);
  QFont calendarFont = calendar_->font();
  calendarFont.setPointSize(7);
  calendar_->setFont(calendarFont);
  connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate date) {
    logic_.CalendarClicked(date.year(), date.month(), date.day());
    Sync();
  });
  dayRow->addWidget(calendar_);
  dayRow->addSpacing(6);
  grid_ = new DayGridView(content);
  connect(grid_, &DayGridView::Pressed, this, [this](int x, int y) {
    logic_.GridPress(x, y);
    Sync();
  });
  dayRow->addWidget(grid_);
  scroll_ = new QScrollBar(Qt::Vertical, content);
  // One page step scrolls by the number of hours the grid shows at once.
  scroll_->setRange(0, day_grid::kMaxScroll);
  scroll_->setPageStep(day_grid::kVisibleHours);
  scroll_->setFixedHeight(day_grid::kHeight);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    // Sync's setValue emits valueChanged; without this return the value would go back into
    // SetScroll and start another Sync.
    if (syncing_) return;
    logic_.SetScroll(value);
    Sync();
  });
  dayRow->addWidget(scroll_);
  dayRow->addStretch(1);
  layout->addLayout(dayRow);
}

void RecordingsPage::BuildPlayer(QWidget* parent) {
  auto* player = new QWidget(parent);
  auto* rows = new QVBoxLayout(player);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(1);

  auto* trackRow = new QHBoxLayout();
  trackRow->setSpacing(6);
  timeLabel_ = new QLabel(player);
  // Room for the widest text plus 4 pixels, so the label keeps its width as the time changes.
  timeLabel_->setMinimumWidth(timeLabel_->fontMetrics().horizontalAdvance("00:00:00 / 00:00:00") +
                              4);
  trackRow->addWidget(timeLabel_);
  auto* trackColumn = new QVBoxLayout();
  trackColumn->setSpacing(0);
  slider_ = new SeekSlider(player);
  slider_->setFocusPolicy(Qt::NoFocus);
  // Goes with eventFilter, which swallows the wheel.
  slider_->installEventFilter(this);
  connect(slider_, &SeekSlider::ThumbDown, this, [this] {
    logic_.Player().TrackDown();
    Sync();
  });
  connect(slider_, &SeekSlider::SamePosition, this, [this] {
    logic_.Player().TrackSamePosition();
    Sync();
  });
  connect(slider_, &SeekSlider::SelectPosition, this, [this] {
    logic_.Player().TrackMoved(slider_->value());
    Sync();
  });
  trackColumn->addWidget(slider_);
  track_ = new TrackImageView(player);
  trackColumn->addWidget(track_);
  trackRow->addLayout(trackColumn, 1);
  rows->addLayout(trackRow);

  auto* buttonRow = new QHBoxLayout();
  buttonRow->setSpacing(1);
  // glyphs[i] is used for each index up to kNext, so this order has to follow the page's button
  // indexes.
  const PlayerGlyph glyphs[] = {PlayerGlyph::kPlayBackwards, PlayerGlyph::kStop,
                                PlayerGlyph::kPause,         PlayerGlyph::kPlay,
                                PlayerGlyph::kPrevious,      PlayerGlyph::kNext};
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new QToolButton(player);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Speed buttons are 30 pixels wide to fit texts such as "×64"; the others are 26.
    button->setFixedSize(i >= kSpeed1 && i <= kSpeed64 ? 30 : 26, 24);
    if (i <= kNext) {
      button->setIcon(PlayerGlyphIcon(glyphs[i]));
    } else if (i <= kSpeed64) {
      // For the third speed button this gives "×16".
      button->setText(QString::fromUtf8("\u00d7") + QString::number(kSpeedSteps[i - kSpeed1]));
    }
    // These buttons stay pressed; Sync sets their checked state from the player display after each
    // click.
    if (i == kPlayBackwards || i == kPause || i == kPlay || (i >= kSpeed1 && i <= kSpeed64)) {
      button->setCheckable(true);
    }
    connect(button, &QToolButton::clicked, this, [this, i] { ButtonClicked(Button(i)); });
    buttons_[i] = button;
    // Gaps of 10 pixels come before the speed group and before delete, and the stretch pushes the
    // delete, delete-all and export buttons to the right end.
    if (i == kSpeed1 || i == kDelete) buttonRow->addSpacing(10);
    if (i == kDelete) buttonRow->addStretch(1);
    buttonRow->addWidget(button);
  }
  rows->addLayout(buttonRow);
  // The content's vertical layout, so the player goes under the day row and above the stretch the
  // constructor adds next.
  parent->layout()->addWidget(player);
}

RecordingsPage::~RecordingsPage() = default;

void RecordingsPage::SetServiceLink(StatusTracker* status, InterfaceGate* gate,
                                    PreviewComposer* composer) {
  status_ = status;
  gate_ = gate;
  logic_.SetComposer(composer);
}

void RecordingsPage::ApplyTexts() {
  setWindowTitle(TitleText(Text("ply_1")));
  TitleLabel()->setText(Q(Text("ply_12")));
  // The title's left margin plus its text width; two average character widths go on top, so a
  // title 80 pixels wide in a font with 6-pixel characters gives a 92-pixel gap.
  const int titleWidth = TitleLabel()->contentsMargins().left() +
                         TitleLabel()->fontMetrics().horizontalAdvance(TitleLabel()->text());
  titleGap_->changeSize(titleWidth + 2 * TitleLabel()->fontMetrics().averageCharWidth(), 0,
                        QSizePolicy::Fixed, QSizePolicy::Minimum);
  // The layout only applies the spacer's new size once it is invalidated.
  TitleLabel()->layout()->invalidate();
  // Each button's hint comes from kButtonHintKeys at the same index.
  for (int i = 0; i < kButtonCount; ++i) buttons_[i]->setToolTip(Q(Text(kButtonHintKeys[i])));
  // Month and day names, and the first day of the week, of the panel's language (its locale is
  // the default one); a widget keeps the locale it was made with unless told.
  calendar_->setLocale(QLocale());
  calendar_->setFirstDayOfWeek(QLocale().firstDayOfWeek());
  // The widget keeps its highlight on the cell of the old week layout (a selected Sunday then
  // showed the Monday after it); choosing the day again puts the highlight on the day's new cell.
  const QDate selected = calendar_->selectedDate();
  calendar_->setSelectedDate(selected.addDays(1));
  calendar_->setSelectedDate(selected);
  // Rewrites the days-left text in the new language.
  if (spaceLabel_ != nullptr) UpdateSpace();
}

void RecordingsPage::EnableControls() {
  // serviceUp_ is set first, because Sync enables a control only while it is true.
  serviceUp_ = true;
  PageFrame::EnableControls();
  logic_.Enable();
  Sync();
}

void RecordingsPage::DisableControls() {
  // With serviceUp_ false, Sync disables every control it sets, while the tags keep what the page
  // itself wants.
  serviceUp_ = false;
  PageFrame::DisableControls();
  logic_.Disable();
  // The service that went away will not finish an export it was running.
  if (exportJob_ != nullptr) exportJob_->ServiceLost();
  Sync();
}

void RecordingsPage::DestroyFrame() {
  // The timer stops first, so no refresh runs while the frame is torn down.
  refresh_.stop();
  // An open recording ends with its page.
  if (PreviewComposer* composer = logic_.Composer();
      composer != nullptr && logic_.Player().Open()) {
    composer->StopPreview();
  }
  PageFrame::DestroyFrame();
}

// Handled codes resync the page and return true; any other code returns false and is left
// unhandled here.
bool RecordingsPage::HandleServiceMessage(uint32_t code, uintptr_t, intptr_t) {
  switch (code) {
    case WM_RECORD_LIST:
      logic_.ListArrived();
      break;
    case WM_RECORD_PARAMETERS:
      logic_.RecordParametersArrived();
      break;
    case WM_RELIST_RECORDINGS:
      logic_.ListDay(false);
      break;
    default:
      return false;
  }
  Sync();
  return true;
}

bool RecordingsPage::RunHotKey(std::string_view action) {
  PlayerLogic& player = logic_.Player();
  const RecordingsMove move = RecordingsMoveFor(action);
  // A value-initialised RecordingsMove means the action is no list move.
  const bool isMove = move != RecordingsMove{};
  const bool known = isMove || action.starts_with("ActionPlayer");
  // An unknown action returns false; a known one returns true even when the gate refuses it, so
  // the key is used up either way.
  if (!known) return false;
  // Keys act as presses on the player and in the list: refused while the interface is busy.
  if (!GateOpen()) return true;
  if (isMove) {
    logic_.Move(move);
  } else if (action == "ActionPlayerStart") {
    player.TogglePlayPause();
  } else if (action == "ActionPlayerStop") {
    player.StopClick();
  } else if (action == "ActionPlayerPlayBack") {
    player.PressPlayBackwards();
  } else if (action == "ActionPlayerPlayForward") {
    player.PressPlay();
  } else if (action == "ActionPlayerRewindBack") {
    // Previous and next act only when their buttons are enabled, the same rule a click has.
    if (buttons_[kPrevious]->isEnabled()) player.PreviousClick();
  } else if (action == "ActionPlayerRewindForward") {
    if (buttons_[kNext]->isEnabled()) player.NextClick();
  } else if (action.starts_with("ActionPlayerX") && action.size() == 14) {
    const int index = action.back() - '1';
    if (index >= 0 && index < 4) player.PressSpeed(kSpeedSteps[index]);
  }
  Sync();
  return true;
}

void RecordingsPage::PageShown() {
  if (preview_ != nullptr) preview_->EnableViewButtons(true);
  UpdateSpace();
  // Without the service only the label is updated; no list is asked for.
  if (!serviceUp_) return;
  logic_.ListDay(false);
  // Focus goes to the page so its keys work at once.
  setFocus();
}

void RecordingsPage::UpdateSpace() {
  const auto space =
      MeasureRecordingSpace(ReadSetting(cfg::kVideoDir), ReadSetting(cfg::kReserveMb));
  // No measurement hides the label; a measurement without a day count shows the not-yet text.
  const auto days = space ? space->DaysLeft() : std::nullopt;
  spaceLabel_->setVisible(space.has_value());
  spaceLabel_->setText(Q(Text("ply_daysLeft")) + " " +
                       (days ? QString::number(*days) : Q(Text("ply_daysLeftNotYet"))));
  spaceLabel_->setToolTip(spaceLabel_->text());
  // The warning goes to the status popup only when lowSpace_.Update returns true for these days.
  if (lowSpace_.Update(days) && status_ != nullptr) {
    status_->SetPopupText("icoW" + Text("ply_dayLeftWarning"));
  }
}

void RecordingsPage::ViewButtonClicked(int view) {
  logic_.ViewButtonClicked(view);
}

void RecordingsPage::PictureClicked(int tile) {
  if (preview_ == nullptr) return;
  // From the four cameras (or none) to the camera clicked; from one camera back to all four.
  const int view = preview_->SelectedView() <= 0 ? tile : 0;
  preview_->SetViewButton(view);
  logic_.ViewButtonClicked(view);
}

void RecordingsPage::PlaybackPictureShown() {
  logic_.Player().PictureShown();
  Sync();
}

void RecordingsPage::ResetPlayerDisplay() {
  logic_.Player().ResetDisplay();
  Sync();
}

void RecordingsPage::PlaybackRefused() {
  logic_.Player().ResetDisplay();
  Sync();
}

void RecordingsPage::ButtonClicked(Button button) {
  PlayerLogic& player = logic_.Player();
  // The gate is checked only for the indexes up to kSpeed64, the player and speed buttons; delete
  // and export are not checked here.
  if (button <= kSpeed64 && !GateOpen()) {
    Sync();  // a refused press leaves the buttons as they were
    return;
  }
  switch (button) {
    case kPlayBackwards:
      player.PlayBackwardsClick();
      break;
    case kStop:
      player.StopClick();
      break;
    case kPause:
      player.PauseClick();
      break;
    case kPlay:
      player.PlayClick();
      break;
    case kPrevious:
      player.PreviousClick();
      break;
    case kNext:
      player.NextClick();
      break;
    case kSpeed1:
    case kSpeed4:
    case kSpeed16:
    case kSpeed64:
      // kSpeed16 is two past kSpeed1, so it passes kSpeedSteps[2], 16.
      player.SpeedClick(kSpeedSteps[button - kSpeed1]);
      break;
    case kDelete:
    case kDeleteAll:
      logic_.Delete(button == kDeleteAll);
      break;
    case kExport:
      ExportClick();
      break;
    // Listed only so the switch covers every enumerator.
    case kButtonCount:
      break;
  }
  Sync();
}

void RecordingsPage::keyPressEvent(QKeyEvent* event) {
  if (event->text() == ".") {
    // "." deletes and Enter plays, but only when the gate is open and the button is enabled; other
    // keys go to the frame.
    if (GateOpen() && buttons_[kDelete]->isEnabled()) ButtonClicked(kDelete);
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (GateOpen() && buttons_[kPlay]->isEnabled()) ButtonClicked(kPlay);
    return;
  }
  PageFrame::keyPressEvent(event);
}

bool RecordingsPage::eventFilter(QObject* watched, QEvent* event) {
  // The wheel would move the thumb without asking for the frame.
  if (watched == slider_ && event->type() == QEvent::Wheel) return true;
  return PageFrame::eventFilter(watched, event);
}

void RecordingsPage::ExportClick() {
  // One export at a time, and none without a job.
  if (exportJob_ == nullptr || exportJob_->Exporting()) return;
  const ExportSelection selection = ExportItems(logic_.Items(), logic_.Selected());
  if (selection.keys.empty()) return;

  // Five entries: all four cameras, then cameras 1 to 4. Without a preview panel only the entry
  // for all four is enabled and the view comes from logic_.
  std::array<bool, 5> viewEnabled{true, false, false, false, false};
  int view = logic_.View();
  if (preview_ != nullptr) {
    const auto enabled = preview_->GetViewButtonsEnabled();
    std::copy_n(enabled.begin(), 5, viewEnabled.begin());
    view = preview_->SelectedView();
  }
  RunExport(this, *exportJob_, selection, ExportCameraChoices(viewEnabled, view));
}

bool RecordingsPage::GateOpen() const {
  return gate_ == nullptr || gate_->IsOpen();
}

void RecordingsPage::Sync() {
  // syncing_ stays set for the whole body, so the scroll bar's setValue below does not re-enter.
  syncing_ = true;
  const PlayerLogic& player = logic_.Player();
  const PlayerDisplay& display = player.Display();
  grid_->Show(logic_.Items(), logic_.Selected(), logic_.OutlinedHour(), logic_.Scroll());
  scroll_->setValue(logic_.Scroll());
  track_->Show(logic_.TrackKinds());
  track_->setVisible(logic_.ItemShown());

  timeLabel_->setText(Q(display.timeText));
  // During a drag the thumb stays where the user holds it.
  if (!slider_->Dragging()) {
    slider_->setRange(0, display.trackMaximum);
    slider_->setValue(display.trackPosition);
  }
  buttons_[kPlay]->setChecked(display.playDown);
  buttons_[kPlayBackwards]->setChecked(display.playBackwardsDown);
  buttons_[kPause]->setChecked(display.pauseDown);
  for (int i = kSpeed1; i <= kSpeed64; ++i) {
    buttons_[i]->setChecked(display.speedStep == kSpeedSteps[i - kSpeed1]);
  }

  // The page's own switching, kept in the tags so that the service's return restores it.
  const bool open = player.Open();
  const bool idleExport = !Exporting();
  // Tag 0 means the page enables the control and 1 that it disables it; the control is really
  // enabled only while the service is up as well.
  const auto set = [&](QWidget* control, bool enabled) {
    SetControlTag(control, enabled ? 0 : 1);
    control->setEnabled(serviceUp_ && enabled);
  };
  set(buttons_[kPlay], player.PlayEnabled());
  set(buttons_[kPlayBackwards], open);
  set(buttons_[kPause], open);
  set(buttons_[kStop], open);
  set(buttons_[kPrevious], player.PreviousEnabled());
  set(buttons_[kNext], player.NextEnabled());
  set(slider_, open);
  // The three action buttons work only while an item is shown and no export is running.
  const bool shown = logic_.ItemShown() && idleExport;
  // Each button gets its enabled and disabled picture from the pairs 0/1, 2/3 and 4/5.
  SetButtonGlyph(buttons_[kDelete], shown, ActionImages(), 0, 1);
  SetButtonGlyph(buttons_[kExport], shown, ActionImages(), 2, 3);
  SetButtonGlyph(buttons_[kDeleteAll], shown, ActionImages(), 4, 5);
  for (int i : {kDelete, kExport, kDeleteAll}) set(buttons_[i], shown);
  syncing_ = false;
}

void RecordingsPage::QueueCommand(const std::string& command) {
  // Without an enqueue callback the command is dropped.
  if (enqueue_) enqueue_(command);
}

void RecordingsPage::SendPreviewControl(int wParam, int lParam) {
  if (OwnerWindow() != nullptr) OwnerWindow()->Send(WM_PREVIEW_CONTROL, wParam, lParam);
}

void RecordingsPage::CloseInterfaceGate() {
  if (gate_ != nullptr) gate_->SetOpen(false);
}

void RecordingsPage::SetViewButton(int view) {
  if (preview_ != nullptr) preview_->SetViewButton(view);
}

std::string RecordingsPage::RecordingsList() const {
  return status_ != nullptr ? status_->RecordingsListText() : std::string();
}

bool RecordingsPage::Exporting() const {
  return exportJob_ != nullptr && exportJob_->Exporting();
}

bool RecordingsPage::ConfirmDelete(bool all) {
  return MessageBoxes::Question(
      this, Q(Text(all ? ORVANE_TEXT_KEY("ply_2") : ORVANE_TEXT_KEY("ply_9"))), Q(Text("ply_10")));
}

void RecordingsPage::ReportDeleteFailed() {
  MessageBoxes::Warning(this, Q(Text("ply_11")), Q(Text("ply_10")));
}

void RecordingsPage::After(int ms, std::function<void()> then) {
  // The window is repainted before the wait, so it shows its current state until the timer runs
  // the callback and resyncs.
  window()->repaint();
  QTimer::singleShot(ms, this, [this, then = std::move(then)] {
    then();
    Sync();
  });
}

std::string RecordingsPage::RecordingsFolder() const {
  return ReadSetting(cfg::kVideoDir);
}

}  // namespace orvane
