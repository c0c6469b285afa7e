// The network camera texts: the record stored in [IpCameras] and its address list, the connection
// test command the service reads ("PX") and its reply the panel reads, and the camera picture the
// test decodes. Input: a first byte choosing the picture decoder (odd) or the texts (even), then
// the text or picture. A record built from a reading reads back the same.

#include "base/ip_camera_record.h"
#include "fuzz/fuzz_input.h"
#include "servicelink/camera_probe.h"
#include "servicelink/camera_test_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  fuzz::InputReader input(fuzz::AsText(data, size));
  const bool picture = input.Byte() & 1;
  const std::string_view text = input.Rest();
  if (picture) {
    std::string bgr;
    int width = 0, height = 0;
    if (DecodeCameraPicture(text, bgr, width, height))
      fuzz::Require(bgr.size() == camera_test::kPictureBytes && width > 0 && height > 0);
    return 0;
  }
  IpCameraRecord record;
  if (ParseIpCameraRecord(text, record)) {
    const std::string built = IpCameraRecordText(record);
    IpCameraRecord again;
    fuzz::Require(ParseIpCameraRecord(built, again) && IpCameraRecordText(again) == built);
    NetworkCameraNumber(record.name);
  }
  ParseAddressList(text);
  WorkingPath(text);
  IsNetworkCameraName(text);

  if (const auto command = camera_test::ParseCommand(text))
    ParseIpCameraRecord(command->argument, record);
  const camera_test::Reply reply = camera_test::ParseReply(text);
  fuzz::Require(reply.picture.empty() || reply.picture.size() == camera_test::kPictureBytes);
  camera_test::ResultKey(reply.code);
  camera_test::ResultToneOf(reply.code);
  return 0;
}
