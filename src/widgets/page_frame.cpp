/*
 * Builds a main-window page inside the sheet given as parent: a bold title label 40 pixels high, 6
 * pixels of spacing, then the content widget. paintEvent fills a horizontal gradient and draws an
 * etched rule at y 40 and 41, right under the label, so the label's height and the rule share
 * kTitleLineY.
 */
#include "widgets/page_frame.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/control_tags.h"

namespace orvane {

namespace {
constexpr int kTitleLineY = 40;
}

PageFrame::PageFrame(QWidget* parentSheet, IMainWindowLink* ownerWindow)
    : QFrame(parentSheet), owner_(ownerWindow) {
  resize(493, 212);
  titleLabel_ = new QLabel(this);
  QFont titleFont = titleLabel_->font();
  titleFont.setBold(true);
  titleLabel_->setFont(titleFont);
  content_ = new QWidget(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 0, 8, 8);
  layout->setSpacing(0);
  titleLabel_->setFixedHeight(kTitleLineY);
  layout->addWidget(titleLabel_);
  layout->addSpacing(6);
  layout->addWidget(content_, 1);

  // A sheet without a layout gets a margin-free one, so the page fills it; a sheet that has one
  // gets the page appended to it.
  if (parentSheet != nullptr) {
    auto* sheetLayout = parentSheet->layout();
    if (sheetLayout == nullptr) {
      sheetLayout = new QVBoxLayout(parentSheet);
      sheetLayout->setContentsMargins(0, 0, 0, 0);
    }
    sheetLayout->addWidget(this);
  }
}

void PageFrame::DestroyFrame() {
  delete this;
}

void PageFrame::EnableControls() {
  EnableControlsByTag(this);
}

void PageFrame::DisableControls() {
  // Passes false, where OptionsPageBase and ToolDialog pass true.
  DisableAllControls(this, false);
}

bool PageFrame::HandleServiceMessage(uint32_t, uintptr_t, intptr_t) {
  return false;
}

bool PageFrame::RunHotKey(std::string_view) {
  return false;
}

void PageFrame::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, palette().color(QPalette::Button));
  gradient.setColorAt(1, palette().color(QPalette::Base));
  painter.fillRect(rect(), gradient);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(8, kTitleLineY, width() - 8, kTitleLineY);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(8, kTitleLineY + 1, width() - 8, kTitleLineY + 1);
  // Drawn last, so the frame's border lies over the gradient.
  QFrame::paintEvent(event);
}

}  // namespace orvane
