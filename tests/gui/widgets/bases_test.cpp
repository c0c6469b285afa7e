/*
 * Checks that the frame, options page and tool-dialog bases apply one enable/disable rule to the
 * same control layout. In that rule tag 1 stays off, tag 2 keeps its state, and untagged controls
 * follow the call; only the options page and the dialog clear line edits. Further tests cover the
 * ToolDialog registry with Broadcast and CloseAll, a frame filling its parent sheet, SeekSlider
 * taking the place of a template slider and signalling how a click ended, and SetButtonGlyph
 * picking an icon by enabled state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/control_tags.h"
#include "widgets/options_page_base.h"
#include "widgets/page_frame.h"
#include "widgets/seek_slider.h"
#include "widgets/tool_dialog.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

// A page with a nested group: tag 0 button, tag 1 check box, tag 2 edit inside the group.
template <class Base>
struct Controls {
  // Untagged, so it follows every disable and enable.
  QPushButton* always;
  QCheckBox* neverByRule;
  QGroupBox* group;
  // Tagged 2 and holding "kept", so tests can see whether disabling clears edits.
  QLineEdit* ownSwitch;
  // Untagged inside the group; its value 7 must survive disabling.
  QSpinBox* spin;

  // content is the widget each base provides for its controls; every control is parented to it,
  // directly or through the group.
  void Build(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    always = new QPushButton("always", content);
    neverByRule = new QCheckBox("tag 1", content);
    SetControlTag(neverByRule, 1);
    group = new QGroupBox(content);
    ownSwitch = new QLineEdit("kept", group);
    SetControlTag(ownSwitch, 2);
    spin = new QSpinBox(group);
    spin->setValue(7);
    layout->addWidget(always);
    layout->addWidget(neverByRule);
    layout->addWidget(group);
  }
};

class Page : public PageFrame, public Controls<Page> {
 public:
  // Null parents give a free-standing frame; the controls are built before ApplyTexts runs.
  Page() : PageFrame(nullptr, nullptr) {
    Build(Content());
    ApplyTexts();
  }
  void ApplyTexts() override { TitleLabel()->setText("Page"); }
};

class OptionsPage : public OptionsPageBase, public Controls<OptionsPage> {
 public:
  OptionsPage() : OptionsPageBase("Options page") {
    Build(Content());
    ApplyTexts();
  }
  void ApplyTexts() override {}
  // Reports success with no restart, so only the enabling rule is under test.
  bool Save(bool& restart, QString&) override {
    restart = false;
    return true;
  }
  bool IsModified() override { return false; }
};

class Dialog : public ToolDialog, public Controls<Dialog> {
 public:
  // With taken null the dialog handles no service message.
  explicit Dialog(int* taken = nullptr) : taken_(taken) {
    Build(this);
    ApplyTexts();
  }
  void ApplyTexts() override {}
  // Returns true only when taken is set, after storing the message code there.
  bool HandleServiceMessage(uint32_t code, uintptr_t, intptr_t) override {
    if (taken_ != nullptr) *taken_ = static_cast<int>(code);
    return taken_ != nullptr;
  }

 private:
  int* taken_;
};

template <class W>
void ExpectEnablingRule(W& w, bool clearsEdits) {
  // Starting with the tag-2 edit on shows that disabling still turns it off and enabling does not
  // restore it.
  w.ownSwitch->setEnabled(true);
  w.DisableControls();
  EXPECT_FALSE(w.always->isEnabled());
  EXPECT_FALSE(w.group->isEnabled());
  EXPECT_FALSE(w.ownSwitch->isEnabled());
  EXPECT_FALSE(w.spin->isEnabled());
  EXPECT_EQ(w.ownSwitch->text().isEmpty(), clearsEdits);
  // A spin box is one control: its value survives, its inner edit is not touched.
  EXPECT_EQ(w.spin->value(), 7);

  w.EnableControls();
  EXPECT_TRUE(w.always->isEnabled());
  EXPECT_TRUE(w.group->isEnabled());
  EXPECT_TRUE(w.spin->isEnabled());
  EXPECT_FALSE(w.neverByRule->isEnabled()) << "tag 1 stays off";
  EXPECT_FALSE(w.ownSwitch->isEnabled()) << "tag 2 keeps the state the rule found";
  EXPECT_EQ(w.ownSwitch->text().isEmpty(), clearsEdits) << "enabling does not bring text back";

  // Even a tag-1 control switched on by hand is turned off again by the next EnableControls.
  w.neverByRule->setEnabled(true);
  w.EnableControls();
  EXPECT_FALSE(w.neverByRule->isEnabled());
}

TEST(BasesTest, FillingFrameEnablingRuleKeepsEdits) {
  Page page;
  ExpectEnablingRule(page, false);
  EXPECT_EQ(page.TitleLabel()->text(), "Page");
}

TEST(BasesTest, OptionsFrameClearsEditsAndValidatesByDefault) {
  OptionsPage page;
  ExpectEnablingRule(page, true);
  EXPECT_EQ(page.TitleLabel()->text(), "Options page");
  QWidget* control = page.always;
  QString message = "stale";
  // The default Validate accepts, sets the control to null and empties the message.
  EXPECT_TRUE(page.Validate(control, message));
  EXPECT_EQ(control, nullptr);
  EXPECT_TRUE(message.isEmpty());
}

TEST(BasesTest, DialogRuleRegistryAndCloseAll) {
  int taken = 0;
  QPointer<Dialog> first = new Dialog;
  QPointer<Dialog> second = new Dialog(&taken);
  // The rule is run on the first dialog only; the second is just shown.
  ExpectEnablingRule(*first, true);
  second->show();
  // Both dialogs are registered, including the one never shown.
  ASSERT_EQ(ToolDialog::OpenDialogs().size(), 2u);
  // Broadcast is true because the second dialog handles the code, although the first declines it.
  EXPECT_TRUE(ToolDialog::Broadcast(0x412, 0, 0));
  EXPECT_EQ(taken, 0x412);

  ToolDialog::CloseAll();
  // CloseAll's deletions are deferred, so they run here before the QPointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(ToolDialog::OpenDialogs().empty());
  // With no dialog open, nobody handles the broadcast.
  EXPECT_FALSE(ToolDialog::Broadcast(0x412, 0, 0));
}

TEST(BasesTest, FillingFrameFillsItsSheetAndDestroys) {
  class OnSheet : public PageFrame {
   public:
    // The sheet is the frame's parent.
    explicit OnSheet(QWidget* sheet) : PageFrame(sheet, nullptr) { ApplyTexts(); }
    void ApplyTexts() override {}
  };
  QWidget sheet;
  sheet.resize(400, 200);
  QPointer<OnSheet> page = new OnSheet(&sheet);
  sheet.show();
  QApplication::processEvents();
  // Once shown and laid out, the frame covers the whole sheet.
  EXPECT_EQ(page->geometry(), sheet.rect());
  page->DestroyFrame();
  // The QPointer is null without running deferred deletes.
  EXPECT_TRUE(page.isNull());
}

// Press and release at one point, with no move between them.
void Click(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

TEST(BasesTest, TrackBarReportsHowAClickEnded) {
  QWidget owner;
  auto* layout = new QVBoxLayout(&owner);
  auto* before = new QPushButton("before", &owner);
  auto* templ = new QSlider(Qt::Horizontal, &owner);
  templ->setObjectName("positionSlider");
  templ->setRange(0, 100);
  templ->setTickPosition(QSlider::TicksBelow);
  layout->addWidget(before);
  layout->addWidget(templ);
  QPointer<QSlider> templGuard(templ);

  // The seek slider takes the template's parent, layout slot, range, ticks and name, and deletes
  // the template.
  auto* bar = new SeekSlider(&owner, templ);
  EXPECT_TRUE(templGuard.isNull());
  EXPECT_EQ(bar->parentWidget(), &owner);
  EXPECT_EQ(layout->indexOf(bar), 1);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar->objectName(), "positionSlider");
  // No position is recorded before the first click.
  EXPECT_EQ(bar->LastPosition(), -1);
  owner.resize(300, 80);
  owner.show();
  QApplication::processEvents();

  struct {
    std::vector<std::string> seen;
  } events;
  QObject::connect(bar, &SeekSlider::ThumbDown,
                   [&] { events.seen.push_back("down@" + std::to_string(bar->value())); });
  QObject::connect(bar, &SeekSlider::SamePosition, [&] { events.seen.push_back("same"); });
  QObject::connect(bar, &SeekSlider::SelectPosition, [&] { events.seen.push_back("select"); });

  // Pressing and releasing without moving (right on the handle at value 0).
  bar->setValue(0);
  // The bar's whole rect is used, so left + 3 lies on the handle when the value is 0.
  const QRect handle = bar->rect();
  Click(bar, QPoint(handle.left() + 3, handle.center().y()));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->LastPosition(), 0);

  // Dragging the handle to the right end moves the slider.
  const QPoint start(handle.left() + 3, handle.center().y());
  const QPoint end(handle.right() - 3, handle.center().y());
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  // The move carries LeftButton among its held buttons, so the slider takes it as a drag.
  QMouseEvent move(QEvent::MouseMove, end, bar->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
  // The plain click gives "down@0" and "same"; the drag gives another "down@0" and then "select".
  ASSERT_EQ(events.seen.size(), 4u);
  EXPECT_EQ(events.seen[0], "down@0");
  EXPECT_EQ(events.seen[1], "same");
  EXPECT_EQ(events.seen[2], "down@0");
  EXPECT_GT(bar->value(), 50);
  EXPECT_EQ(events.seen[3], "select");
  EXPECT_FALSE(bar->Dragging());
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(BasesTest, ButtonGlyphFollowsTheEnabledState) {
  QPixmap on(8, 8), off(8, 8);
  on.fill(Qt::green);
  off.fill(Qt::gray);
  const QList<QIcon> images = {QIcon(off), QIcon(on)};
  QPushButton button;
  // The enabled state is applied, and the icon comes from the index given for it (1 when enabled,
  // 0 when disabled).
  SetButtonGlyph(&button, true, images, 1, 0);
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.icon().cacheKey(), images[1].cacheKey());
  SetButtonGlyph(&button, false, images, 1, 0);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_EQ(button.icon().cacheKey(), images[0].cacheKey());
  // Index 7 is out of range, so the icon set by the disabled call, images[0], stays.
  SetButtonGlyph(&button, true, images, 7, 0);
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.icon().cacheKey(), images[0].cacheKey()) << "no such picture: unchanged";
}

}  // namespace
}  // namespace orvane
