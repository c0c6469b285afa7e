/*
 * Encodes 8-bit RGB pictures as JPEG with libjpeg-turbo and writes byte strings to disk by
 * replacing the file whole. Failures come back as an empty JPEG or as an error text, never as an
 * exception.
 */
#include "preview/preview_snapshot.h"

#include <turbojpeg.h>

#include <memory>

#include "platform/private_file.h"
#include "platform/shared_folder.h"

namespace orvane {

std::string EncodeJpegRgb(const uint8_t* pixels, int width, int height, int pitch, int quality) {
  if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width * 3) return {};
  // The unique_ptr hands the compressor to tjDestroy on every return path.
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle.get(), pixels, width, pitch, height, TJPF_RGB, &out, &size,
                             TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
  std::string jpeg;
  if (rc == 0 && out != nullptr) jpeg.assign(reinterpret_cast<const char*>(out), size);
  // The library allocated the output buffer; it is released here once its bytes are copied into
  // the string.
  tjFree(out);
  return jpeg;
}

std::string WriteFileBytes(const std::string& path, const std::string& bytes) {
  FileAccess access;
  // New files get the usual permissions: read and write for everyone, less the process's creation
  // mask.
  access.mode = 0666 & ~FileCreationMask();
  std::string error;
  if (ReplaceFileContent(path, bytes, access, error)) return {};
  return "Cannot write the file \"" + path + "\": " + error;
}

}  // namespace orvane
