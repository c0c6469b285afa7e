// The slot map of a "PD" reply as the panel reads it, applied to a list of six cameras as the
// camera list page does.

#include "cameras/camera_list_text.h"
#include "fuzz/fuzz_input.h"
#include "support/null_camera_list_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view map = fuzz::AsText(data, size);
  for (size_t cameras : {0, 1, 6, 300}) {
    // Byte i of a map of any length names the camera of slot i + 1.
    for (int slot : SlotsFromMap(map, cameras)) {
      fuzz::Require(slot >= 0 && static_cast<size_t>(slot) <= map.size());
    }
  }
  test::NullCameraListHost host;
  host.ipCameraCount = 1;
  CameraListLogic logic(host);
  logic.RebuildCameraList(
      std::string("0000Demo camera 1;0000Demo camera 2;0000Demo camera 3;"
                  "0000Demo camera 4;0000Network camera #1;0000Network camera #2;") +
      std::string("\x00\x01\x02\x03", 4));
  logic.ApplySlotMap(map);
  for (int i = 0; i < logic.Count(); ++i) {
    logic.SetCurrent(i);
    logic.CurrentSlot();
  }
  logic.QuadAction();
  return 0;
}
