#pragma once

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace orvane {

// The few things every user of FFmpeg in the service shares: its messages silenced (the service has
// no terminal; failures are reported through return values and our own log), error texts, and
// owners of its objects.
void InitMediaLibrary();
std::string MediaErrorText(int code);

struct MediaInputCloser {
  void operator()(AVFormatContext* context) const;
};
struct MediaCodecCloser {
  void operator()(AVCodecContext* context) const;
};
struct MediaFrameFreer {
  void operator()(AVFrame* frame) const;
};
struct MediaPacketFreer {
  void operator()(AVPacket* packet) const;
};

}  // namespace orvane
