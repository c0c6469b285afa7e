/*
 * Tests for the popup panel messenger and the tray icon. `PopupWindow` builds a fixed 500×230
 * window of pages, panel and status bar, and gives the messenger both the window and the panel.
 * Each `Show` then grows the window by the panel's height, and closing shrinks it back. The
 * messenger tests check the tag and icon read from the message text, resizing when a message
 * replaces another, closing by tag, the blink steps and rewrapping. The tray test checks animation
 * frames, clicks and the hint's length limit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/gui/popup_messenger.h"
#include "mainwindow/gui/tray_icon.h"
#include "support/wait_for.h"

namespace orvane {
namespace {

// A fixed-size window laid out like the main window: pages, the popup panel, the status bar.
struct PopupWindow {
  QWidget window;
  QWidget* pages;
  QWidget* panel;
  QStatusBar* status;
  PopupMessenger* messenger;

  PopupWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages = new QWidget(&window);
    pages->setMinimumHeight(200);
    panel = new QWidget(&window);
    status = new QStatusBar(&window);
    layout->addWidget(pages, 1);
    layout->addWidget(panel);
    layout->addWidget(status);
    // The messenger is built after the layout, so the panel already sits between pages and status
    // bar when it first resizes the window.
    messenger = new PopupMessenger(&window, panel);
    window.setFixedSize(500, 230);
    window.show();
    // Applies the layout before any test measures heights.
    QApplication::processEvents();
  }
};

TEST(PopupMessengerTest, ShowsTagIconAndGrowsTheWindowOnce) {
  PopupWindow w;
  w.messenger->Show("RNicoEThe local service stopped", true);
  EXPECT_EQ(w.messenger->Tag(), "RN");
  EXPECT_EQ(w.messenger->Icon(), NoticeIcon::kError);
  EXPECT_EQ(w.messenger->Message(), "The local service stopped");
  EXPECT_EQ(w.messenger->PanelHeight(), 60);
  // The base height of 230 plus a 60-pixel panel gives 290.
  EXPECT_EQ(w.window.height(), 290);

  // A replacement resizes only by the difference.
  w.messenger->Show("icoW" + std::string(5, 'x') + std::string(9, '\n') + "end", true);
  const int taller = w.messenger->PanelHeight();
  EXPECT_GT(taller, 60);
  // The window grows by the new panel height over the base, not on top of the earlier 290.
  EXPECT_EQ(w.window.height(), 230 + taller);
  EXPECT_EQ(w.messenger->Tag(), "");

  // Closing by another tag keeps it; Close shrinks the window back.
  w.messenger->CloseIfTagged("RN");
  EXPECT_TRUE(w.messenger->IsOpen());
  w.messenger->Close();
  EXPECT_FALSE(w.messenger->IsOpen());
  EXPECT_EQ(w.window.height(), 230);
  // A second Close on a closed panel must not shrink the window again.
  w.messenger->Close();
  EXPECT_EQ(w.window.height(), 230);
  QApplication::processEvents();
  EXPECT_EQ(w.status->geometry().bottom(), w.window.rect().bottom());
}

TEST(PopupMessengerTest, LongWordGivesMinimumHeightAndTagClose) {
  PopupWindow w;
  // A 61-character word with no break still gets only the 60-pixel minimum panel.
  w.messenger->Show("RN" + std::string(61, 'a'), false);
  EXPECT_EQ(w.messenger->PanelHeight(), 60);
  EXPECT_EQ(w.messenger->Message().size(), 61);
  w.messenger->CloseIfTagged("RN");
  EXPECT_FALSE(w.messenger->IsOpen());
  EXPECT_EQ(w.window.height(), 230);
}

// The blink itself is PopupBlink's (unit tested); here the icon follows it step by step, and a
// message shown over an open one counts as a replacement.
TEST(PopupMessengerTest, IconFollowsTheBlinkOfAFreshOrReplacingMessage) {
  PopupWindow w;
  // One messenger serves both rounds, so the second Show lands on an open message and counts as a
  // replacement.
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "fresh");
    PopupBlink expected;
    expected.Start(replacing);
    w.messenger->Show(replacing ? "second" : "first", true);
    ASSERT_TRUE(w.messenger->Blinking());
    // Both blinkers advance one tick per pass and the loop stops when either ends; the checks
    // after it require that both ended together.
    do {
      expected.Tick();
      w.messenger->BlinkStep();
      EXPECT_EQ(w.messenger->IconVisible(), expected.IconVisible());
    } while (expected.Running() && w.messenger->Blinking());
    EXPECT_FALSE(expected.Running());
    EXPECT_FALSE(w.messenger->Blinking());
    EXPECT_TRUE(w.messenger->IconVisible());
  }
}

TEST(PopupMessengerTest, RewrapFollowsTheWindowWidth) {
  PopupWindow w;
  std::string words;
  // Fifteen words of 95 characters in all: no break at first, one break once rewrapped at 70.
  for (int i = 0; i < 15; ++i) words += "word" + std::to_string(i) + " ";
  w.messenger->Show(words, true);
  EXPECT_EQ(w.messenger->Message().count('\n'), 0);
  w.messenger->Rewrap(false);
  EXPECT_EQ(w.messenger->Message().count('\n'), 1);
  EXPECT_EQ(w.messenger->Message().toStdString(), WrapText(words, 70));
  w.messenger->CloseButton()->click();
  EXPECT_FALSE(w.messenger->IsOpen());
}

// Each colour gives an icon with its own cacheKey, so frames can be told apart.
QIcon Solid(Qt::GlobalColor colour) {
  QPixmap p(16, 16);
  p.fill(colour);
  return QIcon(p);
}

TEST(TrayIconTest, AnimationFramesHintAndClickStopsAnimation) {
  TrayIcon tray;
  EXPECT_EQ(tray.Interval(), 150);
  const QIcon still = Solid(Qt::blue);
  tray.SetIcon(still);
  tray.SetAnimated(true);
  // Animation stays off while there are no frames to show.
  EXPECT_FALSE(tray.Animated()) << "no frames yet";

  const QIcon first = Solid(Qt::red), second = Solid(Qt::green);
  tray.SetIcons({first, second});
  tray.SetInterval(400);
  tray.SetActive(true);
  tray.SetAnimated(true);
  EXPECT_TRUE(tray.Animated());
  EXPECT_EQ(tray.Frame(), 0);
  EXPECT_EQ(tray.CurrentIcon().cacheKey(), first.cacheKey());

  // The timer moves on to the next frame.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray.Frame() != 0; }, test::kDeadlineMs));
  EXPECT_EQ(tray.Frame(), 1);
  EXPECT_EQ(tray.CurrentIcon().cacheKey(), second.cacheKey());

  std::vector<int> clicks;
  QObject::connect(&tray, &TrayIcon::Click, [&](int button, QPoint) { clicks.push_back(button); });
  // A click stops the animation and brings back the still icon.
  tray.HandleActivation(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(tray.Animated());
  EXPECT_EQ(tray.CurrentIcon().cacheKey(), still.cacheKey());
  tray.HandleActivation(QSystemTrayIcon::Context);
  tray.SetEnabled(false);
  tray.HandleActivation(QSystemTrayIcon::Trigger);
  // Trigger reports 0 and Context reports 1; the click made while disabled reports nothing.
  EXPECT_EQ(clicks, (std::vector<int>{0, 1}));

  // The hint keeps only the text before '|', and a long hint is cut to 63 characters.
  tray.SetHint("Orvane control panel|long part");
  EXPECT_EQ(tray.Hint(), "Orvane control panel");
  tray.SetHint(QString(80, 'h'));
  EXPECT_EQ(tray.Hint().size(), 63);
}

}  // namespace
}  // namespace orvane
