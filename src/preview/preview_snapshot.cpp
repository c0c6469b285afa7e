#include "preview/preview_snapshot.h"

#include <turbojpeg.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace orvane {

std::string EncodeJpegRgb(const uint8_t* pixels, int width, int height, int pitch, int quality) {
  if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 3) return {};
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle.get(), pixels, width, pitch, height, TJPF_RGB, &out, &size,
                             TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
  std::string jpeg;
  if (rc == 0 && out != nullptr) jpeg.assign(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  return jpeg;
}

std::string WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file) file.close();
  if (!file) return "Cannot write the file \"" + path + "\": " + std::strerror(errno);
  return {};
}

}  // namespace orvane
