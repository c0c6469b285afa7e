/*
 * Tests the test mode of MessageBoxes. In that mode Show, Question and the file dialogs take their
 * answers from queues instead of opening windows, answer like a cancel when nothing is queued, and
 * record every box in History. The fixture switches test mode on and clears the queues and history
 * before each test, then clears them again afterwards.
 */
#include "widgets/message_boxes.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class MessageBoxesTest : public ::testing::Test {
 protected:
  // Starting each test empty is what makes the exact History sizes below hold.
  void SetUp() override {
    MessageBoxes::SetTestMode(true);
    MessageBoxes::ClearTestState();
  }
  void TearDown() override { MessageBoxes::ClearTestState(); }
};

TEST_F(MessageBoxesTest, QueuedAnswersAreTakenInOrderAndBoxesRecorded) {
  // The answers are taken first in, first out: Ok goes to the first box and Yes to the Question.
  MessageBoxes::QueueAnswer(QMessageBox::Ok);
  MessageBoxes::QueueAnswer(QMessageBox::Yes);
  EXPECT_EQ(MessageBoxes::Show(nullptr, "first", QMessageBox::Warning,
                               QMessageBox::Ok | QMessageBox::Cancel, "Title"),
            QMessageBox::Ok);
  EXPECT_TRUE(MessageBoxes::Question(nullptr, "second"));
  // Nothing queued: the box is cancelled instead of blocking.
  EXPECT_FALSE(MessageBoxes::Question(nullptr, "third"));
  // The queue is empty here, and Ok is still the expected answer for a box that offers only Ok.
  EXPECT_EQ(MessageBoxes::Show(nullptr, "fourth", QMessageBox::Critical, QMessageBox::Ok),
            QMessageBox::Ok);

  // History keeps unanswered boxes too: four calls give four entries.
  const auto& shown = MessageBoxes::History();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].title, "Title");
  EXPECT_EQ(shown[0].text, "first");
  EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
  // Question records its own icon and Yes|No buttons, although the caller passed neither.
  EXPECT_EQ(shown[1].icon, QMessageBox::Question);
  EXPECT_EQ(shown[1].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(MessageBoxesTest, FileDialogsTakeQueuedPathsOrCancel) {
  // File answers use a queue of their own, separate from the button answers.
  MessageBoxes::QueueFileAnswer("/tmp/a.avi");
  EXPECT_EQ(MessageBoxes::SaveFile(nullptr, "Save"), "/tmp/a.avi");
  // No path is left queued, so the folder dialog returns empty, as if cancelled.
  EXPECT_TRUE(MessageBoxes::BrowseFolder(nullptr, "Folder").isEmpty());
  ASSERT_EQ(MessageBoxes::History().size(), 2u);
  EXPECT_EQ(MessageBoxes::History()[1].kind, MessageBoxes::Kind::Folder);
}

}  // namespace
}  // namespace orvane
