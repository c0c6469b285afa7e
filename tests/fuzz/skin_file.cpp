// The skin file on hostile content: title, logo bitmap and icon.

#include "base/skin.h"
#include "fuzz/fuzz_input.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const test::TempDir folder;
  const std::string path = (folder / "orvane_skin.bin").string();
  fuzz::WriteFile(path, fuzz::AsText(data, size));
  ProductSkin skin;
  skin.LoadSkin(path);
  fuzz::Require(skin.Loaded());
  fuzz::Require(skin.LogoBmp().size() + skin.IconIco().size() + skin.Title().size() <= size);
  return 0;
}
