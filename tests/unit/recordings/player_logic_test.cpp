/*
 * These tests drive the recordings player through RecordingsRig, which plays the main window over
 * a real preview composer. Open shows a day with one run and checks that the page opens that run
 * paused. It then describes the recording and shows frame 0. Each test clicks buttons, moves the
 * track bar or delivers pictures with rig.Picture, then checks the queued step commands, whether
 * the composer runs and what the display shows. The last test checks DecidePlayPause alone against
 * a table of button states.
 */
#include "recordings/player_logic.h"

#include <gtest/gtest.h>

#include "recordings_rig.h"

namespace orvane {
namespace {

using Control = test::RecordingsRig::Control;

// Builds the playback command the tests expect, where only the last number changes. That number is
// the frame step per picture, and it is negative when playing backwards.
std::string Step(int n) {
  return "V 0 0 320 240 320 240 " + std::to_string(n);
}

// Minutes 10 and 11 of hour 7 make a single run. Its key 202603070710 is the one Open expects to
// see opened.
std::string DayWithRun() {
  DayRecord day{2026, 3, 7, {}};
  day.kinds[7][10] = 1;
  day.kinds[7][11] = 1;
  return DayRecordBytes(day);
}

// The item 0710 opened paused on its first frame: a recording of `frames` frames at 5 per second.
class PlayerTest : public ::testing::Test {
 protected:
  void Open(uint32_t frames) {
    rig.Arrive(DayWithRun());
    // The rig turns control {3, 1} into StartPlayback of the selected key with its last argument
    // true. A shown page opens its first item this way.
    ASSERT_EQ(rig.controls, (std::vector<Control>{{3, 1}}));
    ASSERT_EQ(rig.queued, (std::vector<std::string>{Step(1) + " 202603070710", "rfrsh"}));
    // At 5 frames per second, 100 frames last 20 seconds, which gives the 00:00:20 in the time
    // text.
    rig.Describe(5, frames / 5, frames, 0);
    rig.Picture(0);
    // Clearing the records lets each test see only what it causes itself.
    rig.queued.clear();
    rig.controls.clear();
  }
  PlayerLogic& player() { return rig.logic.Player(); }

