// The recordings page joined to the preview panel, the composer and the status tracker as the main
// window joins them, with the service's replies handed to the tracker and the composer directly.
// With ORVANE_RECORDINGS_SCREENSHOT set to a file name, the page playing a recording is saved
// there.
#include "recordings/gui/recordings_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "base/l10n.h"
#include "page_fixture.h"
#include "recordings/gui/day_grid_view.h"
#include "servicelink/day_record.h"
#include "support/picture_stream.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "widgets/seek_slider.h"
#include "widgets/window_helpers.h"

namespace orvane {
namespace {

using test::TodayKey;
using B = RecordingsPage::Button;

// Builds today's list bytes with `length` minutes of `kind` from hour:minute; Today(7, 10, 3)
// marks 07:10, 07:11 and 07:12, which the page lists as two items, the hour and one run.
std::string Today(int hour, int minute, int length, int kind = 1) {
  const QDate today = QDate::currentDate();
  DayRecord day{today.year(), today.month(), today.day(), {}};
  for (int m = minute; m < minute + length; ++m) day.kinds[hour][m] = static_cast<uint8_t>(kind);
  return DayRecordBytes(day);
}

class RecordingsPageTest : public test::RecordingsPageFixture {
 protected:
  // The service's answers: a playback description and a picture of frame `index`.
  void Describe(uint32_t frames, uint8_t camera = 0) {
    // Bytes 10 to 13 hold `frames` low byte first and byte 14 the camera; Describe(100, 2) sets
    // byte 6 to 20, and the first test then expects slider maximum 99 and the length 00:00:20.
    std::string d(15, '\0');
    d[4] = 5;
    d[6] = static_cast<char>(frames / 5);
    for (int i = 0; i < 4; ++i) d[10 + i] = static_cast<char>(frames >> (8 * i));
    d[14] = static_cast<char>(camera);
    composer.PlaybackDescription(d);
  }
  void Picture(uint32_t index) {
    // The frame record carries `index` low byte first, followed by a fixed time record; the slider
    // follows the index, so Picture(48) moves it to 48.
    std::string frame = "\x04";
    for (int i = 0; i < 4; ++i) frame += static_cast<char>(index >> (8 * i));
    std::string time("\x01\xEA\x07\x03\x07\x07\x0A\x05\x00\x00", 10);
    composer.PictureReply(
        test::QuadPicturePayload(int(index)) + test::Record(0, frame) + test::Record(0, time), 4);
  }
  void Click(B button) { QTest::mouseClick(page.PlayerButton(button), Qt::LeftButton); }
  std::vector<std::string> Since(size_t from) const {
    // Commands queued from position `from` on; a `from` past the end gives an empty list instead
    // of an invalid iterator.
    return {queued.begin() + std::min(from, queued.size()), queued.end()};
  }
};

TEST_F(RecordingsPageTest, ADayListOpensItsFirstRunAndPlaysItInThePreview) {
  page.PageShown();
  // Showing the page asks for today's list.
  EXPECT_EQ(queued.back(), "L " + TodayKey(":0:0"));
  EXPECT_TRUE(panel.ViewButton(3)->isEnabled());

  status.SetRecordingsList(Today(7, 10, 3));
  EXPECT_EQ(page.Logic().Items().size(), 2u);
  // Since(1) skips the list request: opening the first run queues its playback command for 0710
  // and a refresh; the number before the key becomes 16 after the speed press below.
  EXPECT_EQ(Since(1),
            (std::vector<std::string>{"V 0 0 320 240 320 240 1 " + TodayKey("0710"), "rfrsh"}));
  EXPECT_EQ(panel.State(), PreviewState::Waiting);
  // The gate stays closed from opening the run until its first picture shows.
  EXPECT_FALSE(gate.IsOpen());

  Describe(100, 2);
  // The description's camera 2 is chosen with an X command and shown on the view buttons.
  EXPECT_EQ(queued.back(), "X 2");
  EXPECT_EQ(panel.SelectedView(), 2);
  Picture(0);
  EXPECT_EQ(panel.State(), PreviewState::Showing);
  EXPECT_TRUE(gate.IsOpen());
  EXPECT_EQ(page.TimeLabel()->text(), "00:00:00 / 00:00:20");
  EXPECT_EQ(page.Slider()->maximum(), 99);
  EXPECT_TRUE(page.PlayerButton(B::kPlay)->isChecked());
  EXPECT_TRUE(page.PlayerButton(B::kPause)->isChecked());
  EXPECT_FALSE(page.PlayerButton(B::kPrevious)->isEnabled());
  EXPECT_TRUE(page.TrackImage()->isVisible());

  Click(B::kPlay);
  EXPECT_TRUE(composer.Running());
  Click(B::kSpeed16);
  // A speed change sends the playback command again with the new speed and without the key.
  EXPECT_EQ(queued.back(), "V 0 0 320 240 320 240 16");
  Picture(48);
  EXPECT_EQ(page.Slider()->value(), 48);
  EXPECT_EQ(page.TimeLabel()->text(), "00:00:10 / 00:00:20");
  if (const char* shot = std::getenv("ORVANE_RECORDINGS_SCREENSHOT")) {
    // Page and panel are placed side by side in a temporary parent, grabbed, then given null
    // parents again so that destroying `pair` does not delete the fixture's members.
    QWidget pair;
    page.setParent(&pair);
    panel.setParent(&pair);
    page.move(0, 0);
    panel.move(page.width() + 4, 0);
    pair.resize(page.width() + 4 + panel.width(), std::max(page.height(), panel.height()));
    pair.show();
    QApplication::processEvents();
    pair.grab().save(shot);
    page.setParent(nullptr);
    panel.setParent(nullptr);
  }
}

TEST_F(RecordingsPageTest, AClosedInterfaceGateRefusesPlayerPressesAndKeys) {
  page.PageShown();
  status.SetRecordingsList(Today(7, 10, 3));
  Describe(100);
  Picture(0);
  // With the gate closed, both the button press and the hot key do nothing; RunHotKey still
  // returns true, since the key is a player key.
  gate.SetOpen(false);
  Click(B::kPlay);
  EXPECT_FALSE(composer.Running());
  EXPECT_TRUE(page.PlayerButton(B::kPause)->isChecked()) << "the refused press shows nothing";
  EXPECT_TRUE(page.RunHotKey("ActionPlayerStart"));
  EXPECT_FALSE(composer.Running());
  gate.SetOpen(true);
  EXPECT_TRUE(page.RunHotKey("ActionPlayerStart"));
  EXPECT_TRUE(composer.Running());
  EXPECT_TRUE(page.RunHotKey("ActionPlayerX2"));
  EXPECT_TRUE(page.PlayerButton(B::kSpeed4)->isChecked());
  // ActionShowMD is not a player key, so RunHotKey returns false.
  EXPECT_FALSE(page.RunHotKey("ActionShowMD"));
  QTest::keyClick(&page, Qt::Key_Return);  // play is down already: nothing changes
  EXPECT_TRUE(composer.Running());
}

TEST_F(RecordingsPageTest, GridPressesAndCursorKeysChooseWhatPlays) {
  page.PageShown();
  DayRecord day = *ParseDayRecord(Today(7, 10, 3));
  // A kind-2 run at 09:05 and a run at 20:00 give the cursor and End keys items beyond hour 7.
  day.kinds[9][5] = 2;
  day.kinds[20][0] = 1;
  status.SetRecordingsList(DayRecordBytes(day));
  // An empty minute of hour 7 selects the hour item: the whole hour plays.
  QTest::mouseClick(page.Grid(), Qt::LeftButton, {}, QPoint(32 + 3 * 30 + 1, 3 + 15 * 7 + 7));
  EXPECT_EQ(page.SelectedKey(), TodayKey("07"));
  // The playback command is second to last, followed by the refresh as in the first test.
  EXPECT_EQ(queued[queued.size() - 2], "V 0 0 320 240 320 240 1 " + TodayKey("07"));
  page.RunHotKey("ActionCursorDown");
  EXPECT_EQ(page.SelectedKey(), TodayKey("07")) << "refused until the opened item shows";
  // Each selection closes the gate until its picture shows, so the test reopens it before each
  // key.
  gate.SetOpen(true);
  page.RunHotKey("ActionCursorDown");
  EXPECT_EQ(page.SelectedKey(), TodayKey("0905"));
  gate.SetOpen(true);
  page.RunHotKey("ActionEnd");
  EXPECT_EQ(page.SelectedKey(), TodayKey("2000"));
  // Selecting hour 20 scrolls the grid to 13; moving the scroll bar back to 0 is passed on to the
  // logic.
  EXPECT_EQ(page.GridScroll()->value(), 13) << "the selected hour is scrolled into view";
  page.GridScroll()->setValue(0);
  EXPECT_EQ(page.Logic().Scroll(), 0);
}

TEST_F(RecordingsPageTest, ARefusedRecordingStopsThePlayerWithoutAskingAgain) {
  page.PageShown();
  status.SetRecordingsList(Today(7, 10, 3));
  const size_t before = queued.size();
  // A refusal while the run opens: the panel shows the message and the page stops the player, so
  // any commands queued after it are only E, never a new playback request.
  composer.Refusal("icoEThere is no recording to play.");
  EXPECT_EQ(panel.State(), PreviewState::Message);
  for (const std::string& command : Since(before)) EXPECT_EQ(command, "E") << "nothing reopens";
  EXPECT_FALSE(page.PlayerButton(B::kPlay)->isChecked());
  EXPECT_TRUE(gate.IsOpen());
  EXPECT_EQ(page.TimeLabel()->text(), "");
}

TEST_F(RecordingsPageTest, TheServiceGoingAwayEmptiesTheListAndItsReturnListsAgain) {
  page.PageShown();
  status.SetRecordingsList(Today(7, 10, 3));
  // DisableControls empties the items and disables the player; EnableControls asks for today's
  // list as its only command and restarts the refresh timer at 30000 ms.
  page.DisableControls();
  EXPECT_TRUE(page.Logic().Items().empty());
  EXPECT_FALSE(page.PlayerButton(B::kSpeed1)->isEnabled());
  EXPECT_FALSE(page.PlayerButton(B::kDelete)->isEnabled());
  queued.clear();
  page.EnableControls();
  EXPECT_EQ(queued, std::vector<std::string>{"L " + TodayKey(":0:0")});
  EXPECT_TRUE(page.PlayerButton(B::kSpeed1)->isEnabled());
  // Delete stays disabled because the list was emptied and no item has been selected again.
  EXPECT_FALSE(page.PlayerButton(B::kDelete)->isEnabled()) << "nothing selected yet";
  EXPECT_TRUE(page.RefreshTimer().isActive());
  EXPECT_EQ(page.RefreshTimer().interval(), 30000);
}

TEST_F(RecordingsPageTest, DeleteAsksThenRemovesTheRunsFilesAfterTheServiceLetsGo) {
  test::TempDir folder;
  // The list holds only the 07:10 run (Today(7, 10, 3)), so deleting it removes 0710.avi and
  // leaves 0740.avi.
  folder.write(TodayKey("0710") + ".avi", "x");
  folder.write(TodayKey("0740") + ".avi", "x");
  WriteSetting(cfg::kVideoDir, folder.str() + "/");
  page.PageShown();
  status.SetRecordingsList(Today(7, 10, 3));
  Describe(100);
  Picture(0);

  Click(B::kDelete);  // the test answers no
  ASSERT_EQ(MessageBoxes::History().size(), 1u);
  EXPECT_EQ(MessageBoxes::History()[0].text.toStdString(), Text("ply_9"));
  EXPECT_TRUE(std::filesystem::exists(folder / (TodayKey("0710") + ".avi")));

  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  Click(B::kDelete);
  // After a Yes, playback is first stopped with E; the file goes later, hence the wait, and then
  // the list is asked for again.
  EXPECT_EQ(queued.back(), "E");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !std::filesystem::exists(folder / (TodayKey("0710") + ".avi")); },
      test::kDeadlineMs));
  EXPECT_TRUE(std::filesystem::exists(folder / (TodayKey("0740") + ".avi")));
  EXPECT_EQ(queued.back(), "L " + TodayKey(":0:0"));
  // The two boxes are the two questions; a failed removal would add a third.
  EXPECT_EQ(MessageBoxes::History().size(), 2u) << "no failure to report";
}

