#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "capture/scene_renderer.h"
#include "media/jpeg_tile_encoder.h"
#include "recording/recording_engine.h"
#include "recording/recording_settings.h"

namespace orvane::test {

// Settings that keep recordings in the folder and leave everything else at its default.
inline RecordingSettings RecordingsIn(const std::filesystem::path& folder) {
  RecordingSettings settings;
  settings.videoFolder = folder.string() + "/";
  return settings;
}

// The simulated cameras of slots 1..cameras, without a service around them: a 320 x 240 JPEG of
// "Demo camera <slot>" at the moment asked for.
class SimulatedCameras : public FrameSource {
 public:
  explicit SimulatedCameras(int cameras = 4) : cameras_(cameras) {}

  std::optional<CapturedPicture> Capture(int slot,
                                         std::chrono::system_clock::time_point when) override {
    if (slot < 1 || slot > cameras_) return std::nullopt;
    frame_.Resize(320, 240);
    const std::string name = "Demo camera " + std::to_string(slot);
    RenderScene(frame_, WebcamStyle(slot - 1), name, when);
    CapturedPicture picture{name, {}};
    if (!encoder_.EncodeWhole(frame_, picture.jpeg)) return std::nullopt;
    return picture;
  }

  void SetCameras(int cameras) { cameras_ = cameras; }

 private:
  int cameras_;
  JpegTileEncoder encoder_{70};
  RgbFrame frame_;
};

inline constexpr std::chrono::milliseconds kFramePeriod{200};

// Records `frames` frames, one every frame period from `start`, with the engine's cameras; the
// file being written stays open.
inline void RecordFrames(RecordingEngine& engine, std::chrono::system_clock::time_point start,
                         int frames) {
  for (int i = 0; i < frames; ++i) engine.Tick(start + i * kFramePeriod);
}

}  // namespace orvane::test
