/*
 * Builds an options page's shared frame: a bold title on a fixed 27-pixel strip closed by a sunken
 * rule, a 19-pixel gap, and a content widget taking all remaining height. A language change
 * reapplies texts through the derived page, and the default Validate accepts everything.
 */
#include "widgets/options_page_base.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/control_tags.h"

namespace orvane {

OptionsPageBase::OptionsPageBase(const QString& title, QWidget* parent) : QFrame(parent) {
  resize(448, 284);

  auto* titlePanel = new QWidget(this);
  titlePanel->setFixedHeight(27);
  titleLabel_ = new QLabel(title, titlePanel);
  QFont titleFont = titleLabel_->font();
  titleFont.setPointSize(10);
  titleFont.setBold(true);
  titleLabel_->setFont(titleFont);
  auto* titleLayout = new QVBoxLayout(titlePanel);
  titleLayout->setContentsMargins(8, 4, 0, 0);
  titleLayout->setSpacing(0);
  titleLayout->addWidget(titleLabel_);
  // The stretch keeps the label at the top and pushes the rule down to the strip's bottom edge.
  titleLayout->addStretch();
  auto* titleBevel = new QFrame(titlePanel);
  titleBevel->setFrameShape(QFrame::HLine);
  titleBevel->setFrameShadow(QFrame::Sunken);
  titleLayout->addWidget(titleBevel);

  content_ = new QWidget(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(titlePanel);
  layout->addSpacing(19);  // the gap under the title
  layout->addWidget(content_, 1);
}

void OptionsPageBase::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) ApplyTexts();
}

void OptionsPageBase::EnableControls() {
  EnableControlsByTag(this);
}

void OptionsPageBase::DisableControls() {
  DisableAllControls(this, true);
}

bool OptionsPageBase::Validate(QWidget*& control, QString& message) {
  // Clearing both outputs and returning true with no message lets the save go ahead without a
  // confirmation.
  control = nullptr;
  message.clear();
  return true;
}

}  // namespace orvane
