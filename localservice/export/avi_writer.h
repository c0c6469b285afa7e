#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/rgb_frame.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace orvane {

// An AVI video of RGB pictures, encoded with FFmpeg by the encoder that the AVI FourCC names
// (0 = uncompressed 24-bit RGB). Used by one thread.
class AviWriter {
 public:
  AviWriter();
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Writes into the file open at `fd`, which it owns from then on (closed also when Open fails).
  bool Open(int fd, uint32_t fourCC, int width, int height, int framesPerSecond,
            std::string& error);
  // The frame must have the size given to Open.
  bool Write(const RgbFrame& frame, std::string& error);
  // Drains the encoder and writes the index.
  bool Finish(std::string& error);
  // Closes the file without finishing it.
  void Abandon();

 private:
  bool Drain(AVFrame* frame, std::string& error);

  AVFormatContext* output_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  SwsContext* converter_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  int64_t nextPts_ = 0;
};

// Whether an AVI FourCC (0 = uncompressed) names an encoder of this FFmpeg; its name when it does.
bool FindAviEncoder(uint32_t fourCC, std::string& encoderName);
// Whether the FourCC's encoder keeps every picture exactly (uncompressed or lossless).
bool IsLosslessAviCodec(uint32_t fourCC);
// The FourCC as its four characters, for messages.
std::string FourCCText(uint32_t fourCC);

// Opens an AVI file again and decodes every picture of its video. True when it holds exactly the
// expected number of pictures of the expected size and all of them decode. progress is told the
// number of pictures decoded so far and may stop the check by returning false.
bool VerifyAvi(const std::string& path, uint32_t frames, int width, int height,
               const std::function<bool(uint32_t)>& progress, std::string& error);

}  // namespace orvane
