/*
 * Checks how the poll planner picks the next request and the wait before it. ChooseRequest and
 * NextWait read the same PollState and PollInputs: the command queue, the status tracker, the
 * active preview and an optional motion viewer. The composer's callback pushes into that same
 * queue, so starting a preview or playback queues its command. Times are milliseconds and a wait
 * counts steps of 100 ms, as the tests advance now by the wait times 100.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "servicelink/motion_poll_period.h"
#include "servicelink/poll_planner.h"
#include "servicelink/preview_composer.h"
#include "servicelink/status_tracker.h"
#include "support/spy_link.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// The poller's decisions without a thread or a socket: each Exchange() is one poll at the current
// time, and Sleep() advances the time by the computed wait.
struct ChoiceFixture : ::testing::Test {
  ChoiceFixture() { InitFolders(); }

  test::IsolatedEnvironment env;
  test::SpyLink link;
  InterfaceGate gate;
  StatusTracker status{link, gate, [] { return true; }, ""};
  CommandQueue queue;
  PreviewComposer composer{link, [this](const std::string& c) { queue.Push(c); }, {}};
  MotionPollPeriod motionViewer;
  // When set, In() passes the motion viewer, and motion polls join the choice.
  bool withMotion = false;
  PollState state;
  int64_t now = 1'000'000;

  PollInputs In() {
    return {queue, status, composer.ActiveOrNone(), withMotion ? &motionViewer : nullptr};
  }
  PollRequest Exchange() { return ChooseRequest(state, In(), now); }
  int Wait() { return NextWait(state, In(), now); }
  // Uses up the first poll, which asks for status, and clears firstPoll so later choices follow
  // the normal order.
  void AfterFirst() {
    Exchange();
    state.firstPoll = false;
  }
};

TEST_F(ChoiceFixture, FirstExchangeIsStatusWhateverIsQueued) {
  queue.Push("R");
  PollRequest r = Exchange();
  // The first poll asks for status even though R is queued.
  EXPECT_EQ(r.text, "PS");
  EXPECT_EQ(r.type, kRequestCommand);
  state.firstPoll = false;
  EXPECT_EQ(Wait(), 0) << "a queued command is due at once";
  EXPECT_EQ(Exchange().text, "R");
}

TEST_F(ChoiceFixture, QueuedCommandsGoOutInOrderWithoutSleeping) {
  AfterFirst();
  for (int i = 0; i < 10; ++i) queue.Push("PH" + std::to_string(i));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Exchange().text, "PH" + std::to_string(i));
    if (i < 9) {
      EXPECT_EQ(Wait(), 0);
    }
  }
  // With the queue empty, the next status is 8 steps (800 ms) away.
  EXPECT_EQ(Wait(), 8) << "then the status cadence resumes";
  now += 800;
  EXPECT_EQ(Exchange().text, "PS");
}

TEST_F(ChoiceFixture, MarkersBecomeEmptyRequests) {
  AfterFirst();
  // The rfrsh marker goes out as an empty command request.
  queue.Push("rfrsh");
  PollRequest r = Exchange();
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.type, kRequestCommand);

  for (bool visible : {true, false}) {
    state.visible = visible;
    queue.Push("frm");
    r = Exchange();
    EXPECT_EQ(r.text, "") << "no playback: a picture request";
    // Without playback, frm becomes a picture request while the window is visible and a plain
    // command request while hidden; both record the picture time.
    EXPECT_EQ(r.type, visible ? kRequestPicture : kRequestCommand);
    EXPECT_EQ(state.lastPictureTime, now);
  }

  composer.StartPlayback("ref", 1, true);
  // Drops what StartPlayback queued through the composer's callback, so only the frm marker is
  // left.
  queue.Clear();
  composer.RequestFrame(17, false);
  queue.Push("frm");
  // With playback running and frame 17 requested, the marker becomes the V command for that frame.
  EXPECT_EQ(Exchange().text, "V 17");
  EXPECT_EQ(composer.TakeRequestedFrame(), -1) << "taking the frame clears it";
}

TEST_F(ChoiceFixture, RequestedFrameOfARunningPlaybackIsQueuedFirst) {
  AfterFirst();
  composer.StartPlayback("ref", 1, false);
  queue.Clear();
  queue.Push("X 1");
  composer.RequestFrame(5, true);
  // The command already queued goes first, then the requested frame.
  EXPECT_EQ(Exchange().text, "X 1");
  EXPECT_EQ(Exchange().text, "V 5");
}

TEST_F(ChoiceFixture, PendingMessageIsFetchedNext) {
  AfterFirst();
  std::atomic<bool> statusSeen{true};
  // A first flag of 1 marks a pending message, so the next poll is due at once and fetches it with
  // PP, which clears the flag.
  status.ApplyStatusReply("1000000000000", statusSeen);
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Exchange().text, "PP");
  EXPECT_FALSE(status.MessagePending());
  EXPECT_NE(Exchange().text, "PP");
}

TEST_F(ChoiceFixture, LivePreviewAsksEveryPeriodAndContinuesIncompletePictures) {
  AfterFirst();
  composer.StartLive(1);
  EXPECT_EQ(Exchange().text, "S 0 0 320 240 320 240 1");
  PollRequest r = Exchange();
  EXPECT_EQ(r.type, kRequestPicture);
  // Pictures are asked for every 160 ms, so right after one the wait is 2 steps.
  EXPECT_EQ(Wait(), 2);
  // Reply type 1 is a picture part; the type 4 below is its last piece.
  composer.PictureReply("", 1);  // a part of the picture came
  EXPECT_EQ(Wait(), 0);
  r = Exchange();
  EXPECT_EQ(r.type, kRequestCommand) << "continuation poll";
  EXPECT_EQ(r.text, "");
  composer.PictureReply("", 4);
  now += 100;
  // 100 ms after the picture, the remaining 60 ms rounds up to one step.
  EXPECT_EQ(Wait(), 1);
  r = Exchange();
  EXPECT_NE(r.type, kRequestPicture) << "not yet 160 ms since the last picture";
  now += 60;
  state.visible = false;
  r = Exchange();
  EXPECT_EQ(r.type, kRequestCommand);
  EXPECT_EQ(state.lastPictureTime, now) << "hidden window: a picture request of type 0";
}

TEST_F(ChoiceFixture, SingleFrameModeContinuesOnlyWhileIncomplete) {
  AfterFirst();
  composer.StartPlayback("r", 1, true);
  queue.Clear();
  composer.AskSingleFrame();
  queue.Clear();
  composer.PictureReply("", 1);
  // The type 1 reply left the frame incomplete, so the poller asks again at once; after type 4
  // only the status cadence remains.
  EXPECT_EQ(Exchange().type, kRequestCommand);
  composer.PictureReply("", 4);
  now += 800;
  EXPECT_EQ(Exchange().text, "PS");
}

TEST_F(ChoiceFixture, MotionLevelsArePolledEveryMotionPeriod) {
  AfterFirst();
  withMotion = true;
  EXPECT_EQ(Exchange().type, kRequestMotion);
  // Motion levels are due every 200 ms: not 100 ms later, but again at 200.
  EXPECT_EQ(Wait(), 2);
  now += 100;
  EXPECT_NE(Exchange().type, kRequestMotion);
  now += 100;
  EXPECT_EQ(Exchange().type, kRequestMotion);
}

TEST_F(ChoiceFixture, StatusCadenceWhenIdle) {
  // Ten seconds of polling with nothing to do: one PS about every 0.8 to 0.9 s, and the sleep never
  // exceeds one second.
  int statusPolls = 0, exchanges = 0;
  int64_t end = now + 10'000;
  while (now < end) {
    PollRequest r = Exchange();
    state.firstPoll = false;
    ++exchanges;
    statusPolls += r.text == "PS";
    int w = Wait();
    EXPECT_GE(w, 0);
    EXPECT_LE(w, 10);
    // Each round moves time by at least 100 ms, so a zero wait can't loop without the clock
    // moving.
    now += std::max(w, 1) * 100;
  }
  EXPECT_GE(statusPolls, 11);
  EXPECT_LE(statusPolls, 13);
  EXPECT_LE(exchanges, 2 * statusPolls) << "at most one bare poll between status polls";
}

TEST_F(ChoiceFixture, StatusIsAcceptedFrom710Milliseconds) {
  AfterFirst();
  now += 709;
  // At 709 ms the status is not yet due, and a bare poll goes out instead.
  EXPECT_EQ(Exchange().text, "");
  EXPECT_EQ(Wait(), 1);
  now += 1;
  EXPECT_EQ(Exchange().text, "PS");
}

}  // namespace
}  // namespace orvane