  test::RecordingsRig rig;
};

TEST_F(PlayerTest, OpensPausedOnTheFirstFrameAndPlaysOnPlay) {
  Open(100);
  EXPECT_EQ(rig.Display().timeText, "00:00:00 / 00:00:20");
  // The track runs from frame 0 to frames - 1, so 100 frames give a maximum of 99.
  EXPECT_EQ(rig.Display().trackMaximum, 99);
  EXPECT_TRUE(rig.Display().playDown);
  EXPECT_TRUE(rig.Display().pauseDown);
  EXPECT_FALSE(player().PreviousEnabled());
  EXPECT_FALSE(rig.composer.Running());

  player().PlayClick();
  EXPECT_TRUE(rig.composer.Running());
  EXPECT_FALSE(rig.Display().pauseDown);
  EXPECT_TRUE(rig.queued.empty()) << "the step of 1 is already the service's";
  rig.Picture(7);
  // Frame 7 at 5 frames per second is 1.4 s, which the text truncates to 00:00:01.
  EXPECT_EQ(rig.Display().timeText, "00:00:01 / 00:00:20");
  EXPECT_EQ(rig.Display().trackPosition, 7);
  EXPECT_TRUE(player().PreviousEnabled());
}

TEST_F(PlayerTest, AtX64ThirtyFramesBeforeTheEndTheStepShrinksThenThePlayerPauses) {
  Open(100);
  player().PlayClick();
  player().SpeedClick(64);
  EXPECT_EQ(rig.LastQueued(), Step(64));
  rig.Picture(70);
  // From frame 70, the last frame 99 is 29 frames away, fewer than 64, so the step shrinks to 29.
  EXPECT_EQ(rig.LastQueued(), Step(29));
  // Reaching the last frame pauses the player and disables next.
  rig.Picture(99);
  EXPECT_FALSE(rig.composer.Running());
  EXPECT_TRUE(player().Paused());
  EXPECT_TRUE(rig.Display().pauseDown);
  EXPECT_FALSE(rig.Display().nextEnabled);

  // Play at the last frame stays paused and asks nothing.
  rig.queued.clear();
  player().PlayClick();
  EXPECT_TRUE(player().Paused());
  EXPECT_FALSE(rig.composer.Running());
  EXPECT_TRUE(rig.queued.empty());
}

TEST_F(PlayerTest, BackwardsPausesAtTheFirstFrameAndKeepsThePause) {
  Open(100);
  rig.logic.Player().TrackMoved(40);
  player().PlayClick();
  player().SpeedClick(16);
  rig.Picture(40);
  // Turning round keeps the speed of 16 and only flips the sign of the step.
  player().PlayBackwardsClick();
  EXPECT_EQ(rig.LastQueued(), Step(-16));
  EXPECT_FALSE(rig.gateOpen) << "the direction change waits for its picture";
  EXPECT_TRUE(rig.Display().playBackwardsDown);
  EXPECT_FALSE(rig.Display().playDown);
  rig.Picture(8);
  // From frame 8, a step of -16 would pass frame 0, so the step becomes -8.
  EXPECT_EQ(rig.LastQueued(), Step(-8)) << "clamped to the first frame";
  rig.Picture(0);
  EXPECT_TRUE(player().Paused());

  rig.queued.clear();
  // Pause while already paused at the first frame changes nothing and queues nothing.
  player().PauseClick();
  EXPECT_TRUE(player().Paused());
  EXPECT_TRUE(rig.Display().pauseDown);
  EXPECT_TRUE(rig.queued.empty());
  // Forwards again from the first frame.
  player().PlayClick();
  EXPECT_FALSE(player().Paused());
  // Play keeps the speed of 16 chosen before the backwards run.
  EXPECT_EQ(rig.LastQueued(), Step(16));
}

TEST_F(PlayerTest, WhilePausedPreviousAndNextStepOneFrame) {
  Open(100);
  player().TrackMoved(10);
  // A seek while paused asks only for that frame.
  EXPECT_EQ(rig.queued, std::vector<std::string>{"frm"});
  EXPECT_EQ(rig.composer.TakeRequestedFrame(), 10);
  rig.Picture(10);
  rig.queued.clear();

  // After the seek the service steps by +1 already: next only asks for the next picture.
  player().NextClick();
  EXPECT_EQ(rig.LastQueued(), "frm");
  EXPECT_FALSE(rig.gateOpen);
  rig.Picture(11);
  player().PreviousClick();
  // Stepping back means changing direction, so a step of -1 is queued before the picture.
  EXPECT_EQ(rig.LastQueued(), Step(-1));
  EXPECT_EQ(rig.composer.CurrentMode(), PreviewComposer::kSingleFrame);
  rig.Picture(10);
  player().PreviousClick();
  // The service already steps by -1, so only the next picture is requested.
  EXPECT_EQ(rig.LastQueued(), "frm");
  rig.Picture(9);
  player().NextClick();
  // Next after a previous step turns the direction round again to +1.
  EXPECT_EQ(rig.LastQueued(), Step(1));

  // At the first frame previous asks nothing and leaves the interface open.
  player().TrackMoved(0);
  rig.Picture(0);
  rig.queued.clear();
  player().PreviousClick();
  EXPECT_TRUE(rig.queued.empty());
  EXPECT_TRUE(rig.gateOpen);
}

TEST_F(PlayerTest, WhilePlayingPreviousAndNextJumpBySpeed) {
  Open(1000);
  player().PlayClick();
  rig.Picture(500);
  player().NextClick();  // max(10, 999 / 50 x 1) = 19
  EXPECT_EQ(rig.Display().trackPosition, 519);
  EXPECT_EQ(rig.composer.TakeRequestedFrame(), 519);
  EXPECT_TRUE(rig.composer.Running());
  player().SpeedClick(64);
  // At x64 the jump is 19 x 64 = 1216, more than the cap of 99, so 519 - 99 = 420.
  player().PreviousClick();  // capped at 999 / 10
  EXPECT_EQ(rig.Display().trackPosition, 420);
  rig.Picture(990);
  // 990 + 99 passes the end, so the jump stops at the last frame 999.
  player().NextClick();
  EXPECT_EQ(rig.Display().trackPosition, 999);
  EXPECT_FALSE(rig.Display().nextEnabled);
}

TEST_F(PlayerTest, StopOpensTheItemAgainPausedOnItsFirstFrame) {
  Open(100);
  player().PlayClick();
  rig.Picture(50);
  player().StopClick();
  // Stop sends {0, 0} and then opens the same item again with {3, 1}, after "E" ends the old
  // playback.
  EXPECT_EQ(rig.controls, (std::vector<Control>{{0, 0}, {3, 1}}));
  EXPECT_EQ(rig.queued, (std::vector<std::string>{"E", Step(1) + " 202603070710", "rfrsh"}));
  EXPECT_EQ(rig.Display().trackPosition, 0);
  // No description has come for the reopened item yet, so there is no time to show.
  EXPECT_EQ(rig.Display().timeText, "");
  EXPECT_TRUE(player().Paused());
}

TEST_F(PlayerTest, WithNothingOpenPlayPlaysAndNextOpensPaused) {
  rig.shown = false;
  rig.Arrive(DayWithRun());
  EXPECT_TRUE(rig.controls.empty()) << "a hidden page opens nothing";
  player().PlayClick();
  // With nothing open, play opens the item with {2, 1}, which the rig starts playing rather than
  // paused.
  EXPECT_EQ(rig.controls, (std::vector<Control>{{2, 1}}));
  EXPECT_TRUE(rig.composer.Running());

  rig.composer.StopPreview();
  // Stopping and resetting returns the page to having nothing open before next is tried.
  player().ResetDisplay();
  rig.controls.clear();
  player().NextClick();
  EXPECT_EQ(rig.controls, (std::vector<Control>{{3, 1}}));
  EXPECT_FALSE(rig.composer.Running());
}

TEST_F(PlayerTest, SpaceTogglesBetweenPlayingAndPaused) {
  Open(100);
  player().TogglePlayPause();  // paused with play down: resume
  EXPECT_TRUE(rig.composer.Running());
  player().TogglePlayPause();  // playing: pause
  EXPECT_FALSE(rig.composer.Running());
  EXPECT_TRUE(rig.Display().pauseDown);
  // While paused, these presses only change the direction and speed that the toggle will resume
  // with.
  player().PressPlayBackwards();
  player().PressSpeed(4);
  EXPECT_TRUE(player().Paused()) << "a speed change while paused only sets the speed";
  rig.Picture(20);
  player().TogglePlayPause();
  EXPECT_TRUE(rig.composer.Running());
  EXPECT_EQ(rig.LastQueued(), Step(-4));
}

TEST_F(PlayerTest, TheTrackBarStopsPicturesWhileHeldAndSeeksOnRelease) {
  Open(100);
  player().PlayClick();
  // Holding the track bar stops the pictures, and releasing it at the same place lets them run
  // again.
  player().TrackDown();
  EXPECT_FALSE(rig.composer.Running());
  player().TrackSamePosition();
  EXPECT_TRUE(rig.composer.Running());
  player().TrackDown();
  // Positions past the end clamp to frame 99.
  player().TrackMoved(250);  // past the end: the last frame
  EXPECT_EQ(rig.composer.TakeRequestedFrame(), 99);
  EXPECT_TRUE(rig.composer.Running());
  EXPECT_FALSE(rig.Display().nextEnabled);
}

TEST_F(PlayerTest, AFrameIndexPastTheEndShowsAsTheLastFrame) {
  Open(100);
  player().PlayClick();
  // A picture index beyond the end is shown as the last frame, and like the real last frame it
  // pauses the player.
  rig.Picture(5000);
  EXPECT_EQ(rig.Display().trackPosition, 99);
  EXPECT_TRUE(player().Paused());
}

TEST(PlayerLogic, PlayPauseToggleFollowsTheButtonsDown) {
  using S = PlayPauseStep;
  struct Case {
    PlayerButtonsDown down;
    S step;
  };
  // Each row lists the buttons down in the order pause, play, playBackwards, the same order the
  // failure message prints.
  const Case cases[] = {
      {{false, true, false}, S::kPressPause},
      {{false, false, true}, S::kPressPause},
      {{false, false, false}, S::kPressPlay},
      {{true, true, false}, S::kClickPauseThenPressPlay},
      {{true, false, true}, S::kClickPauseThenPressPlayBackwards},
      {{true, false, false}, S::kNothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecidePlayPause(c.down), c.step)
        << c.down.pause << c.down.play << c.down.playBackwards;
  }
}

}  // namespace
}  // namespace orvane
