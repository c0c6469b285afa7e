#include "widgets/control_tags.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace orvane {

namespace {

// Controls whose child widgets are their own inner parts (the line edit of a spin box, the
// scroll bars of a list): the rule treats them as one control and leaves the parts alone.
bool IsCompoundControl(const QWidget* w) {
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QTabBar*>(w) || qobject_cast<const QCalendarWidget*>(w);
}

// Children first, then the control itself; top-level windows below root (dialogs) are skipped.
void WalkControls(QWidget* parent, const std::function<void(QWidget*)>& visit) {
  const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (child->isWindow()) continue;
    if (!IsCompoundControl(child)) WalkControls(child, visit);
    visit(child);
  }
}

}  // namespace

int ControlTag(const QWidget* control) {
  return control->property(kControlTagProperty).toInt();
}

void SetControlTag(QWidget* control, int tag) {
  control->setProperty(kControlTagProperty, tag);
}

void EnableControlsByTag(QWidget* root) {
  WalkControls(root, [](QWidget* w) {
    const int tag = ControlTag(w);
    if (tag == 0) {
      w->setEnabled(true);
    } else if (tag == 1) {
      w->setEnabled(false);
    }
  });
}

void DisableAllControls(QWidget* root, bool clearEdits) {
  WalkControls(root, [clearEdits](QWidget* w) {
    w->setEnabled(false);
    if (!clearEdits) return;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->clear();
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
      text->clear();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      plain->clear();
    }
  });
}

}  // namespace orvane
