/*
 * Checks that ClickableLabel emits Clicked on the press itself for any mouse button, emits
 * Hovered(true) on enter and Hovered(false) on leave, and keeps its presses from its parent. The
 * one test runs twice, enabled and disabled, to show that disabling the label changes none of
 * this.
 */
#include "widgets/clickable_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <vector>

namespace orvane {
namespace {

// A parent that counts the mouse presses that reach it.
class PressCounter : public QWidget {
 public:
  // Stays zero as long as the label keeps every press to itself.
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(ClickableLabel, ReportsPressesAndHoverAlsoWhileDisabledAndKeepsPressesFromItsParent) {
  // Each pass builds its own parent, label and counters, so nothing from the enabled pass carries
  // into the disabled one.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    PressCounter parent;
    parent.resize(100, 40);
    auto* label = new ClickableLabel(&parent);
    label->setGeometry(0, 0, 60, 20);
    label->setEnabled(enabled);
    parent.show();
    int clicks = 0;
    std::vector<bool> hovers;
    QObject::connect(label, &ClickableLabel::Clicked, [&clicks] { ++clicks; });
    QObject::connect(label, &ClickableLabel::Hovered,
                     [&hovers](bool over) { hovers.push_back(over); });

    // A press acts at once, whatever the button.
    QTest::mousePress(label, Qt::LeftButton);
    // Checked before the release, so the click counts on the press.
    EXPECT_EQ(clicks, 1);
    QTest::mouseRelease(label, Qt::LeftButton);
    // mouseClick sends a press and a release; the right-button press alone brings the count to 2.
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(parent.presses, 0);

    // The local, window and screen positions are all (5, 5), which lies inside the 60x20 label.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(label, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
  }
}

}  // namespace
}  // namespace orvane
