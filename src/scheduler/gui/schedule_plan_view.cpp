/*
 * Paints the week plan: a bold title, a row of day labels, a row of day strips per camera slot, a
 * line at the current minute, and a legend. The setters only store the plan, the slot names or the
 * minute, then schedule a repaint; all drawing happens in paintEvent. The width of each day comes
 * from the widget's width, and spans are placed by their minute of the day out of 1440.
 */
#include "scheduler/gui/schedule_plan_view.h"

#include <QDate>
#include <QLocale>
#include <QPainter>

#include "base/l10n.h"
#include "widgets/window_helpers.h"

namespace orvane {

namespace {

// Pixel layout; sizeHint adds up the heights, so the minimum height fits the title, the day
// labels, every slot row and the legend.
constexpr int kNameWidth = 135;
constexpr int kTitleHeight = 18;
constexpr int kDayHeight = 16;
constexpr int kRowHeight = 16;
constexpr int kRowGap = 4;
constexpr int kLegendHeight = 20;

const QColor kRecord(205, 55, 45);
const QColor kMotion(240, 170, 40);
const QColor kBoth(150, 60, 160);
const QColor kNothing(228, 228, 228);

// Record together with motion gets a colour of its own, which the legend does not list.
QColor SpanColor(const PlanSpan& span) {
  if (span.record && span.motion) return kBoth;
  if (span.record) return kRecord;
  if (span.motion) return kMotion;
  return kNothing;
}

}  // namespace

SchedulePlanView::SchedulePlanView(QWidget* parent) : QWidget(parent) {
  // The height is fixed from sizeHint: 18 for the title plus 16 for the day labels, plus 20 per
  // slot, plus 20 for the legend.
  setMinimumHeight(sizeHint().height());
}

QSize SchedulePlanView::sizeHint() const {
  return {560, kTitleHeight + kDayHeight + kPlanSlots * (kRowHeight + kRowGap) + kLegendHeight};
}

void SchedulePlanView::SetPlan(const WeekPlan& plan) {
  plan_ = plan;
  update();
}

void SchedulePlanView::SetSlotNames(const std::array<std::string, kPlanSlots>& names) {
  names_ = names;
  update();
}

void SchedulePlanView::SetNow(int minute) {
  now_ = minute;
  update();
}

// Texts are looked up while painting, so a repaint is all a language change needs.
void SchedulePlanView::ApplyTexts() {
  update();
}

void SchedulePlanView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, 0, width(), kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   Q(Text("shd_plan")));
  painter.setFont(font());

  const int stripsLeft = kNameWidth;
  // One pixel is kept back for the last border. Example: a 560-wide widget leaves 424 pixels to
  // share among the days.
  const double dayWidth = (width() - stripsLeft - 1) / double(kPlanDays);
  const QDate first(plan_.first.year, plan_.first.month, plan_.first.day);
  int y = kTitleHeight;
  for (int day = 0; day < kPlanDays; ++day) {
    // An invalid first date leaves every label empty instead of counting days from it.
    const QDate date = first.isValid() ? first.addDays(day) : QDate();
    const QString label = date.isValid()
                              ? QLocale().dayName(date.dayOfWeek(), QLocale::ShortFormat) + " " +
                                    QString::number(date.day())
                              : QString();
    painter.drawText(QRectF(stripsLeft + day * dayWidth, y, dayWidth, kDayHeight), Qt::AlignCenter,
                     label);
  }
  y += kDayHeight;

  for (int slot = 0; slot < kPlanSlots; ++slot) {
    // A slot without a camera name gets the localized slot word and its 1-based number.
    const std::string name = names_[slot].empty()
                                 ? Text("shd_plan_slot") + " " + std::to_string(slot + 1)
                                 : names_[slot];
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        QRect(0, y, kNameWidth - 6, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(Q("[" + std::to_string(slot + 1) + "] " + name),
                                         Qt::ElideRight, kNameWidth - 6));
    for (int day = 0; day < kPlanDays; ++day) {
      const double left = stripsLeft + day * dayWidth;
      for (const PlanSpan& span : plan_.spans[slot][day]) {
        // Example: span 360..720 in a day 60 pixels wide starts 15 pixels in and is 15 wide.
        const QRectF cell(left + dayWidth * span.from / 1440.0, y,
                          dayWidth * (span.to - span.from) / 1440.0, kRowHeight);
        painter.fillRect(cell, SpanColor(span));
        // The hatch is drawn over the fill in translucent black, so the span's colour still shows
        // through.
        if (span.overlap) painter.fillRect(cell, QBrush(QColor(0, 0, 0, 110), Qt::BDiagPattern));
      }
      painter.setPen(QColor(150, 150, 150));
      // The border is drawn after the spans, so spans never cover it.
      painter.drawRect(QRectF(left, y, dayWidth, kRowHeight));
      // Noon mark.
      painter.setPen(QColor(255, 255, 255, 160));
      painter.drawLine(QPointF(left + dayWidth / 2, y + kRowHeight - 4),
                       QPointF(left + dayWidth / 2, y + kRowHeight - 1));
    }
    y += kRowHeight + kRowGap;
  }
  if (now_ >= 0) {
    // Now is measured from the left of the first day only. The line runs from the day labels down
    // to the bottom of the last strip, since y - kRowGap undoes the gap added after that row.
    const double x = stripsLeft + dayWidth * now_ / 1440.0;
    painter.setPen(QPen(QColor(20, 20, 20), 2));
    painter.drawLine(QPointF(x, kTitleHeight + kDayHeight - 2), QPointF(x, y - kRowGap + 1));
  }

  // Legend.
  int x = stripsLeft;
  const std::pair<QColor, const char*> legend[] = {{kRecord, ORVANE_TEXT_KEY("shd_plan_record")},
                                                   {kMotion, ORVANE_TEXT_KEY("shd_plan_motion")},
                                                   {kNothing, ORVANE_TEXT_KEY("shd_plan_none")}};
  painter.setPen(palette().color(QPalette::WindowText));
  for (const auto& [color, key] : legend) {
    painter.fillRect(QRect(x, y + 5, 12, 10), color);
    const QString text = Q(Text(key));
    painter.drawText(QPoint(x + 16, y + 14), text);
    // Each entry moves the next one right by its swatch, the gaps, and the width of its text.
    x += 24 + painter.fontMetrics().horizontalAdvance(text);
  }
  // The overlap entry follows the others: a red swatch with the same hatch the spans use.
  const QRect hatch(x, y + 5, 12, 10);
  painter.fillRect(hatch, kRecord);
  painter.fillRect(hatch, QBrush(QColor(0, 0, 0, 110), Qt::BDiagPattern));
  painter.drawText(QPoint(x + 16, y + 14), Q(Text("shd_plan_overlap")));
}

}  // namespace orvane
