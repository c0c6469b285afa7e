// The camera list text (reply type 3) as the panel reads it: split into names and slot map, then
// made into the camera list page's items, which are read back as the page does.

#include "cameras/camera_list_text.h"
#include "fuzz/fuzz_input.h"
#include "support/null_camera_list_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  const std::string_view text = fuzz::AsText(data, size);
  CameraListText parsed;
  if (ParseCameraListText(text, parsed)) SlotsFromMap(parsed.slotMap, parsed.names.size());

  test::NullCameraListHost host;
  host.ipCameraCount = 1;
  CameraListLogic logic(host);
  logic.RebuildCameraList(text);
  for (const auto& item : logic.Items()) {
    CameraItemSlot(item.text);
    fuzz::Require(CameraItemName(item.text) == item.name);
    CameraItemMarked(item.text);
    IsIpCameraName(item.name);
  }
  for (int i = 0; i < logic.Count(); ++i) {
    logic.SetCurrent(i);
    logic.CurrentSlot();
    logic.CurrentIsIpCamera();
  }
  return 0;
}
