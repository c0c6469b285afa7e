/*
 * Checks the camera-test messages: the PX commands that carry their verb after a NUL byte, and how
 * ParseCommand reads them back. It also checks how reply payloads parse into a Reply of some Kind
 * with a code, picture, text and progress, and how result codes map to message keys and tones.
 * FinalPayload builds the payloads that ParseReply reads, so the pair is tested together.
 */
#include "servicelink/camera_test_reply.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace camera_test;
using Kind = Reply::Kind;

TEST(CameraTestReply, CommandsCarryTheirVerbAfterANulByte) {
  using std::string_literals::operator""s;
  // The argument follows a second NUL and is kept byte for byte, including a NUL inside it.
  EXPECT_EQ(StartCommand("a|b|"), "PX \0test_start\0a|b|"s);
  EXPECT_EQ(InfoCommand(), "PX \0test_info"s);
  EXPECT_EQ(CancelCommand(), "PX \0test_cancel"s);
  const auto start = ParseCommand(StartCommand("rec|\0ord"s));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->verb, kStart);
  EXPECT_EQ(start->argument, "rec|\0ord"s);
  // Without the NUL after 'PX ' the text is not a test command.
  EXPECT_FALSE(ParseCommand("PX test_info"));
  EXPECT_FALSE(ParseCommand("PD1"));
}

TEST(CameraTestReply, ReadsEveryKindOfReply) {
  // A picture is exactly kPictureBytes long; one byte fewer and it is dropped.
  const std::string picture(kPictureBytes, '\x7f');
  const struct {
    std::string payload;
    Kind kind;
    int code;
    bool picture;
    std::string text;
    double progress;
  } cases[] = {
      {"test_start", Kind::kStarted, kUnknown, false, "", 0},
      {"test_progress 250", Kind::kProgress, kUnknown, false, "", 0.25},
      {"test_progress 99999", Kind::kProgress, kUnknown, false, "", 1},
      {"test_progress x", Kind::kProgress, kUnknown, false, "", 0},
      {"test_cancel", Kind::kCancelled, kCancelled, false, "", 0},
      {"test 0000 " + picture, Kind::kFinal, kOk, true, "", 0},
      {FinalPayload(kOkWithPath, picture, "img/snap.jpg"), Kind::kFinal, kOkWithPath, true,
       "img/snap.jpg", 0},
      // A picture cut short is no picture; a code that is no number is unknown.
      {"test 0003 " + picture.substr(1), Kind::kFinal, kAuthNeeded, false, "", 0},
      {"test 0x03 ", Kind::kFinal, kUnknown, false, "", 0},
      {"test", Kind::kFinal, kUnknown, false, "", 0},
      {"PD", Kind::kOther, kUnknown, false, "", 0},
  };
  // Progress is a per-mille count: 250 reads as 0.25, 99999 is capped at 1, and a non-number reads
  // as 0. A final reply is 'test', a four-digit code, a blank and the picture, then optional text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 20));
    const Reply reply = ParseReply(c.payload);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.picture.size(), c.picture ? kPictureBytes : 0u);
    EXPECT_EQ(reply.text, c.text);
    EXPECT_DOUBLE_EQ(reply.progress, c.progress);
  }
  // A picture of the wrong size is left out, so only the code and the text are written.
  EXPECT_EQ(FinalPayload(kNoPicture, "short", "x"), "test 0002 x");
}

TEST(CameraTestReply, ResultTextsAndTones) {
  const struct {
    int code;
    const char* key;
    ResultTone tone;
  } cases[] = {
      {0, "ip_error_ok", ResultTone::kGood},
      {300, "ip_error_ok", ResultTone::kGood},
      {1, "ip_error_urlnotexists", ResultTone::kBad},
      {2, "ip_error_urlnotcorrect", ResultTone::kBad},
      {3, "ip_error_authneeded", ResultTone::kBad},
      {4, "ip_error_timeout", ResultTone::kBad},
      {5, "ip_error_proxyauth", ResultTone::kBad},
      {100, "ip_error_brokenimage", ResultTone::kBad},
      {200, "ip_error_internet", ResultTone::kBad},
      {301, "ip_error_testcancelledbyuser", ResultTone::kNeutral},
      {302, "ip_error_testworking", ResultTone::kBad},
      {-1, "ip_error_unknown", ResultTone::kBad},
      {9999, "ip_error_unknown", ResultTone::kBad},
  };
  // Codes 0 and 300 are good and 301 (cancelled) is neutral; the other codes listed are bad, and
  // codes without a key of their own fall back to ip_error_unknown.
  for (const auto& c : cases) {
    EXPECT_EQ(ResultKey(c.code), c.key);
    EXPECT_EQ(ResultToneOf(c.code), c.tone) << c.code;
  }
}

}  // namespace
}  // namespace orvane
