#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "scheduler/schedule_wizard_logic.h"
#include "widgets/tool_dialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;

namespace orvane {

// One page of a wizard, chained to the page before and after it. The wizard drives Back and
// Next/Finish from the chain: a page with a next page moves on, the last one finishes.
class WizardPagePanel : public QWidget {
  Q_OBJECT

 public:
  WizardPagePanel(QWidget* parent, std::string headerKey);

  WizardPagePanel* previous = nullptr;
  WizardPagePanel* next = nullptr;
  const std::string& headerKey() const { return headerKey_; }

 private:
  std::string headerKey_;
};

// The schedule wizard: when (period), what time, which action on which cameras. Finish checks the
// pages, refuses a duplicate, queues the item's command and tells the viewer the result line.
class ScheduleWizardDialog : public ToolDialog {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  // lParam 1 (new item), 2 (changed item) or -1 (nothing changed), and the result line.
  using ResultSink = std::function<void(int lParam, const std::string& resultLine)>;

  ScheduleWizardDialog(QWidget* owner, ScheduleWizardLogic logic, std::string motionActions,
                       CommandSink enqueue, ResultSink result);

  void ApplyTexts() override;
  void EnableControls() override;

  const ScheduleWizardLogic& logic() const { return logic_; }
  WizardPagePanel* CurrentPage() const { return current_; }
  void ShowPage(WizardPagePanel* page);

  // The controls, for tests.
  QPushButton* BackButton() const { return back_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* CancelButton() const { return cancel_; }
  QRadioButton* DailyChoice() const { return daily_; }
  QRadioButton* DateChoice() const { return forDate_; }
  QRadioButton* WeeklyChoice() const { return weekly_; }
  QDateEdit* DatePicker() const { return date_; }
  QComboBox* WeekdayList() const { return weekday_; }
  QRadioButton* AllDayChoice() const { return allDay_; }
  QRadioButton* TimeChoice() const { return time_; }
  QTimeEdit* FromPicker() const { return from_; }
  QTimeEdit* ToPicker() const { return to_; }
  QRadioButton* RecordChoice() const { return record_; }
  QRadioButton* MotionChoice() const { return motion_; }
  QListWidget* CamerasList() const { return cameras_; }
  QLabel* ActionsLabel() const { return actions_; }
  QLabel* EveryCameraNote() const { return everyCamera_; }

 private:
  void BuildTitle(QVBoxLayout* layout);
  void BuildPageArea(QVBoxLayout* layout);
  void BuildButtons(QVBoxLayout* layout);
  void BuildPeriodPage();
  void BuildTimePage();
  void BuildActionPage();
  // Pages → logic, and the enabling that follows the choices.
  void ReadPages();
  void LoadPages();
  void UpdateChoices();
  void CameraRowChanged(QListWidgetItem* item);
  void SyncCameraRows();
  // Finish's availability and the note that no ticked camera means every camera.
  void UpdateFinish();
  void NextClick();
  void BackClick();
  // The finish check; true when the wizard may close.
  bool Finish();

  ScheduleWizardLogic logic_;
  std::string motionActions_;
  CommandSink enqueue_;
  ResultSink result_;
  bool loading_ = false;

  QLabel* header_ = nullptr;
  QLabel* picture_ = nullptr;
  std::array<WizardPagePanel*, 3> pages_{};
  WizardPagePanel* current_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;

  QLabel* periodTitle_ = nullptr;
  QRadioButton* daily_ = nullptr;
  QRadioButton* forDate_ = nullptr;
  QRadioButton* weekly_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QDateEdit* date_ = nullptr;
  QLabel* weekdayLabel_ = nullptr;
  QComboBox* weekday_ = nullptr;

  QLabel* timeTitle_ = nullptr;
  QRadioButton* allDay_ = nullptr;
  QRadioButton* time_ = nullptr;
  QLabel* fromLabel_ = nullptr;
  QTimeEdit* from_ = nullptr;
  QLabel* toLabel_ = nullptr;
  QTimeEdit* to_ = nullptr;

  QLabel* actionTitle_ = nullptr;
  QRadioButton* record_ = nullptr;
  QRadioButton* motion_ = nullptr;
  QListWidget* cameras_ = nullptr;
  QLabel* actions_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* everyCamera_ = nullptr;
};

}  // namespace orvane
