#include "cameras/camera_test_state.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Kind = camera_test::Reply::Kind;

TEST(CameraTestState, HandsTheNewestReplyOverOnceAndKeepsAFinalOne) {
  CameraTestState state;
  state.HandleReply("test_start");  // no network camera window: not read
  EXPECT_FALSE(state.Take());

  state.SetListening(true);
  state.HandleReply("test_progress 100");
  state.HandleReply("test_progress 200");
  auto taken = state.Take();
  ASSERT_TRUE(taken);
  EXPECT_DOUBLE_EQ(taken->progress, 0.2);
  EXPECT_FALSE(state.Take());  // taken once

  // A final reply stays until it is taken, whatever progress comes after it.
  state.HandleReply("test 0003 ");
  state.HandleReply("test_progress 900");
  state.HandleReply("");
  taken = state.Take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->kind, Kind::kFinal);
  EXPECT_EQ(taken->code, camera_test::kAuthNeeded);

  state.HandleReply("test_cancel");
  state.SetListening(false);  // the window went: what it did not take is dropped
  EXPECT_FALSE(state.Take());
}

}  // namespace
}  // namespace orvane
