/*
 * Shows one message at a time in a panel below the main window's content. Show parses the text
 * with ParsePopupText and wraps it to a character width for the wide or narrow window. It then
 * sizes the panel from the label's height at the window's width. SetPanelHeight grows or shrinks
 * the window by the same difference. The panel's maximum height is the only open/closed state:
 * IsOpen, Close and Rewrap all read it. A 500 ms timer drives PopupBlink through BlinkStep.
 */
#include "mainwindow/gui/popup_messenger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <thread>

#include "widgets/window_helpers.h"

namespace orvane {

namespace {
constexpr int kMinPanelHeight = 60;
constexpr int kWideLineLength = 120;
constexpr int kNarrowLineLength = 70;
constexpr int kIconSize = 32;

std::size_t LineLength(bool wide) {
  return wide ? kWideLineLength : kNarrowLineLength;
}
}  // namespace

// The theme icon comes first, with the Qt style's standard message-box icon as fallback;
// kInformation ends at the information picture after the switch.
QIcon PopupMessenger::NoticeIconPicture(NoticeIcon icon) {
  QStyle* style = QApplication::style();
  switch (icon) {
    case NoticeIcon::kWarning:
      return QIcon::fromTheme("dialog-warning", style->standardIcon(QStyle::SP_MessageBoxWarning));
    case NoticeIcon::kError:
      return QIcon::fromTheme("dialog-error", style->standardIcon(QStyle::SP_MessageBoxCritical));
    case NoticeIcon::kInformation:
      break;
  }
  return QIcon::fromTheme("dialog-information",
                          style->standardIcon(QStyle::SP_MessageBoxInformation));
}

PopupMessenger::PopupMessenger(QWidget* mainWindow, QWidget* popupPanel)
    : QObject(popupPanel), window_(mainWindow), panel_(popupPanel) {
  iconImage_ = new QLabel(panel_);
  iconImage_->setFixedSize(kIconSize, kIconSize);
  // Blinking must not shift the text: the hidden icon keeps its place.
  QSizePolicy iconPolicy = iconImage_->sizePolicy();
  iconPolicy.setRetainSizeWhenHidden(true);
  iconImage_->setSizePolicy(iconPolicy);
  label_ = new QLabel(panel_);
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Lines come wrapped by character count; a font wider than expected wraps again instead of
  // cutting the text off at the window's edge.
  label_->setWordWrap(true);
  QFont small = label_->font();
  // The point size is capped at 8.5; a default font already smaller than that is kept as it is.
  small.setPointSizeF(std::min(small.pointSizeF(), 8.5));
  label_->setFont(small);
  closeButton_ = new QToolButton(panel_);
  closeButton_->setAutoRaise(true);
  closeButton_->setIcon(QIcon::fromTheme(
      "window-close", QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
  // A click runs Close, which also clears the stored tag.
  connect(closeButton_, &QToolButton::clicked, this, &PopupMessenger::Close);

  auto* layout = new QHBoxLayout(panel_);
  layout->setContentsMargins(12, 0, 4, 0);
  layout->setSpacing(12);
  layout->addWidget(iconImage_, 0, Qt::AlignVCenter);
  layout->addWidget(label_, 1, Qt::AlignVCenter);
  layout->addWidget(closeButton_, 0, Qt::AlignTop);

  // The panel starts closed: height 0 is what IsOpen and PanelHeight read as closed.
  panel_->setFixedHeight(0);
  panel_->setVisible(false);
  blinkTimer_.setInterval(500);
  connect(&blinkTimer_, &QTimer::timeout, this, &PopupMessenger::BlinkStep);
}

bool PopupMessenger::IsOpen() const {
  return PanelHeight() > 0;
}

int PopupMessenger::PanelHeight() const {
  // setFixedHeight sets the minimum and maximum together, so the maximum is the height last given
  // to SetPanelHeight, even before the layout has applied it.
  return panel_->maximumHeight();
}

QString PopupMessenger::Message() const {
  return label_->text();
}

bool PopupMessenger::IconVisible() const {
  return !iconImage_->isHidden();
}

void PopupMessenger::Show(std::string_view text, bool wide) {
  // This is read before SetPanelHeight changes the height. It tells PopupBlink whether this
  // message replaces an open one (long blink) or opens the panel (single flash).
  const bool wasOpen = PanelHeight() > 0;
  const PopupText popup = ParsePopupText(text);
  tag_ = popup.tag;
  icon_ = popup.icon;
  label_->setText(QString::fromStdString(WrapText(popup.message, LineLength(wide))));
  iconImage_->setPixmap(NoticeIconPicture(icon_).pixmap(kIconSize, kIconSize));
  // The panel is the label height plus 20, at least 60: a 34-pixel label gives 60, an 85-pixel
  // label gives 105.
  SetPanelHeight(std::max(LabelHeight() + 20, kMinPanelHeight));

  blink_.Start(wasOpen);
  // This undoes a hidden phase that an interrupted earlier blink may have left on the icon.
  iconImage_->setVisible(true);
  blinkTimer_.start();
}

void PopupMessenger::Close() {
  // The tag is cleared even when the panel is already closed, so a later CloseIfTagged cannot
  // match a message that is gone.
  tag_.clear();
  if (PanelHeight() == 0) return;
  SetPanelHeight(0);
  blinkTimer_.stop();
  blink_.Stop();
  iconImage_->setVisible(true);
}

void PopupMessenger::CloseIfTagged(std::string_view tag) {
  // An empty stored tag never matches, not even an empty argument.
  if (tag_.empty() || tag_ != tag) return;
  Close();
  // Pending events run so the window repaints at its new height before the thread sleeps. The
  // sleep blocks the event loop for its whole half second.
  QApplication::processEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void PopupMessenger::Rewrap(bool wide) {
  if (PanelHeight() == 0) return;
  // The label holds wrapped text, so its lines are joined with spaces before wrapping to the new
  // width. Line breaks from the original message are lost here.
  const std::string joined = UnwrapText(label_->text().toStdString());
  label_->setText(QString::fromStdString(WrapText(joined, LineLength(wide))));
  SetPanelHeight(std::max(LabelHeight() + 20, kMinPanelHeight));
}

int PopupMessenger::LabelHeight() const {
  const QMargins margins = panel_->layout()->contentsMargins();
  const int spacing = panel_->layout()->spacing();
  // This is the width left for the label. For a 400-pixel window and a 24-pixel button: 400 - 12 -
  // 4 - 32 - 24 - 2*12 = 304.
  const int width = window_->width() - margins.left() - margins.right() - kIconSize -
                    closeButton_->sizeHint().width() - 2 * spacing;
  // The width is at least 1, so a very narrow window never passes zero or a negative width to
  // heightForWidth.
  return label_->heightForWidth(std::max(width, 1));
}

void PopupMessenger::BlinkStep() {
  // The visibility is applied even on the last tick, so the icon ends in Stop's visible state.
  if (!blink_.Tick()) blinkTimer_.stop();
  iconImage_->setVisible(blink_.IconVisible());
}

void PopupMessenger::SetPanelHeight(int height) {
  const int old = PanelHeight();
  if (height == old) return;
  panel_->setFixedHeight(height);
  // Hiding the panel at height 0 keeps it from taking layout space while closed.
  panel_->setVisible(height > 0);
  // The window is of fixed size: it grows or shrinks by the difference, the status bar stays
  // at the bottom because the panel sits above it in the window's layout.
  const int newHeight = window_->height() + height - old;
  // Equal minimum and maximum heights mean a fixed window, where resize would be clamped, so the
  // fixed height itself is moved. Otherwise a plain resize keeps the window resizable.
  if (window_->minimumHeight() == window_->maximumHeight()) {
    window_->setFixedHeight(newHeight);
  } else {
    window_->resize(window_->width(), newHeight);
  }
}

}  // namespace orvane
