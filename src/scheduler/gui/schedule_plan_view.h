#pragma once

#include <QWidget>

#include <array>
#include <string>

#include "base/schedule_plan.h"

namespace orvane {

// The plan of the coming seven days per camera slot, as the service runs the items: a strip per
// slot and day, red where the slot records, amber where it is watched for motion, hatched where
// several items cover it, grey where nothing is planned.
class SchedulePlanView : public QWidget {
  Q_OBJECT

 public:
  explicit SchedulePlanView(QWidget* parent = nullptr);

  void SetPlan(const WeekPlan& plan);
  // Names of the cameras in the slots (empty: "Camera" + slot).
  void SetSlotNames(const std::array<std::string, kPlanSlots>& names);
  // The minute of today the first day's strip marks as now (-1: none).
  void SetNow(int minute);
  void ApplyTexts();
  const WeekPlan& plan() const { return plan_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WeekPlan plan_;
  std::array<std::string, kPlanSlots> names_;
  int now_ = -1;
};

}  // namespace orvane