TEST_F(RecordingsPageTest, TheCalendarListsTheDayClicked) {
  page.PageShown();
  const QDate other = QDate::currentDate().addDays(-3);
  page.Calendar()->setSelectedDate(other);
  emit page.Calendar()->clicked(other);
  // A click on another day asks for that day's list, so a list for today that arrives afterwards
  // is dropped.
  EXPECT_EQ(queued.back(), "L " + other.toString("yyyyMMdd").toStdString() + ":0:0");
  status.SetRecordingsList(Today(7, 10, 3));
  EXPECT_TRUE(page.Logic().Items().empty()) << "a late answer for another day is dropped";
}

TEST_F(RecordingsPageTest, TheTitleTellsTheDaysLeftAndWarnsOnceBelowOne) {
  test::TempDir folder;
  WriteSetting(cfg::kVideoDir, folder.str() + "/");
  WriteSetting(cfg::kReserveMb, 0);
  const QString notYet = Q(Text("ply_daysLeft")) + " " + Q(Text("ply_daysLeftNotYet"));
  page.UpdateSpace();
  EXPECT_TRUE(page.SpaceLabel()->isVisible());
  // With no files, the label shows the "not yet" text after the days-left title.
  EXPECT_EQ(page.SpaceLabel()->text(), notYet) << "nothing recorded in the last day";
  // Nine minutes are too few to tell the rate; the tenth gives a figure.
  for (int minute = 10; minute < 19; ++minute) {
    // Files 0710 to 0718 of today, 1000 bytes each.
    folder.write(TodayKey(("07" + std::to_string(minute)).c_str()) + ".avi",
                 std::string(1000, 'x'));
  }
  page.UpdateSpace();
  EXPECT_EQ(page.SpaceLabel()->text(), notYet);
  folder.write(TodayKey("0719") + ".avi", std::string(1000, 'x'));
  page.UpdateSpace();
  // With a tenth minute the label ends in a figure: its last space-separated word parses as a
  // whole number.
  EXPECT_TRUE(page.SpaceLabel()->text().startsWith(Q(Text("ply_daysLeft")) + " "));
  bool isNumber = false;
  page.SpaceLabel()->text().section(' ', -1).toULongLong(&isNumber);
  EXPECT_TRUE(isNumber) << page.SpaceLabel()->text().toStdString();
  EXPECT_TRUE(status.TakePopupText().empty());

  // A day of recording larger than the disc (a sparse file of 8 TiB).
  std::filesystem::resize_file(folder / (TodayKey("0710") + ".avi"), uint64_t{1} << 43);
  page.UpdateSpace();
  // Days left drops to 0 and one warning with the icoW prefix goes to the tracker's popup text; a
  // second update in the same state adds none.
  EXPECT_TRUE(page.SpaceLabel()->text().endsWith(" 0"));
  EXPECT_EQ(status.TakePopupText(), "icoW" + Text("ply_dayLeftWarning"));
  page.UpdateSpace();
  EXPECT_TRUE(status.TakePopupText().empty()) << "once";
}

}  // namespace
}  // namespace orvane
