/*
 * Checks the command catalogue, which builds the byte strings sent to the service and reads its
 * replies. Builders are compared with their exact wire text. On the reply side, ClassifyReply
 * sorts numeric reply types and SplitTextReply splits text replies into a code and an argument,
 * which per-code parsers such as ParseStatus and ParsePendingMessage then read. StatusReply writes
 * status text the way the service does, so its output goes back through SplitTextReply and
 * ParseStatus to show the two agree.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "servicelink/command_catalogue.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// The commands whose bytes are more than a prefix and a number: label escapes and cuts, embedded
// NUL fields, fixed trailing bytes, operation codes, signs, padding and the widest numbers.
TEST(CommandCatalogue, BuildsTheWireBytesOfItsCommands) {
  ExportRequest exportRequest;
  exportRequest.camera = 2;
  // Written in decimal in the command, so 0x34363248 appears as 875967048.
  exportRequest.codecFourCC = 0x34363248;
  // UINT64_MAX shows that the widest values are printed in full and unsigned.
  exportRequest.window = UINT64_MAX;
  exportRequest.fileName = "/home/u/clip.avi";
  exportRequest.recordKeys = {"202601021300", "202601021310"};
  exportRequest.wholeHour = true;
  // '|' and '=' separate the export fields, so both become '_' inside labels.
  exportRequest.textRecording = "Rec|ording=";
  // Labels are cut to 30 characters, so this one ends at 'tha'.
  exportRequest.textStartedAt = "Started at: a label longer than thirty characters";
  // 29 ASCII bytes plus two two-byte characters: the cut keeps the first of them whole, which
  // makes 30 characters in 31 bytes.
  exportRequest.textDuration =
      std::string(29, 'd') + "\xC3\xA9\xC3\xA9";  // cut after a whole character

  // Each pair is the built command and its expected bytes. The playback step keeps its minus sign,
  // and the date of ListRecordings is written as YYYYMMDD. ReplaceScheduleItem writes 2 when the
  // item is on and 4 when it is off, then the old key, '|' and the item.
  const std::pair<std::string, std::string> cases[] = {
      {ShowFrame(UINT32_MAX), "V 4294967295"},
      {StartLive(2), "S 0 0 320 240 320 240 2"},
      {StartPlayback(1, "20260102130000_1"), "V 0 0 320 240 320 240 1 20260102130000_1"},
      {SetPlaybackStep(-4), "V 0 0 320 240 320 240 -4"},
      {ListRecordings(2026, 1, 2), "L 20260102:0:0"},
      {StartExport(exportRequest),
       "PY camera=2|codecFCC=875967048|window=18446744073709551615|filename=/home/u/clip.avi"
       "|records=202601021300;202601021310|hour=1|textRecording=Rec_ording_"
       "|textStartedAt=Started at: a label longer tha|textDuration=" +
           std::string(29, 'd') + "\xC3\xA9"},
      {StopExport(true), "PY stop=1"},
      {PutCamera(3), "PD13"},
      {TakeCamera(0), "PD00"},
      {ManualRecording(true), "PV10"},
      {ManualRecording(false), "PV00"},
      {SetDeviceProperty(1, 4, -20, true), "PNs1|4|-20|1"},
      {OpenDriverDialog(0, UINT64_MAX), "PF 0 18446744073709551615"},
      {SwitchScheduleItemOn("k1", "item"), "PIk1=1item"},
      {ReplaceScheduleItem("k2", "k1", "item", true), "PIk2=2k1|item"},
      {ReplaceScheduleItem("k2", "k1", "item", false), "PIk2=4k1|item"},
      {SwitchScheduleItemOff("k1"), "PIk1=0"},
      {DeleteScheduleItem("k1"), "PIk1=3"},
      {RegisterDesktop("a@b.example", "Desk"), "PR 0;a@b.example;Desk"},
      {ViewerPassword(false, "AAAAAAAAAAAAAAAAAAAAAA==", "default"),
       "PA 0;AAAAAAAAAAAAAAAAAAAAAA==;default"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(CommandCatalogue, ClassifiesRepliesAndRefusals) {
  EXPECT_EQ(ClassifyReply(1), ReplyKind::kPicturePart);
  EXPECT_EQ(ClassifyReply(4), ReplyKind::kPictureLast);
  EXPECT_EQ(ClassifyReply(3), ReplyKind::kCameraList);
  EXPECT_EQ(ClassifyReply(7), ReplyKind::kPlayback);
  // Reply types 1 and 4 are a picture part and its last piece; 0 and 0x90 read as plain text.
  EXPECT_EQ(ClassifyReply(8), ReplyKind::kRefusal);
  EXPECT_EQ(ClassifyReply(9), ReplyKind::kRecordings);
  EXPECT_EQ(ClassifyReply(200), ReplyKind::kMotion);
  EXPECT_EQ(ClassifyReply(0), ReplyKind::kText);
  EXPECT_EQ(ClassifyReply(0x90), ReplyKind::kText);

  EXPECT_TRUE(IsPreviewCommand("S 0 0 320 240 320 240 1"));
  // A lowercase 'v' counts as a preview command too.
  EXPECT_TRUE(IsPreviewCommand("v 3"));
  EXPECT_FALSE(IsPreviewCommand("PS"));
  EXPECT_FALSE(IsPreviewCommand(""));
}

TEST(CommandCatalogue, SplitsTextReplies) {
  struct Case {
    std::string payload;
    std::optional<TextReplyCode> code;
    std::string argument;
  };
  // The code is 'P' and the next character, in either case. Further characters up to a blank are
  // ignored, but anything longer than two characters needs that blank, so 'PSX' fails.
  const Case cases[] = {
      {"PV", TextReplyCode::kRecordingChanged, ""},
      {"PSX", std::nullopt, ""},  // three characters without a blank
      {"ps 0000000000000", TextReplyCode::kStatus, "0000000000000"},
      {"PP POPUP: hi there", TextReplyCode::kPendingMessage, "POPUP: hi there"},
      {"PDX \x01\x02", TextReplyCode::kSlotMap, "\x01\x02"},  // only two code characters count
      {"PA 1", TextReplyCode::kViewerPassword, "1"},
      {"PB 0|Composite;S-Video", TextReplyCode::kVideoInputs, "0|Composite;S-Video"},
      {"PH x", TextReplyCode::kSchedulerState, "x"},
      {"PN a b", TextReplyCode::kDeviceSettings, "a b"},
      {"PX ok", TextReplyCode::kCameraTest, "ok"},
      {"PY progress 500", TextReplyCode::kExport, "progress 500"},
      {"PQ x", std::nullopt, ""},  // unknown handler
      {"XS x", std::nullopt, ""},  // must begin with P
      {"P", std::nullopt, ""},
      {"", std::nullopt, ""},
      {" PS 1", std::nullopt, ""},  // empty code
  };
  for (const Case& c : cases) {
    const auto reply = SplitTextReply(c.payload);
    ASSERT_EQ(reply.has_value(), c.code.has_value()) << c.payload;
    if (!reply) continue;
    EXPECT_EQ(reply->code, *c.code) << c.payload;
    EXPECT_EQ(reply->argument, c.argument) << c.payload;
  }
}

TEST(CommandCatalogue, ParsesStatusFlagsAndViewerCount) {
  // Thirteen flag characters, then four bytes of viewer count, low byte first: 5 + 1 * 256 = 261.
  const auto status = ParseStatus("1010000010001"s + "\x05\x01\x00\x00"s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Has(kFlagMessagePending));
  EXPECT_FALSE(status->Has(kFlagOffline));
  EXPECT_TRUE(status->Has(kFlagOnline));
  EXPECT_TRUE(status->Has(kFlagMotionDetection));
  EXPECT_TRUE(status->Has(kFlagFailurePopup));
  EXPECT_FALSE(status->Has(kFlagManualRecording));
  EXPECT_EQ(status->viewerCount, 261u);

  // Twelve characters is too short for the thirteen flags.
  EXPECT_FALSE(ParseStatus("111111111111"));  // 12 characters
  // Only an argument of exactly 17 characters carries the count.
  for (const std::string& argument :
       {"1111111111111"s, "1111111111111\x05\x01\x00"s, "1111111111111\x05\x01\x00\x00\x07"s}) {
    // Lengths 13, 16 and 18 all parse their flags but give a count of 0.
    const auto parsed = ParseStatus(argument);
    ASSERT_TRUE(parsed) << argument.size();
    EXPECT_EQ(parsed->viewerCount, 0u) << argument.size();
    EXPECT_TRUE(parsed->Has(kFlagScheduledRecording));
  }
  // Anything but '1' is clear.
  EXPECT_FALSE(ParseStatus("x000000000000")->Has(kFlagMessagePending));
  EXPECT_EQ(StatusFlagName(kFlagFailurePopup), "failure-popup");

  // The service's reply text reads back as it was written; the count only goes with on line.
  ServiceStatus online;
  // These two flags sit at positions 2 and 4 of the thirteen characters, as the expected reply
  // shows.
  online.flags[kFlagOnline] = online.flags[kFlagShowGate] = true;
  online.viewerCount = 0x01020304;
  // 0x01020304 is written low byte first.
  EXPECT_EQ(StatusReply(online), "PS 0010100000000\x04\x03\x02\x01"s);
  ServiceStatus offline = online;
  offline.flags[kFlagOnline] = false;
  // When offline, no count bytes follow the flags.
  EXPECT_EQ(StatusReply(offline), "PS 0000100000000");
  for (const ServiceStatus& status : {online, offline}) {
    const auto reply = SplitTextReply(StatusReply(status));
    ASSERT_TRUE(reply);
    const auto parsed = ParseStatus(reply->argument);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->flags, status.flags);
    EXPECT_EQ(parsed->viewerCount, status.Has(kFlagOnline) ? status.viewerCount : 0u);
  }
}

TEST(CommandCatalogue, ParsesPendingMessages) {
  using Kind = PendingMessage::Kind;
  struct Case {
    std::string argument;
    Kind kind;
    bool popup;
    std::string text;
    std::optional<std::string> gateId;
  };
  // 'POPUP: ' with its blank marks a popup and is removed. 'RG1' means registered; for a popup the
  // gate id runs from after it to the next blank, and is empty when a blank follows at once, while
  // a non-popup gets no gate id. 'RG0' marks a failed registration, and 'rg' matches in lower case
  // too. 'RG' alone, or followed by any other character, is plain text.
  const Case cases[] = {
      {"POPUP: RG1123-456 more text", Kind::kRegistered, true, "", "123-456"},
      {"POPUP: RG1 rest", Kind::kRegistered, true, "", ""},
      {"rg1789", Kind::kRegistered, false, "", std::nullopt},
      {"POPUP: RG0icoEMail taken", Kind::kRegistrationFailed, true, "RGicoEMail taken", {}},
      {"RG0icoEMail taken", Kind::kRegistrationFailed, false, "icoEMail taken", {}},
      {"POPUP: icoWDisk almost full", Kind::kText, true, "icoWDisk almost full", {}},
      {"Camera 2 connected", Kind::kText, false, "Camera 2 connected", {}},
      {"RG", Kind::kText, false, "RG", {}},
      {"RGx", Kind::kText, false, "RGx", {}},
      {"POPUP:no blank", Kind::kText, false, "POPUP:no blank", {}},
  };
  for (const Case& c : cases) {
    const PendingMessage message = ParsePendingMessage(c.argument);
    EXPECT_EQ(message.kind, c.kind) << c.argument;
    EXPECT_EQ(message.popup, c.popup) << c.argument;
    EXPECT_EQ(message.text, c.text) << c.argument;
    EXPECT_EQ(message.gateId, c.gateId) << c.argument;
  }
}

}  // namespace
}  // namespace orvane
