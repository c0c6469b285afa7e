#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "scheduler/schedule_list.h"
#include "scheduler/schedule_wizard_logic.h"
#include "widgets/tool_dialog.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace orvane {

class ScheduleWizardDialog;
class SchedulePlanView;

// The record scheduler window: the schedule items with their state (on, off, running now), the
// buttons that create, edit, delete and switch them, and the plan of the coming week per camera.
// While it is open it asks the service once a second which items run ("PH1"), one second after each
// reply; closing it says "PH0".
class ScheduleViewerDialog : public ToolDialog {
  Q_OBJECT

 public:
  using CommandSink = std::function<void(const std::string&)>;
  // The cameras in use, in slot order, for the wizard and the plan.
  using CameraSource = std::function<std::vector<ScheduleCameraRow>()>;
  // The text of the latest "PH" reply.
  using RunningSource = std::function<std::string()>;
  static constexpr int kRefreshMs = 1000;

  ScheduleViewerDialog(QWidget* owner, CommandSink enqueue, CameraSource cameras,
                       RunningSource running);
  ~ScheduleViewerDialog() override;

  void ApplyTexts() override;
  void EnableControls() override;
  void DisableControls() override;
  // WM_SCHEDULE: the running items arrived.
  bool HandleServiceMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

  void LoadScheduleList();
  void ApplyRunningItems(std::string_view keys);
  // The wizard's result: lParam 1 new item, 2 changed item, anything else nothing.
  void WizardResult(int lParam, const std::string& line);

  void NewClick();
  void EditClick();
  void DeleteClick();
  void StateClick();

  const ScheduleList& list() const { return list_; }
  QTreeWidget* List() const { return view_; }
  QLabel* EmptyListHint() const { return emptyHint_; }
  QPushButton* NewButton() const { return new_; }
  QPushButton* EditButton() const { return edit_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* StateButton() const { return state_; }
  QPushButton* CloseButton() const { return close_; }
  QTimer* RefreshTimer() const { return timer_; }
  ScheduleWizardDialog* Wizard() const;
  SchedulePlanView* Plan() const { return plan_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildList(QHBoxLayout* top);
  void BuildButtons(QHBoxLayout* top);
  void ConnectControls();
  // List → view: rows, selection, buttons and the plan.
  void ShowRows(int select);
  void UpdateRowTexts();
  void UpdateButtons();
  void UpdatePlan();
  int SelectedRow() const;
  void ListClicked();
  void OpenWizard(ScheduleWizardLogic logic);
  void CloseWizard();

  ScheduleList list_;
  CameraSource cameras_;
  RunningSource running_;
  CommandSink enqueue_;
  QPointer<ScheduleWizardDialog> wizard_;
  std::string wizardOldKey_;

  QTreeWidget* view_ = nullptr;
  QLabel* emptyHint_ = nullptr;  // over the empty list: press New
  QPushButton* new_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* state_ = nullptr;
  QPushButton* close_ = nullptr;
  QTimer* timer_ = nullptr;
  SchedulePlanView* plan_ = nullptr;
};

}  // namespace orvane
