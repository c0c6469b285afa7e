#pragma once

#include <string>

namespace orvane {

// The optional skin file orvane_skin.bin: a 20-byte title, then a BMP file (the logo), then an ICO
// file (the window icon), with no gaps. The logo and icon are kept as the raw BMP and ICO bytes,
// checked against their headers, for the window code to load as pictures.
class ProductSkin {
 public:
  // Loads SkinFilePath(). The title is kept as soon as it is read; a missing, short or bad
  // bitmap or icon leaves no logo and no icon. The logo needs a width and height above 0.
  // True when the whole file was read.
  bool LoadSkin();
  bool LoadSkin(const std::string& path);

  // Set by LoadSkin whatever its outcome; windows then take the skin icon (the program's own
  // icon when IconIco() is empty).
  bool Loaded() const { return loaded_; }
  const std::string& Title() const { return title_; }
  bool HasLogo() const { return !logoBmp_.empty(); }
  const std::string& LogoBmp() const { return logoBmp_; }
  const std::string& IconIco() const { return iconIco_; }

 private:
  bool loaded_ = false;
  std::string title_;
  std::string logoBmp_;
  std::string iconIco_;
};

// The program's skin.
ProductSkin& Skin();

}  // namespace orvane
